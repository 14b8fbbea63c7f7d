/*
 * Builds the title table from two asset tables, runs title scripts against a host that answers
 * their numbered queries, and turns the awarded numbers into earned titles and news lines. Judging
 * and awarding are separate steps: `judge_titles` only reads the honours and returns a list, and
 * nothing counts as earned until that list goes through `award_titles`. `judge_end_title` does
 * both steps itself, so its caller gets news lines and not numbers. During a script run new awards
 * live in the host alone, which is why its queries look at both the honours and its own list.
 */
#include "runtime/party/menu/titles.hpp"

#include <algorithm>
#include <limits>
#include <variant>

#include <fmt/format.h>

#include "formats/cfgbin.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/battle/data/grammar.hpp"
#include "runtime/battle/data/noun.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::party {
namespace {

namespace cfg = formats::cfgbin;
namespace sb2 = formats::sb2;

constexpr std::string_view NAMES = "data/bin/ttlname.gp2/ttlname_<LG>.bin";
constexpr std::string_view DATA = "data/bin/ttldata.gp2/ttldata_<LG>.bin";
// News lines of the news table: one title, the first titles ever, the end title first.
constexpr std::uint32_t NEWS_TITLE = 100;
constexpr std::uint32_t NEWS_FIRST = 1000;
constexpr std::uint32_t NEWS_FIRST_END = 1001;
// A title script runs at most this many times, each with this budget.
constexpr int SCRIPT_RUNS = 64;
constexpr std::uint64_t SCRIPT_BUDGET = 1'000'000;
constexpr std::int32_t SCRIPT_SECTION = 100;
constexpr std::uint32_t REVOCATIONS_FOR_TITLE = 10;

std::optional<formats::CfgBin> table(const Assets& assets, std::string_view path) {
  auto bytes = assets.read(path);
  if (!bytes) return std::nullopt;
  auto parsed = formats::CfgBin::parse(*bytes);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// The key that joins the two tables. A missing or non-integer first value gives 0, and larger
// integers keep their low 16 bits, so 65537 reads as 1.
std::uint16_t number_of(const formats::Entry& e) {
  if (e.values.empty()) return 0;
  const auto* n = std::get_if<cfg::Int>(&e.values[0]);
  return n ? static_cast<std::uint16_t>(n->value) : 0;
}

// An index past the end, a value of another type or a string without bytes gives an empty text;
// for a name, that means the title does not exist for that sex.
std::string display(const formats::Entry& e, std::size_t i, bool cleaned) {
  if (i >= e.values.size()) return {};
  const auto* s = std::get_if<cfg::Str>(&e.values[i]);
  if (s == nullptr || !s->bytes) return {};
  std::string shown = battle::data::game_text(*s->bytes);
  return cleaned ? text::clean(shown) : shown;
}

bool nonzero_int(const formats::Entry& e, std::size_t i) {
  if (i >= e.values.size()) return false;
  const auto* n = std::get_if<cfg::Int>(&e.values[i]);
  return n != nullptr && n->value != 0;
}

std::string text_of(const std::map<std::uint32_t, std::string>& texts, std::uint32_t n) {
  const auto it = texts.find(n);
  return it == texts.end() ? std::string{} : it->second;
}

// Rounds down: 447 of 448 gives 44700 / 448 = 99. The product wraps once `n` reaches 42,949,673.
// `whole` must not be 0; both callers pass constants.
std::uint32_t percent_of(std::uint32_t n, std::uint32_t whole) {
  // Taken on 32 bits, as the cartridge's own arithmetic does.
  return static_cast<std::uint32_t>(n * 100U) / whole;
}

}  // namespace

TitleTable load_titles(const Assets& assets) {
  TitleTable out;
  // The names must be read first, because the second pass only changes titles that are already in
  // the map.
  if (const auto names = table(assets, NAMES)) {
    for (const formats::Entry& e : names->entries) {
      if (e.id != 103) continue;
      // An assignment, so when a number occurs twice the later entry wins.
      out[number_of(e)] = Title{display(e, 1, true), display(e, 2, true), {}};
    }
  }
  if (const auto data = table(assets, DATA)) {
    for (const formats::Entry& e : data->entries) {
      if (e.id != 103) continue;
      const auto it = out.find(number_of(e));
      if (it == out.end()) continue;
      // Values 1 and 2 are switches for the male and female name: zero, absent or non-integer
      // removes the name. If the whole data table is missing, this pass does not run and both
      // names stay.
      if (!nonzero_int(e, 1)) it->second.male.clear();
      if (!nonzero_int(e, 2)) it->second.female.clear();
      it->second.description = display(e, 5, false);
    }
  }
  return out;
}

std::vector<std::pair<std::uint16_t, std::string>> wearable_titles(const Accolades& a,
                                                                   const std::optional<TitleTable>& titles,
                                                                   bool female) {
  std::vector<std::pair<std::uint16_t, std::string>> out;
  if (!titles) return out;
  for (const std::uint16_t n : a.earned) {
    const auto it = titles->find(n);
    if (it != titles->end() && !it->second.name(female).empty()) out.emplace_back(n, it->second.name(female));
  }
  return out;
}

std::array<std::int32_t, 6> item_bonuses(std::uint64_t field) {
  // Bits 30 and 31 are skipped: the third field ends at bit 29 and the fourth starts at 32. Bits
  // 62 and 63 are not read either.
  constexpr std::array<unsigned, 6> SHIFTS{0, 10, 20, 32, 42, 52};
  std::array<std::int32_t, 6> out{};
  for (std::size_t i = 0; i < SHIFTS.size(); ++i) {
    const auto raw = static_cast<std::int32_t>((field >> SHIFTS[i]) & 0x3FFU);
    // Sign-extends ten bits by hand: 0x1FF stays 511, 0x200 becomes 512 - 1024 = -512, and 0x3FF
    // becomes -1.
    out[i] = raw >= 0x200 ? raw - 0x400 : raw;
  }
  return out;
}

// Includes titles awarded earlier in the same run, so a script sees its own awards although the
// honours have not changed yet.
bool TitleHost::held(std::uint16_t title) const {
  return accolades_.earned.contains(title) || std::find(awarded_.begin(), awarded_.end(), title) != awarded_.end();
}

// Arguments are read by position into `a`, and those that are references are also collected in
// `places`. A result goes back to the script only by writing through a reference, usually the last
// one; a call without one gets no answer.
void TitleHost::invoke(const sb2::Script& /*script*/, std::int32_t function, std::span<const sb2::Value> args,
                       sb2::Vars& vars) {
  std::vector<std::int32_t> a;
  std::vector<sb2::Value> places;
  a.reserve(args.size());
  for (const sb2::Value& v : args) {
    // References are read as well, so that an index into `a` is the same as the index into `args`.
    a.push_back(vars.get(v).to_int());
    if (v.is_ref()) places.push_back(v);
  }
  const auto arg = [&](std::size_t i) { return i < a.size() ? a[i] : 0; };
  // Clamps rather than wraps: a count of 3,000,000,000 reaches the script as 2,147,483,647 and not
  // as a negative number.
  const auto answer = [&](std::int64_t value) {
    if (places.empty()) return;
    vars.set(places.back(),
             sb2::Value::Int(static_cast<std::int32_t>(std::clamp<std::int64_t>(
                 value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()))));
  };
  // Only widens the value, so that it is still positive when `answer` applies the actual clamp.
  const auto clamp_u = [](std::uint32_t v) { return static_cast<std::int64_t>(v); };
  const Records& r = accolades_.records;
  const std::optional<FirstClear>& fc = accolades_.first_clear;
  switch (function) {
    case 0:
    case 50: {
      const auto t = static_cast<std::uint16_t>(static_cast<std::uint32_t>(arg(0)) & 0xFFFFU);
      // Each title enters the list once, in the order of its first award, and not at all if it was
      // earned before the run.
      if (!held(t)) awarded_.push_back(t);
      return;
    }
    case 1: answer(held(static_cast<std::uint16_t>(static_cast<std::uint32_t>(arg(0)) & 0xFFFFU)) ? 1 : 0); return;
    case 101:
      // Vocation goes to the first reference and level to the second; with fewer than two, neither
      // is written.
      if (places.size() >= 2) {
        vars.set(places[0], sb2::Value::Int(static_cast<std::int32_t>(facts_.vocation)));
        vars.set(places[1], sb2::Value::Int(static_cast<std::int32_t>(facts_.level)));
      }
      return;
    case 102: answer(facts_.female ? 1 : 0); return;
    case 103: {
      std::vector<std::int32_t> values;
      for (std::size_t i = 1; i < args.size(); ++i)
        if (!args[i].is_ref()) values.push_back(a[i]);
      bool all = true;
      // The plain values after the first argument are taken in pairs, and the second of each pair
      // is the item looked for. Values 1, 500, 2, 600 ask whether both 500 and 600 are worn. A
      // leftover single value is ignored, and with no pair at all the answer is 1.
      for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
        const auto item = static_cast<std::uint32_t>(values[i + 1]);
        all = all && std::find(facts_.worn.begin(), facts_.worn.end(), item) != facts_.worn.end();
      }
      answer(all ? 1 : 0);
      return;
    }
    case 105: {
      const auto& s = facts_.stats;
      if (a.size() < 2) {
        answer(s[4]);
        return;
      }
      // The selector does not follow the array order. Selector 1, negative values (huge once
      // unsigned) and those above 5 end in the default, which answers the first stat.
      switch (static_cast<std::uint32_t>(a[1])) {
        case 0: answer(s[4]); break;
        case 2: answer(s[1]); break;
        case 3: answer(s[2]); break;
        case 4: answer(s[3]); break;
        case 5: answer(s[5]); break;
        default: answer(s[0]); break;
      }
      return;
    }
    case 106: {
      const auto tree = a.size() < 2 ? 0U : static_cast<std::uint32_t>(a[1]);
      // The bound check also covers negative arguments, which turn into large unsigned numbers;
      // anything from 27 up answers 0.
      answer(tree < facts_.trees.size() ? facts_.trees[tree] : 0);
      return;
    }
    case 109: answer(clamp_u(facts_.canvassed)); return;
    case 110: answer(clamp_u(r.grottos)); return;
    case 111: answer(std::min<std::uint32_t>(facts_.quests, 250)); return;
    case 112:
      // The two sizes can be added without counting a title twice, because an award is refused
      // when the title is already held.
      answer(static_cast<std::int64_t>(std::min<std::size_t>(accolades_.earned.size() + awarded_.size(), 500)));
      return;
    case 113: answer(percent_of(facts_.recipes, 448)); return;
    case 114: answer(percent_of(static_cast<std::uint32_t>(facts_.monsters.size()), 307)); return;
    case 115: answer(std::min<std::uint32_t>(facts_.items_pct, 100)); return;
    case 116: answer(std::min<std::uint32_t>(facts_.wardrobe_pct, 100)); return;
    case 117: answer(clamp_u(facts_.banked)); return;
    case 119: answer(facts_.attitudes < 17 ? 16 : facts_.attitudes); return;
    case 121: answer(std::min<std::uint32_t>(r.herbs, 100)); return;
    case 123: answer(clamp_u(facts_.hours)); return;
    case 130: answer(clamp_u(r.victories)); return;
    case 134: answer(clamp_u(r.wipeouts)); return;
    case 135: answer(clamp_u(facts_.alchemies)); return;
    case 201:
    case 202: {
      const std::array<std::uint32_t, 2> v =
          function == 201 && fc ? std::array<std::uint32_t, 2>{fc->hours, fc->minutes} : std::array<std::uint32_t, 2>{};
      // Fills as many references as were passed, two at most: hours first, then minutes. Without a
      // first clear, they receive 0.
      for (std::size_t i = 0; i < places.size() && i < 2; ++i)
        vars.set(places[i], sb2::Value::Int(static_cast<std::int32_t>(v[i])));
      return;
    }
    case 251: answer(facts_.monsters.contains(static_cast<std::uint32_t>(arg(0))) ? 1 : 0); return;
    case 252: answer(clamp_u(r.grotto_level)); return;
    case 253: answer(clamp_u(r.legend_level)); return;
    default: break;
  }
  // Figures frozen at the first clear. All answer 0 while there has been none, and 212, which has
  // no case, answers 0 either way.
  if (function >= 203 && function <= 215) {
    std::uint32_t v = 0;
    if (fc) {
      switch (function) {
        case 203: v = fc->victories; break;
        case 204: v = fc->monsters_pct; break;
        case 205: v = fc->almanac_pct; break;
        case 206: v = fc->alchemies; break;
        case 207: v = fc->items_pct; break;
        case 208: v = fc->wardrobe_pct; break;
        case 209: v = fc->titles; break;
        case 210: v = fc->quests; break;
        case 211: v = fc->grottos; break;
        case 213: v = fc->wipeouts; break;
        case 214: v = fc->hero_max_hp; break;
        case 215: v = fc->gold; break;
        default: break;
      }
    }
    answer(clamp_u(v));
    return;
  }
  // An unlisted function still writes 0, so the script's variable does not keep an earlier value.
  answer(0);
}

