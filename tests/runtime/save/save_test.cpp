/*
 * Drives the journal storage through real files: picking a slot, finding its path, writing,
 * loading, erasing, repairing bad values and surviving failed or interrupted writes. The fixture
 * moves the process into a temporary folder, so relative paths such as saves/journal1.json land
 * there. It also resets the chosen slot and LUMO_SAVE, which belong to the process and would
 * otherwise leak into the next test. A typical test sets a slot, calls write, then checks both
 * what load returns and the raw bytes on disk. The last test repeats the write in a forked child
 * under a file size limit.
 */
#include "runtime/save/save.hpp"

#include <csignal>
#include <filesystem>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/file.hpp"
#include "support/save_fixture.hpp"
#include "support/temp_dir.hpp"

namespace lumo::save {
namespace {

namespace fs = std::filesystem;

// A fresh working folder without LUMO_SAVE, on slot 1.
class Journal : public ::testing::Test {
 protected:
  Journal() : previous_(fs::current_path()) {
    fs::current_path(dir_.path());
    ::unsetenv("LUMO_SAVE");
    set_slot(1);
  }
  ~Journal() override {
    ::unsetenv("LUMO_SAVE");
    set_slot(1);
    // Must happen in the destructor's body: dir_ is destroyed after it, and by then the process
    // has to stand outside the temporary folder.
    fs::current_path(previous_);
  }

  static SaveData small() {
    SaveData s;
    s.map = "M01";
    s.name = "A";
    return s;
  }
  static std::string read(const fs::path& p) {
    auto bytes = core::read_file(p);
    // An unreadable file gives a marker text, so a failed comparison shows it and a missing file
    // differs from an empty one.
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<absent>");
  }
  static std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // directory_iterator promises no order, and the callers compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path previous_;
  test::TempDir dir_;
};

TEST_F(Journal, SlotNumbers) {
  // Too large a number is not treated uniformly: 12 comes down to 9, while 300 falls back to 1
  // like text, an empty argument, a lone sign or a negative number. set_slot below differs again,
  // bringing 200 to 9.
  const std::pair<std::string_view, int> rows[] = {{"0", 1}, {"12", 9}, {"x", 1}, {"300", 1}, {"", 1},
                                                   {"3", 3}, {"+3", 3}, {"+", 1}, {"-3", 1}};
  for (const auto& [arg, slot] : rows) EXPECT_EQ(slot_of_argument(arg), slot) << arg;
  set_slot(0);
  EXPECT_EQ(slot(), 1);
  set_slot(200);
  EXPECT_EQ(slot(), 9);
  set_slot(3);
  EXPECT_EQ(path(), fs::path("saves/journal3.json"));
  ASSERT_TRUE(write(small()));
  EXPECT_TRUE(fs::is_regular_file("saves/journal3.json"));
  EXPECT_EQ(rencontre_dir(), fs::path("saves/rencontre"));
  auto back = load();
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, small());
  EXPECT_EQ(read("saves/journal3.json"), serialize(small()));
}

TEST_F(Journal, LumoSaveNamesOneFileForEverySlot) {
  ::setenv("LUMO_SAVE", "out/game.json", 1);
  set_slot(4);
  ASSERT_TRUE(write(small()));
  EXPECT_TRUE(fs::is_regular_file("out/game.json"));
  EXPECT_EQ(path_of(9), fs::path("out/game.json"));
  EXPECT_EQ(rencontre_dir(), fs::path("out/rencontre"));
  // Slot 7 sees and erases the file written under slot 4, since the variable overrides the slot
  // number.
  set_slot(7);
  EXPECT_TRUE(exists());
  ASSERT_TRUE(erase());
  EXPECT_FALSE(exists());

  ::setenv("LUMO_SAVE", "game.json", 1);
  ASSERT_TRUE(write(small()));
  EXPECT_EQ(listing("."), (std::vector<std::string>{"game.json", "out"}));
  EXPECT_EQ(rencontre_dir(), fs::path("rencontre"));
  ::setenv("LUMO_SAVE", "/", 1);
  // The parent of `/` is `/` itself, yet the expected folder is relative, as for a bare file name.
  EXPECT_EQ(rencontre_dir(), fs::path("rencontre"));
}

TEST_F(Journal, FolderAtThePathAndMissingFiles) {
  EXPECT_FALSE(exists());
  EXPECT_TRUE(erase());
  // A folder at the journal's path counts as no journal: exists is false and erase succeeds
  // without touching it, but load still reports an error.
  fs::create_directories("saves/journal1.json");
  EXPECT_FALSE(exists());
  EXPECT_TRUE(erase());
  EXPECT_TRUE(fs::is_directory("saves/journal1.json"));
  EXPECT_FALSE(load());
}

TEST_F(Journal, DamagedSlotsGiveTheReadersWordsAndOthersStillLoad) {
  set_slot(2);
  ASSERT_TRUE(write(small()));
  fs::create_directories("saves");
  // The column counts the characters read before the text ran out: the second text is 11 long, so
  // column 11, and an empty one gives column 0.
  const std::pair<std::string_view, std::string_view> bad[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{\"map\": \"M0", "EOF while parsing a string at line 1 column 11"},
  };
  for (const auto& [text, message] : bad) {
    ASSERT_TRUE(core::write_file("saves/journal1.json", text));
    set_slot(1);
    auto r = load();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(), message);
    set_slot(2);
    EXPECT_TRUE(load());
  }
  ASSERT_TRUE(core::write_file("saves/journal1.json", serialize(small()) + "x"));
  // The loop ended on slot 2, whose journal is intact; without this, load would not read the
  // damaged file.
  set_slot(1);
  EXPECT_NE(load().error().to_string().find("trailing characters"), std::string::npos);
  ASSERT_TRUE(core::write_file("saves/journal1.json", serialize(small()) + " \n\t"));
  EXPECT_TRUE(load());
  // A huge file is refused before it is read: the path over the reason, said once.
  ASSERT_TRUE(core::write_file("saves/journal1.json", std::string(2 << 20, ' ')));
  EXPECT_EQ(load().error().message(), "saves/journal1.json");
  EXPECT_EQ(load().error().to_string(), "saves/journal1.json: fichier trop grand (2097152 octets, au plus 1048576)");
}

