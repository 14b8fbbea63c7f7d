/*
 * Checks how the interface language is chosen, switched, listed and stored. Tests that depend on
 * outside state create a GameFolder first, use it to lay down packs and saves/settings.json and to
 * set LUMO_LANG and the system languages, and then ask for the language; the order matters because
 * the first answer is cached until apply_language replaces it. A result has two halves, the index
 * from current_language and the pack from active_language_mod, since an active pack runs under the
 * index of its base language. The last test reads both halves from other threads during switches.
 */
#include "config/language.hpp"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "config/game_folder.hpp"
#include "config/language_mod.hpp"
#include "config/settings.hpp"
#include "config/tr.hpp"

namespace lumo::config {
namespace {

using test::GameFolder;

// Indexes as current_language and apply_language return them. They must stay in step with
// lang_index, which CodesAndShownNames pins through the positions in its two arrays.
constexpr std::uint8_t DE = 0, EN = 1, ES = 2, FR = 3, IT = 4;

TEST(Language, ParsesTheCodeAtTheStart) {
  struct Case {
    const char* text;
    std::optional<Lang> lang;
  };
  // A code is two letters in either case, followed by the end of the text or by one of _ - . @. So
  // "Fr@euro" gives Fr, while "fra" fails on its third letter and "en US" on the blank. The last
  // row opens with a two-byte character, so its first two bytes are not letters.
  const Case cases[] = {
      {"fr_FR.UTF-8", Lang::Fr}, {"EN", Lang::En},      {"de_DE", Lang::De},         {"it", Lang::It},
      {"es-ES", Lang::Es},       {"Fr@euro", Lang::Fr}, {"de.UTF-8", Lang::De},      {"pt-BR", std::nullopt},
      {"", std::nullopt},        {"-fr", std::nullopt}, {"fra", std::nullopt},       {"f", std::nullopt},
      {"en US", std::nullopt},   {"C", std::nullopt},   {"\xC3\xA9n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_language_code(c.text), c.lang) << c.text;
}

TEST(Language, CodesAndShownNames) {
  // Both arrays are in index order, so a language added or moved in ALL_LANGS needs the same
  // change here.
  const char* codes[] = {"de", "en", "es", "fr", "it"};
  const char* shown[] = {"Deutsch", "English", "Español", "Français", "Italiano"};
  for (const Lang lang : ALL_LANGS) {
    EXPECT_EQ(lang_code(lang), codes[lang_index(lang)]);
    EXPECT_EQ(Language::builtin(lang).display_name(), shown[lang_index(lang)]);
  }
}

// Where the language comes from, in order: LUMO_LANG, the settings, the system.
TEST(Language, ResolutionOrder) {
  struct Case {
    const char* name;
    const char* env;                  // LUMO_LANG, or nullptr
    const char* settings;             // saves/settings.json, or nullptr
    std::vector<std::string> system;  // preferred interface languages
    std::uint8_t index;
    const char* active_pack;  // or nullptr
  };
  // A source that names something unusable does not hand over to the next one: with LUMO_LANG
  // "xx-YY" and settings "de" the answer is ES, from the system, not DE. A value that is not UTF-8
  // counts as absent instead, so the settings still decide. Case matters in the settings only:
  // "EN" in LUMO_LANG is the code, but "DE" in the file names a pack, which is not there.
  const std::vector<Case> cases = {
      {"env code", "fr_FR.UTF-8", R"({"language": "it"})", {"es-ES"}, FR, nullptr},
      {"env upper case", "EN", nullptr, {}, EN, nullptr},
      {"env region", "de_DE", nullptr, {"it-IT"}, DE, nullptr},
      {"env names a pack", "pt-BR", R"({"language": "it"})", {}, IT, "pt-BR"},
      {"env names a missing pack", "xx-YY", R"({"language": "de"})", {"es-ES"}, ES, nullptr},
      {"env leaves the folder", "../pt-BR", nullptr, {"es-ES"}, ES, nullptr},
      {"env empty", "", nullptr, {"it"}, IT, nullptr},
      {"env not UTF-8 is not consulted", "fr\xFF", R"({"language": "es"})", {"de-DE"}, ES, nullptr},
      {"settings code", nullptr, R"({"language": "it"})", {"de-DE"}, IT, nullptr},
      {"settings pack", nullptr, R"({"language": "pt-BR"})", {}, IT, "pt-BR"},
      {"settings upper-case code names a pack", nullptr, R"({"language": "DE"})", {"es-ES"}, ES, nullptr},
      {"settings number breaks the file", nullptr, R"({"language": 3})", {"fr-FR"}, FR, nullptr},
      {"settings automatic", nullptr, R"({"language": null})", {"pt-BR", "es-ES", "de-DE"}, ES, nullptr},
      {"no settings", nullptr, nullptr, {"it_IT.UTF-8"}, IT, nullptr},
      {"unknown system languages", nullptr, nullptr, {"pt-BR", "ja"}, EN, nullptr},
      {"system does not answer", nullptr, nullptr, {}, EN, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs its own folder: the language is resolved once and then cached, so a shared
    // one would go on giving the first row's answer.
    GameFolder game;
    game.pack("pt-BR", R"({"name": "Português", "base": "it"})");
    if (c.env != nullptr) GameFolder::lumo_lang(c.env);
    if (c.settings != nullptr) game.write("saves/settings.json", c.settings);
    GameFolder::system_languages(c.system);
    // What the resolution prints is dropped unchecked. The capture has to be closed within the row
    // because GoogleTest allows a single stderr capture at a time.
    testing::internal::CaptureStderr();
    EXPECT_EQ(current_language(), c.index);
    testing::internal::GetCapturedStderr();
    // Asked after current_language, whose resolution is what makes a pack active.
    const auto mod = active_language_mod();
    if (c.active_pack == nullptr) {
      EXPECT_EQ(mod, nullptr);
    } else {
      // ASSERT, because the next lines dereference mod.
      ASSERT_NE(mod, nullptr);
      EXPECT_EQ(mod->id, c.active_pack);
      EXPECT_EQ(mod->name, "Português");
    }
  }
}

TEST(Language, ResolvedOnceThenChangedOnlyByApply) {
  GameFolder game;
  GameFolder::lumo_lang("de");
  EXPECT_EQ(current_language(), DE);
  // Both sources now disagree with the cached DE, so a second resolution would show as IT or ES.
  GameFolder::lumo_lang("it");
  game.write("saves/settings.json", R"({"language": "es"})");
  EXPECT_EQ(current_language(), DE) << "the cache holds";

  game.pack("kit", R"({"name": "Kit", "base": "de"})");
  // The index returned is that of the pack's base, here "de", not one of the pack's own.
  EXPECT_EQ(apply_language(Language::pack("kit")), DE);
  ASSERT_NE(active_language_mod(), nullptr);
  EXPECT_EQ(active_language_mod()->id, "kit");
  EXPECT_EQ(apply_language(Language::builtin(Lang::It)), IT);
  EXPECT_EQ(active_language_mod(), nullptr) << "a built-in language makes no pack active";
  EXPECT_EQ(current_language(), IT);

  GameFolder::system_languages({"es_ES"});
  // An empty optional means automatic. LUMO_LANG still holds "it" at this point, so ES shows that
  // the variable is not consulted again.
  EXPECT_EQ(apply_language(std::nullopt), ES);
  EXPECT_EQ(active_language_mod(), nullptr);
  EXPECT_EQ(apply_language(Language::pack("gone")), ES) << "an unreadable pack falls back to the system";
  EXPECT_EQ(active_language_mod(), nullptr);
}

TEST(Language, SystemLanguage) {
  GameFolder game;
  struct Case {
    std::vector<std::string> system;
    std::uint8_t index;
  };
  // The first preferred language that has a built-in table index wins, whatever its region:
  // "pt-BR" is passed over for "es-ES", and "fr-CA" beats the later "de". With no match, or an
  // empty list, the answer is English.
  const Case cases[] = {
      {{"pt-BR", "es-ES"}, ES},
      {{"fr-CA", "de"}, FR},
      {{"zh-Hans"}, EN},
      {{}, EN},
  };
  for (const Case& c : cases) {
    GameFolder::system_languages(c.system);
    EXPECT_EQ(system_ui_languages(), c.system);
    EXPECT_EQ(system_language(), c.index);
  }
}

TEST(Language, ChoicesCycleThroughBuiltinsAndPacks) {
  const auto pack = [](const char* id) { return std::optional<Language>(Language::pack(id)); };
  const auto lang = [](Lang l) { return std::optional<Language>(Language::builtin(l)); };
  const std::optional<Language> automatic;
  struct Case {
    std::optional<Language> from;
    std::int64_t step;
    std::optional<Language> without_packs;
    std::optional<Language> with_packs;  // packs A-pack and b-pack
  };
  // The ring is automatic, the five built-ins, then the packs: 6 places without packs, 8 with two.
  // A choice that is not in the ring counts as place 0, so "unknown" plus 2 gives En. INT64_MIN is
  // -2^63, which is 4 modulo 6, the place of Fr, and 0 modulo 8, automatic; the step has to be
  // reduced before it is added or negated, or it would overflow.
  const Case cases[] = {
      {automatic, 1, lang(Lang::De), lang(Lang::De)},       {automatic, -1, lang(Lang::It), pack("b-pack")},
      {lang(Lang::It), 1, automatic, pack("A-pack")},       {lang(Lang::De), -1, automatic, automatic},
      {lang(Lang::En), 3, lang(Lang::It), lang(Lang::It)},  {pack("b-pack"), 1, lang(Lang::De), automatic},
      {pack("A-pack"), -1, lang(Lang::It), lang(Lang::It)}, {pack("unknown"), 2, lang(Lang::En), lang(Lang::En)},
      {lang(Lang::Fr), 0, lang(Lang::Fr), lang(Lang::Fr)},  {automatic, INT64_MIN, lang(Lang::Fr), automatic},
  };
  {
    // The inner block ends this folder's life before the one with packs is made.
    GameFolder game;
    for (const Case& c : cases) EXPECT_EQ(language_choices(c.from, c.step), c.without_packs) << c.step;
    EXPECT_EQ(all_languages().size(), 5u);
  }
  GameFolder game;
  // Created in reverse, so the expected order A-pack, b-pack comes from sorting and not from
  // creation.
  game.pack("b-pack", R"({"name": "B"})");
  game.pack("A-pack", R"({"name": "A"})");
  // A folder named like a built-in code is left out of the list even with a valid description: 5
  // built-ins and 2 packs make the 7 below.
  game.pack("fr", R"({"name": "not a pack"})");
  for (const Case& c : cases) EXPECT_EQ(language_choices(c.from, c.step), c.with_packs) << c.step;
  const std::vector<Language> all = all_languages();
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(all[0], Language::builtin(Lang::De));
  EXPECT_EQ(all[4], Language::builtin(Lang::It));
  EXPECT_EQ(all[5], Language::pack("A-pack"));
  EXPECT_EQ(all[6], Language::pack("b-pack"));
}

TEST(Language, DisplayNameOfAPack) {
  GameFolder game;
  game.pack("pt-BR", R"({"name": "Português"})");
  game.pack("broken", R"({"base": "de"})");
  struct Case {
    const char* folder;
    const char* shown;
  };
  // The folder name is shown as written whenever no name can be read: "broken" lacks the "name"
  // member, "absent" has no folder, and the last two are not usable folder names.
  const Case cases[] = {
      {"pt-BR", "Português"}, {"broken", "broken"}, {"absent", "absent"}, {"../pt-BR", "../pt-BR"}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Language::pack(c.folder).display_name(), c.shown) << c.folder;
}

TEST(Language, ReadsAsABareString) {
  struct Case {
    const char* text;
    std::optional<Language> value;
  };
  // Only the exact lower-case codes become built-ins. Other strings become packs, even "DE" and
  // "fr_FR", which parse_language_code would accept, and even the empty string; whether the pack
  // exists is not asked while reading.
  const Case cases[] = {
      {R"("de")", Language::builtin(Lang::De)},
      {R"("fr")", Language::builtin(Lang::Fr)},
      {R"("DE")", Language::pack("DE")},
      {R"("fr_FR")", Language::pack("fr_FR")},
      {R"("")", Language::pack("")},
  };
  for (const Case& c : cases) {
    Language l;
    ASSERT_TRUE(core::json::read_text(c.text, l)) << c.text;
    EXPECT_EQ(l, c.value) << c.text;
  }
  for (const char* wrong : {"3", "true", "[\"de\"]", "{}"}) {
    Language l;
    auto r = core::json::read_text(wrong, l);
    ASSERT_FALSE(r) << wrong;
    // Only the start is compared, because the message goes on with the position of the fault.
    EXPECT_TRUE(r.error().to_string().starts_with("data did not match any variant of untagged enum Language at "))
        << r.error().to_string();
  }
}

// Readers on other threads see a whole index and a live pack while the main
// thread switches languages; nothing deadlocks.
TEST(Language, ReadFromSeveralThreadsWhileSwitching) {
  GameFolder game;
  game.pack("kit", R"({"name": "Kit", "base": "de"})", R"({"Annuler": "Weg"})");
  // The readers just raise a flag, and the verdict is given on the main thread after the joins.
  std::atomic<bool> stop{false};
  std::atomic<bool> bad{false};
  // No ASSERT may stand between the start of the threads and the joins: its early return would
  // destroy joinable threads, which ends the program through std::terminate.
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        // Nothing has resolved the language yet, so the first resolution can happen in a reader
        // while the main thread makes its first switch.
        const std::uint8_t lang = current_language();
        // German is asked for whatever the current language is: "Weg" comes from the pack while it
        // is active, "Abbrechen" from the built-in table otherwise. The text is held as a view, so
        // it must stay readable if the pack is replaced before the comparison.
        const std::string_view text = tr_in(DE, "Annuler");
        if (lang > IT || (text != "Weg" && text != "Abbrechen")) bad = true;
        // The returned pointer keeps the pack usable in this condition even when a switch comes
        // between the two tests.
        if (const auto mod = active_language_mod(); mod != nullptr && mod->id != "kit") bad = true;
      }
    });
  }
  for (int i = 0; i < 200; ++i) {
    apply_language(i % 2 == 0 ? Language::pack("kit") : Language::builtin(Lang::Es));
  }
  stop = true;
  for (std::thread& t : readers) t.join();
  EXPECT_FALSE(bad.load());
}

}  // namespace
}  // namespace lumo::config