std::vector<std::uint16_t> run_title_script(const Assets& assets, std::string_view name, const TitleFacts& facts,
                                            const Accolades& accolades) {
  auto bytes = assets.read(fmt::format("data/scenario/{}.stb", name));
  if (!bytes) return {};
  auto script = sb2::Script::parse(std::move(*bytes));
  if (!script) return {};
  const auto header = script->section(SCRIPT_SECTION);
  if (!header) return {};
  auto thread = sb2::Thread::create(*script, *header);
  if (!thread) return {};
  // The host stores references, so `facts` and `accolades` must stay alive for as long as it is
  // used.
  TitleHost host(facts, accolades);
  sb2::Variables scene;
  sb2::Variables game;
  // Thread, host and both variable sets live outside the loop, so each pass goes on from the state
  // the previous one left.
  for (int run = 0; run < SCRIPT_RUNS; ++run) {
    const auto step = thread->run(*script, host, scene, game, SCRIPT_BUDGET);
    // A failed step ends the loop just as a finished script does, and titles awarded up to then
    // are still returned.
    if (!step || *step == sb2::Step::Done) break;
  }
  return host.awarded();
}

std::optional<std::uint16_t> revocation_title(std::uint32_t vocation) {
  // Vocations 1 to 9 map straight to 101 to 109. The last three are out of sequence: 10 gives 111,
  // 11 gives 112 and 12 gives 110, so one formula cannot cover them all.
  if (vocation >= 1 && vocation <= 9) return static_cast<std::uint16_t>(100 + vocation);
  if (vocation == 10) return 111;
  if (vocation == 11) return 112;
  if (vocation == 12) return 110;
  return std::nullopt;
}