TEST_F(Journal, KeepsTheReadablePreviousAsBakAndTheDamagedAsBad) {
  ASSERT_TRUE(write(small()));
  SaveData next = small();
  next.gold = 5;
  ASSERT_TRUE(write(next));
  EXPECT_EQ(read("saves/journal1.json.bak"), serialize(small()));

  const std::string damaged = serialize(small()).substr(0, 40);
  // The cut text no longer parses, so the next write sets it aside as .bad and not as .bak, where
  // it would replace a readable copy.
  ASSERT_TRUE(core::write_file("saves/journal1.json", damaged));
  ASSERT_TRUE(write(next));
  EXPECT_EQ(read("saves/journal1.json.bad"), damaged);
  ASSERT_TRUE(core::write_file("saves/journal1.json", "second damage"));
  ASSERT_TRUE(write(next));
  EXPECT_EQ(read("saves/journal1.json.bad"), damaged);
  // An existing .bad is kept, so the second damaged text takes the next free name.
  EXPECT_EQ(read("saves/journal1.json.bad.2"), "second damage");
  EXPECT_EQ(*load(), next);
}

TEST_F(Journal, NonFiniteValuesAreRepairedNeverWrittenAsNull) {
  SaveData s = small();
  s.facing = std::nanf("");
  // Finite on purpose: the NaN facing alone makes the whole placement unusable, so position is
  // zeroed with it and spawn is set. The other fields are repaired one by one: playtime becomes 0,
  // sky is dropped, and the gathered entry stays with 0.
  s.position = {1, 2, 3};
  s.playtime = std::numeric_limits<double>::infinity();
  s.sky = Sky{{0, std::nanf(""), 0}, 1};
  s.gathered = {{"M01:1", std::nan("")}};
  ASSERT_TRUE(write(s));
  auto back = load();
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_TRUE(back->spawn);
  EXPECT_EQ(back->position, (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(back->facing, 0.0F);
  EXPECT_EQ(back->playtime, 0.0);
  EXPECT_FALSE(back->sky);
  EXPECT_EQ(back->gathered[0].second, 0.0);
}

TEST_F(Journal, NumbersBeyondTheirFieldsRangeAreRepairedOnReading) {
  SaveData s = small();
  s.clock = 1;
  s.position = {1, 2, 3};
  std::string text = serialize(s);
  // The values are edited into the text because a float, whose largest value is about 3.4e38,
  // cannot hold 1e39 or -4e38. The search relies on the serializer's exact spelling, hence the
  // check on `at` before replacing.
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"\"facing\": 0.0", "\"facing\": 1e39"},
                                 {"\"clock\": 1.0", "\"clock\": -4e38"}}) {
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  }
  auto back = parse(std::string_view(text));
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_TRUE(back->spawn);
  EXPECT_EQ(back->position, (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(back->facing, 0.0F);
  EXPECT_FALSE(back->clock);
  // A repaired record is stable: writing and reading it once more changes nothing.
  EXPECT_EQ(*parse(serialize(*back)), *back);
}

// A name is read by its first characters: every screen that shows the hero
// or a companion measures and draws it, whatever the file held.
TEST_F(Journal, LongNamesAreReadByTheirFirstCharacters) {
  SaveData s = small();
  s.name = std::string(1000, 'a');
  s.party.push_back(party::Member::make("é" + std::string(40, 'b'), false, 1, s.look));
  s.roster.push_back(party::Member::make("Kael", false, 2, s.look));
  auto back = parse(std::string_view(serialize(s)));
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(back->name, std::string(MAX_NAME_CHARS, 'a'));
  // The limit counts characters, not bytes: in UTF-8 `é` takes two bytes but uses up one place,
  // leaving MAX_NAME_CHARS - 1 for the b's.
  EXPECT_EQ(back->party[0].name, "é" + std::string(MAX_NAME_CHARS - 1, 'b'));
  EXPECT_EQ(back->roster[0].name, "Kael");
  // Written the same way: a record never holds a longer name on disk.
  ASSERT_TRUE(write(s));
  EXPECT_EQ(load()->name, back->name);
  // Looks at the raw text, because load shortens names itself and would hide a long one on disk.
  EXPECT_EQ(read(path()).find(std::string(MAX_NAME_CHARS + 1, 'a')), std::string::npos);
}

TEST_F(Journal, AReadOnlyFolderIsAnErrorAndKeepsTheJournal) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  ASSERT_TRUE(write(small()));
  // Without owner_write no entry can be created or renamed in the folder, though the files in it
  // can still be read.
  fs::permissions("saves", fs::perms::owner_read | fs::perms::owner_exec);
  SaveData next = small();
  next.gold = 1;
  auto r = write(next);
  // Restored before the first ASSERT, which would leave the test at once and keep the folder
  // locked against cleaning up.
  fs::permissions("saves", fs::perms::owner_all);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "saves/journal1.json");
  EXPECT_EQ(*load(), small());
}

