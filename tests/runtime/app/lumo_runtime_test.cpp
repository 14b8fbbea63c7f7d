// lumo-runtime run as a process, the way a player or a script runs it.
#include <filesystem>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/file.hpp"
#include "extract/extract.hpp"
#include "runtime/save/save.hpp"
#include "support/asset_tree.hpp"
#include "support/ds_save_writer.hpp"
#include "support/program_run.hpp"
#include "support/recording_reporter.hpp"
#include "support/sample_rom.hpp"
#include "support/save_world_files.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// These runs get a video driver that does not exist: a run that reaches the
// window fails there, with the loop's own report then the program's.
constexpr std::string_view NO_VIDEO = "fenêtre : vidéo indisponible (";

// GoogleTest builds a new fixture for each test, so every test gets its own folder and no journal,
// asset store or output passes from one to another.
class LumoRuntime : public ::testing::Test {
 protected:
  // The assignment stands before the command, so the shell sets the variable for that one process
  // and the test program's own environment is unchanged. The arguments go through shell_command,
  // not straight into the string, because values such as "5:128,96;6: 1 , 2 " hold characters the
  // shell would act on.
  lumo::test::ProgramOutcome run(const std::vector<std::string>& args) {
    return lumo::test::run_in(dir_.path(),
                              "SDL_VIDEODRIVER=none " + lumo::test::shell_command(LUMO_RUNTIME_PROGRAM, args));
  }
  std::string path(const char* rel) const { return (dir_ / rel).string(); }

  lumo::test::TempDir dir_;
};

// Reaching the window's failure is the proof that the arguments were accepted: a parse error would
// end the run sooner with a message of its own. The last row gives the output both as -o and as
// --out, so naming it twice is no error.
TEST_F(LumoRuntime, EveryOptionIsReadThenTheWindowIsOpened) {
  const std::vector<std::vector<std::string>> cases{
      {},
      {"--launcher"},
      {"--welcome"},
      {"--scene", "continue"},
      {"--slot", "4"},
      {"--size", "800x600"},
      {"--move", "0,-1"},
      {"--frames", "12"},
      {"--keys", "10:confirm,20-25:left"},
      {"--taps", "5:128,96;6: 1 , 2 "},
      {"--confirm-at", "5,9"},
      {"--screenshot", "t.png", "--frames", "3"},
      {"--assets", "elsewhere", "-o", "a.md", "--out", "b.md", "--wiki", "w"},
  };
  for (const auto& args : cases) {
    const auto r = run(args);
    EXPECT_EQ(r.status, 1) << (args.empty() ? "" : args.front());
    // The loop reports first, with "erreur : ", and the program repeats the cause on a new line,
    // with "Error: ". Both are wanted, since the second alone could come from a failure before the
    // loop.
    EXPECT_TRUE(r.err.starts_with(fmt::format("erreur : {}", NO_VIDEO))) << r.err;
    EXPECT_NE(r.err.find(fmt::format("\nError: {}", NO_VIDEO)), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // One row asked for a screenshot, but no frame was drawn, so no image may be left behind.
  EXPECT_FALSE(fs::exists(dir_ / "t.png"));
}

// The rows show which check answers. "nan" and "0x0" are readable numbers, so the range check
// refuses them, while "8o0" fails in the number parser. A capital X does not separate the sides.
// The closing semicolon of "5:1,2;" leaves an empty second tap, which is refused with an empty
// name in the message. A --scene without a value is read as an empty scene name, unlike the
// options that answer "attend une valeur".
TEST_F(LumoRuntime, ErrorsEndWithStatusOne) {
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"--bogus"}, "Error: argument inconnu --bogus\n"},
      {{"--scene", "nowhere"}, "Error: scène inconnue nowhere\n"},
      {{"--scene"}, "Error: scène inconnue \n"},
      {{"--size", "800X600"}, "Error: --size attend LxH\n"},
      {{"--size", "0x0"}, "Error: --size : 0x0 hors limites (de 320x240 à 16384x16384)\n"},
      {{"--size", "nanx600"}, "Error: --size : nanx600 hors limites (de 320x240 à 16384x16384)\n"},
      {{"--size", "8o0x600"}, "Error: invalid float literal\n"},
      {{"--move", "1;2"}, "Error: --move attend x,y\n"},
      {{"--move", "inf,0"}, "Error: --move : inf,0 n'est pas une direction finie\n"},
      {{"--taps", "5:1,2;"}, "Error: toucher  : image:x,y attendu\n"},
      {{"--frames", "soon"}, "Error: --frames attend un nombre d'images, pas « soon »\n"},
      {{"--keys", "10:jump"}, "Error: --keys : étape « 10:jump » invalide (image:action ou début-fin:action)\n"},
      {{"--confirm-at", "5,a"}, "Error: --confirm-at : image « a » invalide\n"},
      {{"--screenshot"}, "Error: --screenshot attend une valeur\n"},
      {{"import-sav"}, "Error: import-sav attend une valeur\n"},
      {{"--frames"}, "Error: --frames attend une valeur\n"},
      {{"--keys"}, "Error: --keys attend une valeur\n"},
      {{"--confirm-at"}, "Error: --confirm-at attend une valeur\n"},
      {{"--assets"}, "Error: --assets attend une valeur\n"},
      {{"--slot"}, "Error: --slot attend une valeur\n"},
      {{"-o"}, "Error: -o attend une valeur\n"},
      {{"--wiki"}, "Error: --wiki attend une valeur\n"},
  };
  for (const auto& c : cases) {
    const auto r = run(c.args);
    EXPECT_EQ(r.status, 1) << c.args.front();
    // The whole of the error output is compared, so these runs must stop before the window: its
    // failure would add lines of its own.
    EXPECT_EQ(r.err, c.err) << c.args.front();
  }
}