std::vector<std::uint16_t> judge_titles(const Assets& assets, std::string_view kind, const TitleFacts& facts,
                                        const Accolades& accolades,
                                        const std::map<std::uint32_t, std::uint8_t>& hero_revocations) {
  std::vector<std::uint16_t> list = run_title_script(assets, kind, facts, accolades);
  if (kind != "title_gyalel") return list;
  for (const auto& [vocation, count] : hero_revocations) {
    const auto t = revocation_title(vocation);
    if (!t || count < REVOCATIONS_FOR_TITLE || accolades.earned.contains(*t)) continue;
    // The script may have awarded the same title itself, and the list must not name it twice.
    // Additions follow ascending vocation, not title number: vocations 10 and 12 append 111, then
    // 110.
    if (std::find(list.begin(), list.end(), *t) == list.end()) list.push_back(*t);
  }
  return list;
}

std::vector<std::string> award_titles(Accolades& a, const TitleTable& titles, const NewsWording& wording,
                                      std::span<const std::uint16_t> list) {
  std::vector<std::string> news;
  if (list.empty()) return news;
  // Must be read before the loop, whose inserts would make the set non-empty.
  const bool first = a.earned.empty();
  const battle::Noun hero = battle::Noun::proper(wording.hero, !wording.female);
  for (const std::uint16_t t : list) {
    // A title earned already gives no second line.
    if (!a.earned.insert(t).second) continue;
    const auto it = titles.find(t);
    // A title without a name for this sex, or missing from the table, remains earned; it merely
    // gives no news line.
    if (it == titles.end() || it->second.name(wording.female).empty()) continue;
    battle::grammar::Context c;
    c.actor = &hero;
    c.hero = &hero;
    c.strings = {"", "", it->second.name(wording.female)};
    news.push_back(battle::grammar::render(text_of(wording.texts, NEWS_TITLE), c));
  }
  if (first) news.push_back(text_of(wording.texts, NEWS_FIRST));
  return news;
}

