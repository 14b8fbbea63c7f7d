/*
 * Runs run_entry on a table of fake services and checks which of them are reached, in what order,
 * and what is printed or returned. The fakes for assets, audit, conversion, save search, import
 * and window each add a line to calls, and printed text gathers in out. Journals and saves are
 * real files in a temporary folder, so a test can read back whether one was replaced.
 */
#include "runtime/app/entry.hpp"

#include <gtest/gtest.h>

#include "core/file.hpp"
#include "support/asset_tree.hpp"
#include "support/temp_dir.hpp"

namespace lumo::app {
namespace {

namespace fs = std::filesystem;

// A table of services that records what reaches it.
class FakeEntry {
 public:
  // The services capture this, so a FakeEntry must stay where it was built: a copy's services
  // would still record into the first one.
  FakeEntry() {
    test::write_assets(dir_ / "assets", test::AssetMode::Folder, {{"data/a.bin", {1}}});
    s.defaults = [this] {
      RunOptions o;
      o.assets = dir_ / "assets";
      return o;
    };
    // Recorded before the opening is tried, so a failed opening shows in calls too. Only the
    // folder's name is kept, as the temporary path is not known in advance.
    s.open_assets = [this](const fs::path& root) {
      calls.push_back("assets " + root.filename().string());
      return Assets::open_root(root, dir_ / "mods");
    };
    // Looking up data/a.bin proves that the assets passed on are the ones just opened. A missing
    // wiki is recorded as "-".
    s.audit = [this](const Assets& a, const std::optional<fs::path>& wiki, const fs::path& to) -> core::Result<void> {
      calls.push_back(fmt::format("audit {} {} {}", a.exists("data/a.bin"), wiki.value_or("-").string(), to.string()));
      return {};
    };
    s.convert_movies = [this](const Assets&, bool overwrite, extract::Reporter& r) -> core::Result<void> {
      calls.push_back(fmt::format("convert {}", overwrite));
      r.progress(0.5F);
      r.line("[INFO] film 1");
      return {};
    };
    // Clamps as 0 to 1 and 12 to 9, so a number out of range that got this far would land on
    // another journal.
    s.set_slot = [this](std::uint8_t n) { slot = n == 0 ? 1 : std::min<std::uint8_t>(n, 9); };
    s.slot = [this] { return slot; };
    // Reads slot at the time of the call, so the path follows the latest set_slot.
    s.journal_file = [this] { return dir_ / fmt::format("saves/journal{}.json", slot); };
    s.journal_exists = [this] { return fs::is_regular_file(s.journal_file()); };
    s.read_save_file = [](const fs::path& file) { return core::read_file(file); };
    // The first byte plays the part of the save found: {2, 9, 9} records "find 3", its size, and
    // returns 2. An empty file or a leading 0 means no valid save.
    s.find_valid_save = [this](std::span<const std::uint8_t> bytes) -> std::optional<std::uint8_t> {
      calls.push_back(fmt::format("find {}", bytes.size()));
      if (bytes.empty() || bytes[0] == 0) return std::nullopt;
      return bytes[0];
    };
    s.import_save = [this](std::span<const std::uint8_t>, std::uint8_t found, const Assets&) -> core::Result<void> {
      calls.push_back(fmt::format("import {}", found));
      // Fails before the write, so the journal on disk keeps its old text.
      if (import_fails) return std::unexpected(core::Error("dssave : objets inconnus"));
      return core::write_file(s.journal_file(), std::string_view("nouveau"));
    };
    s.run_window = [this](const RunOptions& o, std::shared_ptr<PlatformServices> p) -> core::Result<void> {
      // The last word is true only if run_entry supplies platform services and they are the
      // desktop ones.
      calls.push_back(fmt::format("window {} {} {}", o.launcher, o.scene, p != nullptr && p->is_desktop()));
      return window_result;
    };
    s.print = [this](std::string_view text) { out += text; };
  }

  core::Result<void> run(std::vector<std::string> args) { return run_entry(args, s); }
  fs::path path(const char* rel) const { return dir_ / rel; }

  EntryServices s;
  std::vector<std::string> calls;
  std::string out;
  // The journal used when no --slot is given.
  std::uint8_t slot = 1;
  bool import_fails = false;
  core::Result<void> window_result;

