/*
 * Checks the roadmap page's data: reading the progress JSON, counting it into shares and
 * percentages, and laying out its labels. The built-in roadmap is checked against exact totals, so
 * editing its items means editing the numbers here. Small JSON texts then fix what the reader
 * accepts, and a temporary working folder shows when config/progress.json is used in place of the
 * built-in data.
 */
#include "runtime/launcher/roadmap.hpp"

#include <gtest/gtest.h>

#include "core/file.hpp"
#include "support/temp_dir.hpp"

namespace lumo::launcher {
namespace {

TEST(Roadmap, TheBuiltInOneHasTwelveDomainsAndAlmostEverythingDone) {
  const auto progress = parse_progress(builtin_progress());
  ASSERT_TRUE(progress) << progress.error().to_string();
  EXPECT_EQ(progress->updated, "2027-01-02");
  ASSERT_EQ(progress->domains.size(), 12U);
  std::size_t items = 0;
  for (const auto& d : progress->domains) items += d.items.size();
  EXPECT_EQ(items, 145U);
  // The story's last chapters and two of the battle's items are partial.
  EXPECT_FLOAT_EQ(overall_progress(*progress), 143.5f / 145.0f);
  EXPECT_EQ(percent_text(overall_progress(*progress)), "99");
  EXPECT_EQ(domain_header(progress_percent(progress->domains[0]), progress->domains[0].name),
            "100 %   Extraction et formats");
  const auto& story = progress->domains[5];
  // Here 13 items are done and one is partial: 13.5 / 14 is 96.4 %. The number is padded to three
  // characters so that the names line up.
  EXPECT_EQ(domain_header(progress_percent(story), "x"), " 96 %   x");
  EXPECT_EQ(domain_share(story).done, 13U);
  EXPECT_EQ(domain_share(story).counted, 14U);
  // Every label has its English name.
  const auto names = parse_names_en(builtin_names_en());
  for (const auto& d : progress->domains) {
    EXPECT_TRUE(names.contains(d.name)) << d.name;
    for (const auto& i : d.items) {
      EXPECT_TRUE(names.contains(i.name)) << i.name;
      if (i.note) {
        EXPECT_TRUE(names.contains(*i.note)) << *i.note;
      }
    }
  }
}

TEST(Roadmap, ReadsTheFileByTheRecordRules) {
  // An item is either an object or an array of name, state and an optional note. Unknown keys are
  // skipped, a null note is the same as none, and a partial state may be written as an object. An
  // unknown state, a missing name, a key given twice or text after the end refuses the whole file.
  const struct {
    std::string_view text;
    bool ok;
  } cases[] = {
      {R"({"updated":"d","domains":[{"name":"a","items":[{"name":"i","state":"done"}]}]})", true},
      {R"({"updated":"d","domains":[{"name":"a","items":[{"name":"i","state":"fait"}]}]})", false},
      {R"({"updated":"d","domains":[{"name":"a","items":[{"name":"i","state":"done","note":null}]}]})", true},
      {R"({"updated":"d","domains":[{"name":"a","items":[{"name":"i","state":{"partial":null},"x":[1]}]}]})", true},
      {R"({"updated":"d","domains":[{"name":"a","items":[["i","later"],["j","missing","n"]]}]})", true},
      {R"({"updated":"d","domains":[{"name":"a","items":[["i"]]}]})", false},
      {R"({"updated":"d","domains":[{"name":"a","items":[{"state":"done"}]}]})", false},
      {R"({"updated":"d","updated":"e","domains":[]})", false},
      {R"({"updated":"d","domains":[]} x)", false},
  };
  for (const auto& c : cases) {
    const auto p = parse_progress(c.text);
    EXPECT_EQ(p.has_value(), c.ok) << c.text << (p ? "" : " : " + p.error().to_string());
  }
  // The cases are reused by index here and below, so their order in the table matters.
  const auto p = parse_progress(cases[4].text);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->domains[0].items[1].note, "n");
  EXPECT_EQ(progress_percent(p->domains[0]), 0.0f);  // the later item is not counted, the missing one is
  const auto later = parse_progress(R"({"updated":"d","domains":[{"name":"a","items":[["i","later"]]}]})");
  ASSERT_TRUE(later);
  // With nothing counted there is no share to divide, and the header shows 0 %.
  EXPECT_EQ(domain_share(later->domains[0]).counted, 0U);
  EXPECT_EQ(domain_header(progress_percent(later->domains[0]), "a"), "  0 %   a");
  EXPECT_EQ(parse_progress(cases[1].text).error().to_string().find("unknown variant `fait`") != std::string::npos,
            true);
}

TEST(Roadmap, LoadsTheFileOfTheFolderOrTheBuiltInOne) {
  const auto previous = std::filesystem::current_path();
  test::TempDir dir;
  // The reader looks under the current folder, which belongs to the whole process, so it is put
  // back at the end.
  std::filesystem::current_path(dir.path());
  EXPECT_EQ(load_progress(), parse_progress(builtin_progress()).value());  // no config folder
  ASSERT_TRUE(core::write_file("config/progress.json", std::string_view(R"({"updated":"x","domains":[]})")));
  EXPECT_EQ(load_progress()->updated, "x");
  // This is valid JSON, but updated is a number where a text is wanted.
  ASSERT_TRUE(core::write_file("config/progress.json", std::string_view(R"({"updated":1})")));
  EXPECT_FALSE(load_progress());  // present but broken: no roadmap, not the built-in one
  std::filesystem::current_path(previous);
}

TEST(Roadmap, LabelsAndTags) {
  const std::map<std::string, std::string, std::less<>> names{{"Combat", "Battle"}};
  EXPECT_EQ(roadmap_label("Combat", true, names), "Battle");
  EXPECT_EQ(roadmap_label("Combat", false, names), "Combat");
  // A label without an English name is shown as it is. An unreadable names file gives an empty
  // map, so it leaves every label in French.
  EXPECT_EQ(roadmap_label("Autre", true, names), "Autre");
  EXPECT_TRUE(parse_names_en("{pas du json").empty());
  // Tags are filled up to nine columns: four letters and five spaces here, seven characters and
  // two spaces below.
  EXPECT_EQ(state_tag("fait"), "fait     ");
  EXPECT_EQ(state_tag("à venir"), "à venir  ");  // counted in characters, not bytes
  EXPECT_EQ(percent_text(0.125f), "12");         // 12.5 goes to the even neighbour
  EXPECT_EQ(percent_text(0.135f), "14");
  EXPECT_EQ(state_word(ItemState::Later), "v2");
}

}  // namespace
}  // namespace lumo::launcher