TEST_F(Journal, AFailedWriteNamesTheJournalAndAFailedFolderDoesNot) {
  // The folder cannot be made: a file stands in its place. The system's words alone.
  ASSERT_TRUE(core::write_file("saves", std::string_view("x")));
  auto r = write(small());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().cause(), nullptr) << r.error().to_string();
  EXPECT_EQ(r.error().to_string().find("saves"), std::string::npos) << r.error().to_string();
  fs::remove("saves");
  // The journal cannot take the text: the path over the reason.
  fs::create_directories("saves/journal1.json/inside");
  // The folder can be made this time, but a non-empty folder holds the journal's own name, so no
  // file can take its place.
  r = write(small());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "saves/journal1.json");
  ASSERT_NE(r.error().cause(), nullptr);
  EXPECT_TRUE(r.error().to_string().starts_with("saves/journal1.json: ")) << r.error().to_string();
  // The reason below the path is the system's words, not the path once more.
  EXPECT_EQ(r.error().cause()->to_string().find("journal1.json"), std::string::npos) << r.error().to_string();
}

// Runs `save::write` of `data` in a child whose files may not grow past `limit` bytes.
int write_in_limited_child(const SaveData& data, rlim_t limit, bool ignore_signal) {
  // The limit is set after the fork and so binds the child alone. The result comes back as a wait
  // status: exit code 0 for written, 3 for the expected size error, 4 for another error, or the
  // signal that killed the child.
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Growing a file past RLIMIT_FSIZE raises SIGXFSZ, which kills the process by default. Once it
    // is ignored, the system call fails instead and write can return an error.
    if (ignore_signal) std::signal(SIGXFSZ, SIG_IGN);
    const rlimit lim{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    auto r = write(data);
    ::_exit(r ? 0 : (r.error().to_string().find("fichier trop gros") != std::string::npos ? 3 : 4));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST_F(Journal, AWriterKilledHalfWayLeavesThePreviousJournal) {
  const SaveData old = small();
  ASSERT_TRUE(write(old));
  const std::string old_text = read("saves/journal1.json");
  const SaveData big = test::full_save();
  ASSERT_GT(serialize(big).size(), old_text.size() + 1000);
  // Places the limit inside the big text: with an old text of 300 bytes it would be 800, while the
  // big one exceeds 1300. The child therefore stops after writing a part.
  const rlim_t limit = old_text.size() + 500;

  const int killed = write_in_limited_child(big, limit, false);
  ASSERT_TRUE(WIFSIGNALED(killed));
  EXPECT_EQ(WTERMSIG(killed), SIGXFSZ);
  EXPECT_EQ(read("saves/journal1.json"), old_text);
  EXPECT_EQ(*load(), old);
  EXPECT_GT(listing("saves").size(), 2U);  // the temporary file of the killed writer

  const int refused = write_in_limited_child(big, limit, true);
  ASSERT_TRUE(WIFEXITED(refused));
  EXPECT_EQ(WEXITSTATUS(refused), 3);
  EXPECT_EQ(read("saves/journal1.json"), old_text);

  ASSERT_TRUE(write(big));
  EXPECT_EQ(*load(), big);
  // A successful write also clears what the killed writer left behind; just the journal and its
  // backup remain.
  EXPECT_EQ(listing("saves"), (std::vector<std::string>{"journal1.json", "journal1.json.bak"}));
}

}  // namespace
}  // namespace lumo::save