 private:
  test::TempDir dir_;
};

TEST(Entry, WithoutSubcommandTheWindowGetsTheOptions) {
  FakeEntry f;
  EXPECT_TRUE(f.run({}));
  EXPECT_TRUE(f.run({"--scene", "title"}));
  EXPECT_EQ(f.calls, (std::vector<std::string>{"window true 0 true", "window false 1 true"}));
  f.window_result = std::unexpected(core::Error("fenêtre absente"));
  EXPECT_EQ(f.run({}).error().to_string(), "fenêtre absente");
}

TEST(Entry, AuditComesFirstAndConversionPrintsItsLines) {
  FakeEntry f;
  EXPECT_TRUE(f.run({"convert-movies", "audit", "--wiki", "w", "-o", "x.md"}));
  // The audit runs alone although convert-movies was asked for first: no "convert" line follows.
  EXPECT_EQ(f.calls, (std::vector<std::string>{"assets assets", "audit true w x.md"}));
  f.calls.clear();
  EXPECT_TRUE(f.run({"convert-movies"}));
  EXPECT_EQ(f.calls, (std::vector<std::string>{"assets assets", "convert true"}));
  // The 0.5 of progress leaves nothing in the output; the reported line gets its newline from the
  // caller.
  EXPECT_EQ(f.out, "[INFO] film 1\n");
}

TEST(Entry, AssetErrorsPassUnchanged) {
  FakeEntry f;
  const auto r = f.run({"audit", "--assets", f.path("none").string()});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().to_string().starts_with("assets introuvables dans ")) << r.error().to_string();
  // The audit is not reached.
  EXPECT_EQ(f.calls, (std::vector<std::string>{"assets none"}));
}

TEST(Entry, ImportRefusesToReplaceAJournalUnlessForced) {
  FakeEntry f;
  ASSERT_TRUE(core::write_file(f.path("ds.sav"), std::vector<std::uint8_t>{2, 9, 9}));
  ASSERT_TRUE(f.run({"import-sav", f.path("ds.sav").string(), "--slot", "3"}));
  // The save is searched before the assets are opened. The 2 found in the file is not the
  // destination, which is journal 3 from --slot.
  EXPECT_EQ(f.calls, (std::vector<std::string>{"find 3", "assets assets", "import 2"}));
  EXPECT_EQ(f.out, "Sauvegarde importée dans le journal 3.\n");

  // The journal is there now: refused before the assets are opened, and left as it is.
  ASSERT_TRUE(core::write_file(f.path("saves/journal3.json"), std::string_view("ancien")));
  f.calls.clear();
  f.out.clear();
  const auto refused = f.run({"import-sav", f.path("ds.sav").string(), "--slot", "3"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(),
            fmt::format("le journal 3 existe déjà ({}) : ajouter --force pour le remplacer",
                        f.path("saves/journal3.json").string()));
  EXPECT_EQ(f.calls, (std::vector<std::string>{"find 3"}));
  EXPECT_EQ(f.out, "");
  const auto kept = core::read_file(f.path("saves/journal3.json"));
  // The text "ancien" differs from the "nouveau" that the fake import writes, so any replacement
  // would show.
  EXPECT_EQ(std::string(kept->begin(), kept->end()), "ancien");

  ASSERT_TRUE(f.run({"--force", "import-sav", f.path("ds.sav").string(), "--slot", "3"}));
  EXPECT_EQ(f.out, "Sauvegarde importée dans le journal 3.\n");
  const auto replaced = core::read_file(f.path("saves/journal3.json"));
  EXPECT_EQ(std::string(replaced->begin(), replaced->end()), "nouveau");

  // A journal outside the nine is refused before anything is read or written:
  // "--slot 12" is not journal 9, nor "abc" or "0" journal 1.
  for (const char* slot : {"12", "abc", "0"}) {
    f.calls.clear();
    f.out.clear();
    // --force is given so that the refusal can only come from the number, not from a journal
    // already there.
    const auto out_of_range = f.run({"--slot", slot, "import-sav", f.path("ds.sav").string(), "--force"});
    ASSERT_FALSE(out_of_range) << slot;
    EXPECT_EQ(out_of_range.error().to_string(),
              fmt::format("--slot attend un numéro de journal de 1 à 9, pas « {} »", slot));
    EXPECT_TRUE(f.calls.empty()) << slot;
    EXPECT_EQ(f.out, "");
  }
  // These are the files that the clamping in set_slot would have led to.
  EXPECT_FALSE(fs::exists(f.path("saves/journal9.json")));
  EXPECT_FALSE(fs::exists(f.path("saves/journal1.json")));
}

TEST(Entry, ImportFailures) {
  FakeEntry f;
  const auto missing = f.run({"import-sav", f.path("none.sav").string()});
  ASSERT_FALSE(missing);
  // Only the start is compared, because the rest is the reason given by the file reading.
  EXPECT_TRUE(missing.error().to_string().starts_with(f.path("none.sav").string() + " : "));

  ASSERT_TRUE(core::write_file(f.path("blank.sav"), std::vector<std::uint8_t>{0, 0}));
  EXPECT_EQ(f.run({"import-sav", f.path("blank.sav").string()}).error().to_string(),
            f.path("blank.sav").string() + " : aucune sauvegarde valide");

  ASSERT_TRUE(core::write_file(f.path("ds.sav"), std::vector<std::uint8_t>{1}));
  ASSERT_TRUE(core::write_file(f.path("saves/journal1.json"), std::string_view("ancien")));
  f.import_fails = true;
  // --force gets past the check for an existing journal 1, so the error is the import's own and
  // comes back unchanged.
  EXPECT_EQ(f.run({"import-sav", f.path("ds.sav").string(), "--force"}).error().to_string(),
            "dssave : objets inconnus");
  const auto kept = core::read_file(f.path("saves/journal1.json"));
  EXPECT_EQ(std::string(kept->begin(), kept->end()), "ancien");
  // None of the three failures printed the success line.
  EXPECT_EQ(f.out, "");
}

TEST(Entry, HelpAndParseErrorsRunNothing) {
  FakeEntry f;
  EXPECT_TRUE(f.run({"--help", "audit"}));
  EXPECT_EQ(f.out, usage());
  // The audit stands before the faulty option and still does not start: the whole line is read
  // before any service runs.
  EXPECT_EQ(f.run({"audit", "--frames"}).error().to_string(), "--frames attend une valeur");
  EXPECT_TRUE(f.calls.empty());
}

}  // namespace
}  // namespace lumo::app