std::vector<std::string> judge_end_title(const Assets& assets, Accolades& a, const TitleTable& titles,
                                         const NewsWording& wording, const TitleFacts& facts, bool end_flag,
                                         bool forbidden_flag) {
  // Once an end title is set, later calls stop here. When the script awards nothing, no state
  // changes, so a later call can judge again.
  if (a.end_title || forbidden_flag || !end_flag) return {};
  const std::vector<std::uint16_t> awarded = run_title_script(assets, "title_clr", facts, a);
  if (awarded.empty()) return {};
  // Taken before `award_titles` fills the set, since the choice of closing line below depends on
  // it.
  const bool first = a.earned.empty();
  a.end_title = awarded.front();
  // Only the first award is passed on; further titles from the end script are dropped.
  std::vector<std::string> news = award_titles(a, titles, wording, std::span(awarded).first(1));
  if (first) {
    // With nothing earned before, `award_titles` has closed its news with the ordinary
    // first-titles line. That line is swapped for the end version, and the title's own line, if
    // there is one, stays in front.
    if (!news.empty()) news.pop_back();
    news.push_back(text_of(wording.texts, NEWS_FIRST_END));
  }
  return news;
}

std::string title_description(const Title& t) {
  std::string out = t.description;
  constexpr std::string_view FROM = "<ADDRESSEE>";
  constexpr std::string_view TO = "<HERO>";
  // The search resumes just behind the inserted text, so a replacement is never scanned again and
  // the loop ends.
  for (std::size_t at = out.find(FROM); at != std::string::npos; at = out.find(FROM, at + TO.size()))
    out.replace(at, FROM.size(), TO);
  return out;
}

}  // namespace lumo::party
