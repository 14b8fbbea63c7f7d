/*
 * Tests the audit of scenes at three levels: the walk that counts a script's engine calls, the
 * tables it is checked against, and the inventory written from sample assets. The walk tests
 * assemble small scripts with Sb2Writer and compare the counts by function number. The inventory
 * tests compare the audit's lists of kinds and codes with the sources and with what the trigger
 * code really does. The sample tests share one temporary folder, write the full document and play
 * one scene to its end. Some paths are relative, so the tests must run from the folder that holds
 * `src` and `tests`.
 */
#include "runtime/scene/audit.hpp"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "runtime/assets.hpp"
#include "runtime/scene/event.hpp"
#include "runtime/scene/triggers.hpp"
#include "support/sample_assets.hpp"
#include "support/sb2_writer.hpp"
#include "support/temp_dir.hpp"

namespace lumo::scene {
namespace {

using formats::sb2::SCOPE_LOCAL;
using formats::sb2::Script;
using test::Sb2Writer;

SceneCalls walk(Sb2Writer& w) { return walk_script(Script::parse(w.inline_headers().build()).value()); }

TEST(ScriptWalk, ConstantsComputedAndFollowUps) {
  Sb2Writer w;
  w.section(0, "main");
  // engine(n) takes n values, and the first one pushed is the function number. Sums and products
  // of constants are worked out, so 300 + 100 counts as a call to 400 and 30 * 20 as one to 600.
  w.function("main", 1)
      .push_int(202)
      .engine(1)
      .push_int(300)
      .push_int(100)
      .add()
      .engine(1)  // 400
      .push_int(30)
      .push_int(20)
      .mul()
      .engine(1)  // 600
      .push_var(SCOPE_LOCAL, 0)
      .engine(1)
      .push_float(5)
      .engine(1)
      .engine(0)
      .push_int(7)
      .push_int(1)
      .engine(3)  // 3 values asked, 2 there
      .push_int(538)
      .push_int(0)
      .engine(2)  // a chain to 0 is dropped
      .push_int(538)
      .push_int(11)
      .engine(2)
      .push_int(807)
      .push_int(1)
      .push_int(0)
      .push_int(0)
      .push_int(0)
      .push_int(0)
      .engine(6)
      .push_int(807)
      .push_int(1)
      .push_int(0)
      .push_int(0)
      .push_int(0)
      .push_int(0)
      .push_int(12)
      .engine(7)
      .push_int(807)
      .push_int(1)
      .push_int(0)
      .push_int(0)
      .push_int(0)
      .push_int(0)
      .push_var(SCOPE_LOCAL, 0)
      .engine(7)
      .ret();
  const SceneCalls c = walk(w);
  EXPECT_EQ(c.calls, (std::map<std::int32_t, std::uint64_t>{{202, 1}, {400, 1}, {600, 1}, {538, 2}, {807, 3}}));
  // Of the twelve engine calls, eight have a known number and appear in `calls`; three of the
  // other four count as computed.
  EXPECT_EQ(c.computed, 3U);
  // 538 gives its second value and 807 its seventh. The 807 with six values and the one whose
  // seventh is a variable are counted as calls but add no follow-up.
  EXPECT_EQ(c.follow_ups, (std::vector<std::int32_t>{11, 12}));
}

TEST(ScriptWalk, EachSectionEntersItsOwnFunctionAndFunctionsCountOnce) {
  Sb2Writer w;
  for (std::int32_t k = 0; k < 8; ++k) {
    const std::string name = "f" + std::to_string(k);
    w.section(k, name);
  }
  for (std::int32_t k = 0; k < 8; ++k) {
    w.function("f" + std::to_string(k)).push_int(700 + k).engine(1);
    // Two sections reach `shared`, yet its call to 900 is expected once: a function's code is
    // counted once, however many callers it has.
    if (k < 2) w.call("shared");
    w.ret();
  }
  w.function("shared").push_int(900).engine(1).ret();
  // No section or call leads here, so 901 must be missing from the counts.
  w.function("unreached").push_int(901).engine(1).ret();
  const SceneCalls c = walk(w);
  std::map<std::int32_t, std::uint64_t> want{{900, 1}};
  for (std::int32_t k = 0; k < 8; ++k) want[700 + k] = 1;
  EXPECT_EQ(c.calls, want);

  // The stack is emptied at each header.
  Sb2Writer v;
  v.section(0, "b");
  // This 5 is still on the stack when `a` ends. If it survived into `b`, the engine call there
  // would pass for a call to 5 instead of a computed one.
  v.function("a").push_int(5).ret();
  v.function("b").engine(1).ret();
  EXPECT_EQ(walk(v).computed, 1U);
  EXPECT_TRUE(walk_script(Script::parse(Sb2Writer().section(0, "x").function("x").build()).value()).calls.empty());
}

TEST(AuditWiki, Keys) {
  const std::string long_text(150, 'x');
  // Keys come from the first cell and the text from the last, stripped of markup and cut to 140
  // characters plus an ellipsis. The range 100–122 stands for 23 keys; the rows with 100-200 and
  // 0x10 add none.
  const WikiTable t = wiki_table_of(
      "| `12` and `14` | **Attente** `a` |\r\n"
      "| 100–122 | luminosité |\n"
      "| 100-200 | trop |\n"
      "| 0x10 | hex |\n"
      "not a row\n"
      "| 5 | a|b | " +
      long_text + " |\n");
  EXPECT_EQ(t.at(12), "Attente a");
  EXPECT_EQ(t.at(14), "Attente a");
  EXPECT_FALSE(t.contains(13));
  std::size_t range = 0;
  for (std::int32_t n = 100; n <= 122; ++n) range += t.contains(n) ? 1U : 0U;
  EXPECT_EQ(range, 23U);
  EXPECT_FALSE(t.contains(123));
  EXPECT_FALSE(t.contains(150));
  EXPECT_FALSE(t.contains(16));
  EXPECT_EQ(t.at(5), std::string(140, 'x') + "…");
  EXPECT_TRUE(read_wiki_table(std::nullopt, "Engine-Functions.md").empty());
}

std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  // An unreadable file gives an empty string, so the callers' searches find nothing.
  s << in.rdbuf();
  return s.str();
}

// The cast matters: isalnum is undefined for a negative char, which a byte of accented text can
// be.
bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// The story module's record kinds as its header writes them: the decimal
// constants of its namespace `kind`.
std::map<std::string, std::int32_t> kind_constants() {
  const std::string h = read_text("src/runtime/scene/triggers.hpp");
  const std::size_t from = h.find("namespace kind {");
  // Cutting the text at the end of the namespace keeps constants declared further down out of the
  // map.
  const std::string body = h.substr(from, h.find("}  // namespace kind", from) - from);
  std::map<std::string, std::int32_t> out;
  const std::string lead = "inline constexpr std::int32_t ";
  for (std::size_t at = body.find(lead); at != std::string::npos; at = body.find(lead, at + 1)) {
    const std::size_t name = at + lead.size();
    const std::size_t eq = body.find(" = ", name);
    // stoi stops at the first character that is not a digit, so `X = 12;` gives X the value 12.
    out[body.substr(name, eq - name)] = std::stoi(body.substr(eq + 3));
  }
  return out;
}

TEST(AuditInventory, KindsAskedAreTheKindsTheFieldNames) {
  // Every place of the field's code that names a record kind through `kind`
  // (the longest run of letters, digits and underscores after it, resolved
  // through the story module's constants) asks for that kind; the audit
  // counts exactly those as asked.
  const auto constants = kind_constants();
  // Guards the text search itself: a change in how the header is laid out shows up here. Adding a
  // kind means raising this count.
  ASSERT_EQ(constants.size(), 15U);
  ASSERT_EQ(constants.at("MAP_LOADED"), kind::MAP_LOADED);
  std::set<std::int32_t> named;
  for (const auto& entry : std::filesystem::recursive_directory_iterator("src/runtime/field")) {
    if (!entry.is_regular_file()) continue;
    const std::string s = read_text(entry.path());
    for (std::size_t at = s.find("kind::"); at != std::string::npos; at = s.find("kind::", at + 1)) {
      std::size_t end = at + 6;
      while (end < s.size() && name_char(s[end])) ++end;
      // Taking the whole name keeps a constant from matching as the beginning of a longer one. The
      // search is on plain text, so a kind named in a comment counts too.
      if (const auto it = constants.find(s.substr(at + 6, end - at - 6)); it != constants.end())
        named.insert(it->second);
    }
  }
  const std::set<std::int32_t> asked(KINDS_ASKED.begin(), KINDS_ASKED.end());
  // A set drops duplicates, so equal sizes mean that KINDS_ASKED lists no kind twice.
  EXPECT_EQ(asked.size(), KINDS_ASKED.size());
  EXPECT_EQ(asked, named) << "the kinds the audit counts as asked and those the field names";
}

TEST(AuditInventory, UnlistedCodesDoNothing) {
  std::set<std::int32_t> conditions;
  for (const ConditionCode& c : condition_codes()) conditions.insert(c.code);
  Progress p;
  const Context ctx;
  for (std::int32_t code = 0; code < 1000; ++code) {
    // Codes 100 to 499 are actions, tested below; the rest are conditions. An unlisted condition
    // must hold, so that it never blocks a record.
    if (code >= 100 && code <= 499) continue;
    if (!conditions.contains(code)) {
      EXPECT_TRUE(holds(Op{code, 3, {}}, ctx, p)) << code;
    }
  }
  const std::set<std::int32_t> actions(action_codes().begin(), action_codes().end());
  for (std::int32_t code = 100; code <= 499; ++code) {
    if (actions.contains(code)) continue;
    // A new Progress for each code, so a change made by one cannot be blamed on the next.
    Progress q;
    EXPECT_TRUE(Triggers::run({1, 0, 0, 0, {Op{code, 3, {}}}}, q).empty()) << code;
    EXPECT_EQ(q, Progress{}) << code;
  }
}

class SampleAudit : public ::testing::Test {
 protected:
  // One folder for the whole suite, made before its first test and deleted after its last.
  static void SetUpTestSuite() { dir_ = new test::TempDir; }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static Assets assets() { return test::open_sample(*dir_ / "mods").value(); }
  static test::TempDir* dir_;
};

test::TempDir* SampleAudit::dir_ = nullptr;

TEST_F(SampleAudit, WritesTheInventory) {
  const auto out = *dir_ / "audit" / "audit.md";
  testing::internal::CaptureStdout();
  ASSERT_TRUE(write_audit(assets(), std::nullopt, out));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "4 scènes, 3 complètes ; fonctions : 23 employées, 1 absentes (2 appels sur 41) ; conditions inconnues : 1 "
            "; actions ignorées : 1\ninventaire écrit dans " +
                out.string() + "\n");
  const std::string doc = read_text(out);
  EXPECT_NE(doc.find("22 traitées dont 1 par une réponse fixe et 1 sans objet"), std::string::npos);
  // 2 of 41 calls is 4.9 %, rounded to 5.
  EXPECT_NE(doc.find("soit 2 appels (5 %)"), std::string::npos);
  EXPECT_NE(doc.find("| 1 | 2 | 1 | 1 (2) |"), std::string::npos);
  EXPECT_NE(doc.find("| 1 | **non** | 2 | 1 | 1 | 10 |  |"), std::string::npos);
  EXPECT_NE(doc.find("ne demande pas** : aucun."), std::string::npos);
  EXPECT_NE(doc.find("`m.stb`"), std::string::npos);
  // The whole document must match the stored sample, so a change of wording or layout needs that
  // file updated as well; the searches above show which part moved.
  EXPECT_EQ(doc, read_text("tests/runtime/scene/audit_sample.md"));
}