TEST_F(LumoRuntime, SubcommandsOpenTheAssetsThenReachTheirParts) {
  lumo::test::write_assets(dir_ / "assets", lumo::test::AssetMode::Folder, {{"data/a.bin", {1}}});
  // Three bytes are enough to be found and read, and too few to hold a save, so the import gets as
  // far as checking the content.
  ASSERT_TRUE(lumo::core::write_file(dir_ / "ds.sav", std::vector<std::uint8_t>{1, 2, 3}));
  const auto assets = path("assets");
  // The first row fails on the asset folder, the second on the save, which shows how far each
  // subcommand went. The messages carry the path as it was passed, so the expected text is built
  // from the same call to path.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"audit", "--assets", path("none")},
       fmt::format("Error: assets introuvables dans {} : importer d'abord la ROM depuis le lanceur\n", path("none"))},
      {{"import-sav", path("ds.sav"), "--assets", assets},
       fmt::format("Error: {} : aucune sauvegarde valide\n", path("ds.sav"))},
  };
  for (const auto& c : cases) {
    const auto r = run(c.args);
    EXPECT_EQ(r.status, 1) << c.args.front();
    EXPECT_EQ(r.err, c.err) << c.args.front();
  }
  // The audit writes its inventory where -o says.
  const auto audit = run({"audit", "--assets", assets, "-o", path("out/audit.md")});
  // The folder out does not exist before the run, so a status of 0 also means the audit made it.
  EXPECT_EQ(audit.status, 0) << audit.err;
  EXPECT_NE(audit.out.find("inventaire écrit dans " + path("out/audit.md")), std::string::npos) << audit.out;
  // A store without videos converts nothing and says where the movies go.
  const auto movies = run({"convert-movies", "--assets", assets});
  EXPECT_EQ(movies.status, 0) << movies.err;
  EXPECT_NE(movies.out.find("Vidéos converties dans "), std::string::npos) << movies.out;
  // No --assets is given, yet the answer is about the save: its file is looked at first. Only the
  // start is compared, as the reason that follows the colon is left free.
  const auto missing = run({"import-sav", path("none.sav")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(missing.err.starts_with(fmt::format("Error: {} : ", path("none.sav")))) << missing.err;
}

// The program works from the game folder, but the paths a player types are
// taken from the folder they started it in.
TEST_F(LumoRuntime, RelativePathsAreTakenFromTheStartingFolder) {
  lumo::test::write_assets(dir_ / "data/assets", lumo::test::AssetMode::Folder, {{"data/a.bin", {1}}});
  ASSERT_TRUE(lumo::core::write_file(dir_ / "ds.sav", std::vector<std::uint8_t>{1, 2, 3}));
  const auto audit = run({"audit", "--assets", "data/assets", "-o", "out/audit.md"});
  EXPECT_EQ(audit.status, 0) << audit.err;
  // Looked for under the folder the process was started in, where the relative -o must lead even
  // though the program changes its working folder.
  EXPECT_TRUE(fs::exists(dir_ / "out/audit.md"));
  // Found and read where it was started; named as it was written.
  const auto import = run({"import-sav", "ds.sav", "--assets", "data/assets"});
  EXPECT_EQ(import.status, 1);
  EXPECT_EQ(import.err, "Error: ds.sav : aucune sauvegarde valide\n");
}

// Only a regular file is read as a save: a pipe would block the import for
// ever, a folder or a device holds no save.
TEST_F(LumoRuntime, ImportSavRefusesWhatIsNoRegularFile) {
  // Nothing ever writes to this pipe, so an import that opened it for plain reading would hang the
  // test instead of failing it.
  ASSERT_EQ(::mkfifo((dir_ / "pipe.sav").c_str(), 0600), 0);
  fs::create_directory(dir_ / "folder.sav");
  // /dev/zero can be opened and read without end, so neither a failed open nor an end of file
  // would stop an import that skipped the check of the file's type.
  for (const std::string file : {path("pipe.sav"), path("folder.sav"), std::string("/dev/zero")}) {
    // The asset folder named here does not exist either. The expected message is about the save,
    // so the type check has to come before the assets are opened.
    const auto r = run({"import-sav", file, "--assets", path("none")});
    EXPECT_EQ(r.status, 1) << file;
    EXPECT_EQ(r.err, fmt::format("Error: {} : pas un fichier ordinaire\n", file));
  }
}

// Four imports run in turn on one journal: a first one that creates it, one that is refused, one
// that is forced and one of an invalid save. Their order matters, as each relies on the journal
// the earlier ones left.
TEST_F(LumoRuntime, ImportSavRefusesToReplaceAJournalUnlessForced) {
  lumo::test::write_assets(dir_ / "assets", lumo::test::AssetMode::Folder, lumo::test::save_world_files());
  auto sav = lumo::test::one_hero_save().build();
  sav.resize(0x80000, 0xEE);  // a flash save's size: only its two slots are read
  ASSERT_TRUE(lumo::core::write_file(dir_ / "hand.sav", std::span<const std::uint8_t>(sav)));
  // The journal goes to the test's folder, not to the game folder beside the program.
  const std::string journal = path("out/journal.json");
  // Does not use run, because LUMO_SAVE has to stand before the command to name the journal. The
  // single quotes keep the shell from splitting the path. Extra arguments go at the end, so
  // --force follows the save and the slot.
  const auto import = [&](std::vector<std::string> extra) {
    std::vector<std::string> args{"import-sav", path("hand.sav"), "--slot", "2", "--assets", path("assets")};
    args.insert(args.end(), extra.begin(), extra.end());
    const std::string command =
        fmt::format("LUMO_SAVE='{}' {}", journal, lumo::test::shell_command(LUMO_RUNTIME_PROGRAM, args));
    return lumo::test::run_in(dir_.path(), command);
  };
  // A journal that cannot be read gives a marker instead of an empty string, so a failed
  // comparison tells a lost file from an empty one.
  const auto read = [](const std::string& file) {
    const auto bytes = lumo::core::read_file(file);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<absent>");
  };

  const auto first = import({});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "Sauvegarde importée dans le journal 2.\n");
  // Kept as the reference: the refused, the forced and the invalid import are each compared with
  // this text byte for byte.
  const std::string text = read(journal);
  const auto data = lumo::save::parse(std::string_view(text));
  // Has to be an ASSERT, since the lines below read through data and a failed parse leaves nothing
  // to read.
  ASSERT_TRUE(data) << data.error().to_string();
  EXPECT_EQ(data->name, "Ana");
  EXPECT_EQ(data->map, "M01");
  EXPECT_EQ(data->position, (std::array<float, 3>{10, 2.5F, -3}));

  const auto refused = import({});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err,
            fmt::format("Error: le journal 2 existe déjà ({}) : ajouter --force pour le remplacer\n", journal));
  // A refusal must come before any write, so the journal still holds the same bytes.
  EXPECT_EQ(read(journal), text);

  const auto forced = import({"--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(forced.out, "Sauvegarde importée dans le journal 2.\n");
  // The same save imported again gives the same bytes, so a value that changes from run to run,
  // such as the time of the import, would break this line if it were written to the journal.
  EXPECT_EQ(read(journal), text);
  EXPECT_EQ(read(journal + ".bak"), text);  // the replaced journal is kept beside it

  // One bad checksum and the file has no valid save.
  const auto bad = lumo::test::one_hero_save().u8(0, 0x90, 1).build();
  // The edited byte is not followed by seal(0), which the sample cartridge's test calls after its
  // own edit, so the stored checksum no longer matches the content.
  ASSERT_TRUE(lumo::core::write_file(dir_ / "bad.sav", std::span<const std::uint8_t>(bad)));
  const std::string command =
      fmt::format("LUMO_SAVE='{}' {}", journal,
                  lumo::test::shell_command(LUMO_RUNTIME_PROGRAM,
                                            {"import-sav", path("bad.sav"), "--force", "--assets", path("assets")}));
  const auto invalid = lumo::test::run_in(dir_.path(), command);
  EXPECT_EQ(invalid.status, 1);
  EXPECT_EQ(invalid.err, fmt::format("Error: {} : aucune sauvegarde valide\n", path("bad.sav")));
  // --force allows a journal to be replaced, but the save is judged first: an invalid one leaves
  // the journal as it was.
  EXPECT_EQ(read(journal), text);
}

// Goes the whole way from a cartridge image to a journal: the assets come from the extraction
// itself and not from files written by hand, so a change in what the extraction stores shows up
// here as a failed import.
TEST_F(LumoRuntime, ImportSavOnTheSampleCartridge) {
  lumo::test::RecordingReporter report;
  // The import below reads extracted/assets, which this call has to produce, hence an ASSERT:
  // without a store the later checks would fail for another reason.
  ASSERT_TRUE(lumo::extract::extract_rom(lumo::test::sample_rom_with_tables(), dir_ / "extracted",
                                         {.unpack = true, .pack = true, .raw_fs = false}, report));
  // seal must come after the u16 edit. A checksum computed before it would not match the new
  // value, and the save would be refused.
  const auto sav = lumo::test::one_hero_save().u16(0, 11476, 2).seal(0).build();  // revive map 2: "M01"
  ASSERT_TRUE(lumo::core::write_file(dir_ / "hand.sav", std::span<const std::uint8_t>(sav)));
  const std::string journal = path("saves/journal2.json");
  const auto r = lumo::test::run_in(
      dir_.path(),
      fmt::format("LUMO_SAVE='{}' {}", journal,
                  lumo::test::shell_command(LUMO_RUNTIME_PROGRAM, {"import-sav", path("hand.sav"), "--slot", "2",
                                                                   "--assets", path("extracted/assets")})));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Sauvegarde importée dans le journal 2.\n");
  const auto bytes = lumo::core::read_file(journal);
  // The next line dereferences bytes, so a missing journal has to end the test here.
  ASSERT_TRUE(bytes);
  const auto data = lumo::save::parse(std::span<const std::uint8_t>(*bytes));
  ASSERT_TRUE(data) << data.error().to_string();
  EXPECT_EQ(data->map, "M01");
  EXPECT_EQ(data->name, "Ana");
}

TEST_F(LumoRuntime, HelpListsTheOptions) {
  const auto r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  // The run has no usable video driver, so an empty error output also shows that help is answered
  // without trying to open the window.
  EXPECT_EQ(r.err, "");
  for (const char* option :
       {"audit", "convert-movies", "import-sav", "--assets", "--launcher", "--welcome", "--scene", "--slot", "--size",
        "--move", "--frames", "--keys", "--taps", "--confirm-at", "--screenshot", "--wiki", "--out", "--force"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

}  // namespace