TEST_F(SampleAudit, AnUnwritableTargetFailsSilently) {
  const auto blocker = *dir_ / "blocker";
  // A regular file stands where the target's folder would be, so nothing can be created below it.
  // The stream is a temporary and closes at the end of the line.
  std::ofstream(blocker) << "x";
  testing::internal::CaptureStdout();
  EXPECT_FALSE(write_audit(assets(), std::nullopt, blocker / "audit.md"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(SampleAudit, SceneTenPlaysAndItsEndIsFound) {
  const Assets a = assets();
  const auto info = event::lookup(a, 10);
  ASSERT_TRUE(info);
  auto started = Event::start(a, *info, {});
  ASSERT_TRUE(started) << started.error().message();
  Event& e = *started;
  // `world` keeps a pointer to this object, so it has to outlive the updates.
  Progress progress = Progress::make({2, 0, 0, false});
  World world;
  world.progress = &progress;
  formats::sb2::Variables game;
  ASSERT_TRUE(e.update(world, game, false, false));
  ASSERT_TRUE(e.stage.message);
  EXPECT_EQ(e.stage.message->pages, std::vector<std::string>{"Welcome."});
  ASSERT_TRUE(e.update(world, game, true, false));
  ASSERT_TRUE(e.update(world, game, true, false));
  EXPECT_TRUE(e.done);
  EXPECT_EQ(e.stage.outcome.chain, 11);
  EXPECT_EQ(e.stage.actors.at(10).body.kind, BodyKind::Hero);

  const Triggers t = Triggers::load(a, "M01");
  ASSERT_EQ(t.records.size(), 9U);
  Context ctx;
  ctx.map = 2;
  ctx.event = 10;
  // find returns a pointer into t.records; comparing addresses proves which record was chosen, not
  // merely one with equal contents.
  EXPECT_EQ(t.find(kind::EVENT_END, ctx, progress), &t.records[1]);
}

}  // namespace
}  // namespace lumo::scene
