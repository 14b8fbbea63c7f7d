/*
 * Runs the scripts of the followed quests over the log of defeats and gathers what they change.
 * The book first loads scripts and messages; at victory, victory_quests hands it to
 * run_quest_scripts, which gives each quest with a script its own QuestHost. The script calls the
 * host by function number: filters shape a working list of defeats, and other numbers count it,
 * store values back into script variables or add news. The quests run in turn on one shared copy
 * of the entries and one news record, so a later script sees what an earlier one left.
 */
#include "runtime/battle/state/quests.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/checked.hpp"
#include "formats/cfgbin.hpp"
#include "runtime/battle/data/data.hpp"

namespace lumo::battle {

namespace sb2 = formats::sb2;
using sb2::Value;

namespace {

// Highest value that counting may reach: add_count ignores an addition that would pass it, so a
// counter at 65530 stays there when 5 more are due.
constexpr std::uint16_t COUNTER_MAX = 0xFFFE;
constexpr std::uint16_t MESSAGE_ENTRY = 103;

// The convention of the engine functions: a missing argument, a string or a reference reads 0.
std::int32_t int_of(std::span<const Value> a, std::size_t k) {
  if (k >= a.size()) return 0;
  return a[k].is_int() || a[k].is_float() ? a[k].to_int() : 0;
}

// Unsigned reading: none for a negative integer (which names nothing), floats
// truncated and saturated (negative ones 0, NaN 0).
std::optional<std::uint32_t> uint_of(std::span<const Value> a, std::size_t k) {
  if (k >= a.size()) return 0U;
  if (a[k].is_int()) {
    const std::int32_t v = a[k].int_value();
    if (v < 0) return std::nullopt;
    return static_cast<std::uint32_t>(v);
  }
  if (a[k].is_float()) return core::saturating_cast<std::uint32_t>(a[k].float_value());
  return 0U;
}

float float_of(std::span<const Value> a, std::size_t k) {
  if (k >= a.size()) return 0.0F;
  if (a[k].is_float()) return a[k].float_value();
  if (a[k].is_int()) return static_cast<float>(a[k].int_value());
  return 0.0F;
}

// Needs the unresolved arguments, because resolving replaces a reference by its value and leaves
// nowhere to write. An argument that is absent or no reference is passed over.
void store(std::span<const Value> raw, std::size_t k, sb2::Vars& vars, std::int32_t value) {
  if (k < raw.size() && raw[k].is_ref()) vars.set(raw[k], Value::Int(value));
}

// Reads three bits as a two's complement number from -4 to 3: 6 gives -2 and 3 stays 3.
std::int32_t signed3(std::uint32_t word, unsigned lo) {
  const std::uint32_t v = (word >> lo) & 7U;
  return v >= 4 ? static_cast<std::int32_t>(v) - 8 : static_cast<std::int32_t>(v);
}

bool bit(std::uint32_t word, unsigned n) { return ((word >> n) & 1U) != 0; }

bool is_foe_killer(std::uint16_t killer) { return killer >= 7 && killer <= 18; }

std::int32_t saturate_i32(std::uint64_t v) {
  return v > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
             ? std::numeric_limits<std::int32_t>::max()
             : static_cast<std::int32_t>(v);
}

}  // namespace

// The state must not start at 0, since shifts and xors of 0 give 0 and the draws would never leave
// it. The result lies below bound, and a bound of 0 counts as 1 to avoid a division by zero.
std::uint32_t XorShiftDraw::operator()(std::uint32_t bound) {
  std::uint64_t s = state_;
  s ^= s << 13;
  s ^= s >> 7;
  s ^= s << 17;
  state_ = s;
  return static_cast<std::uint32_t>(s % std::max<std::uint64_t>(bound, 1));
}

// Tracked and not yet met: both bits are masked, and just the tracked one may be set.
bool is_followed(const QuestEntry& entry) { return (entry.bits & (QUEST_MET | QUEST_TRACKED)) == QUEST_TRACKED; }

bool has_followed(const QuestBook& book) { return std::any_of(book.entries.begin(), book.entries.end(), is_followed); }

std::int32_t quest_file(std::int32_t quest) { return quest / QUESTS_PER_FILE + 1; }

// Numbers from 1024 up are moved by 1786, so 1023 stays 1023 and 1024 becomes 2810. The sum is
// made in 64 bits, and one too large for the result gives none.
std::optional<std::int32_t> global_flag(std::int32_t flag) {
  if (flag < 1024) return flag;
  const std::int64_t n = std::int64_t{flag} + 1786;
  if (n > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(n);
}

// May be called again: scripts already held and a filled message table are kept. A file that
// cannot be read or parsed is skipped without an error, and its quests are later passed over by
// run_quest_scripts.
void QuestBook::load_scripts(const Assets& assets) {
  for (const QuestEntry& e : entries) {
    if (!is_followed(e)) continue;
    const std::int32_t n = quest_file(e.quest);
    // Several quests share one file, so it is read once for all of them.
    if (scripts.contains(n)) continue;
    auto bytes = assets.read(fmt::format("data/scenario/quest_btl_{}.stb", n));
    if (!bytes) continue;
    auto script = sb2::Script::parse(std::move(*bytes));
    if (!script) continue;
    scripts[n] = std::make_shared<const sb2::Script>(std::move(*script));
  }
  if (!messages.empty()) return;
  auto bytes = assets.read("data/scenario/btl_qmes.gp2/btl_qmes_<LG>.bin");
  if (!bytes) return;
  auto table = formats::CfgBin::parse(*bytes);
  if (!table) return;
  for (const formats::Entry& entry : table->entries) {
    // The key and the text are values 1 and 2, so an entry needs at least three values before they
    // may be touched.
    if (entry.id != MESSAGE_ENTRY || entry.values.size() <= 2) continue;
    const auto* key = std::get_if<formats::cfgbin::Int>(&entry.values[1]);
    const auto* text = std::get_if<formats::cfgbin::Str>(&entry.values[2]);
    if (key == nullptr || text == nullptr || !text->bytes) continue;
    messages.insert_or_assign(static_cast<std::int32_t>(key->value), data::game_text(*text->bytes));
  }
}

// Tests m as a set of wanted conditions, where one match is enough. Bits 0 to 9 stand for codes in
// a four-bit field of w3 that counts only while bit 19 of w0 is set; bits 10 to 16 stand for codes
// in another byte of w3, read without such a flag. The tables give the code for each bit: bit 3 of
// m matches code 4.
bool state_test(const StatusSummary& s, std::uint32_t m) {
  if (bit(s.w0, 19)) {
    static constexpr std::array<std::uint32_t, 10> wanted{2, 3, 5, 4, 7, 6, 8, 10, 9, 1};
    const std::uint32_t a = (s.w3 >> 2) & 0xFU;
    for (unsigned i = 0; i < wanted.size(); ++i)
      if (bit(m, i) && a == wanted[i]) return true;
  }
  static constexpr std::array<std::uint32_t, 7> causes{1, 2, 4, 5, 6, 7, 8};
  const std::uint32_t c = (s.w3 >> 16) & 0xFFU;
  for (unsigned i = 0; i < causes.size(); ++i)
    if (bit(m, 10 + i) && c == causes[i]) return true;
  return false;
}

// Tests m as a set of wanted effects, where one match is enough. An effect counts only while its
// flag in w0 or w1 is set, so a value left in w2 or w3 without its flag matches nothing. For the
// field at bit 12 of w2, a value of 1 with bit 14 of w0 set matches bit 16 of m: the first mask
// bit is 15, and 1 is the second step.
bool buff_test(const StatusSummary& s, std::uint32_t m) {
  const auto test = [&](unsigned mask_bit, bool cond) { return bit(m, mask_bit) && cond; };
  const std::uint32_t low2 = s.w3 & 3U;
  if (test(0, bit(s.w0, 1) && low2 == 1) || test(1, bit(s.w0, 1) && low2 == 2)) return true;
  // Four-way steps 2, 1, -1, -2 and two-way steps 2, 1 of the signed 3-bit fields.
  struct Field {
    unsigned first_mask;
    unsigned w0_bit;
    unsigned lo;
    int steps;
  };
  static constexpr std::array<Field, 7> fields{{{2, 10, 0, 4},
                                                {6, 11, 3, 4},
                                                {10, 12, 6, 4},
                                                {15, 14, 12, 2},
                                                {17, 15, 15, 2},
                                                {19, 16, 18, 4},
                                                {23, 17, 21, 2}}};
  // The order is tied to the mask bits. A two-way field stops after the first two steps, so its
  // negative values match nothing.
  static constexpr std::array<std::int32_t, 4> step_values{2, 1, -1, -2};
  for (const Field& f : fields) {
    if (!bit(s.w0, f.w0_bit)) continue;
    const std::int32_t v = signed3(s.w2, f.lo);
    for (int k = 0; k < f.steps; ++k)
      if (test(f.first_mask + static_cast<unsigned>(k), v == step_values[static_cast<std::size_t>(k)])) return true;
  }
  if (test(14, bit(s.w0, 13) && ((s.w2 >> 9) & 7U) == 1)) return true;
  if (test(25, bit(s.w1, 0) && ((s.w2 >> 24) & 7U) == 2)) return true;
  if (test(26, bit(s.w0, 25) && ((s.w2 >> 27) & 7U) == 2)) return true;
  const std::uint32_t b3 = s.w3 >> 24;
  for (unsigned k = 0; k < 3; ++k)
    if (test(27 + k, bit(s.w0, 23) && b3 == k + 1)) return true;
  return false;
}

// Takes the music tags out of a text and returns their numbers apart, each raised by 49.
// "A<ME_+3>B" gives "AB" and 52.
std::pair<std::string, std::vector<std::uint32_t>> quest_message(std::string_view text) {
  std::string out;
  std::vector<std::uint32_t> music;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t tag = text.find("<ME_", i);
    if (tag == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, tag - i));
    const std::size_t close = text.find('>', tag);
    // A tag that is never closed runs to the end of the text, and everything after its start is
    // dropped.
    const std::size_t end = close == std::string_view::npos ? text.size() : close;
    std::string_view content = text.substr(tag + 4, end - tag - 4);
    if (!content.empty() && content[0] == '+') content.remove_prefix(1);
    std::uint64_t n = 0;
    const auto [ptr, ec] = std::from_chars(content.data(), content.data() + content.size(), n);
    // The number must fill the whole tag, and the limit keeps n + 49 within 32 bits. A tag that
    // fails the test gives no music but is still cut from the text.
    if (!content.empty() && ec == std::errc() && ptr == content.data() + content.size() &&
        n <= std::numeric_limits<std::uint32_t>::max() - 49U)
      music.push_back(static_cast<std::uint32_t>(n + 49));
    i = close == std::string_view::npos ? text.size() : close + 1;
  }
  return {std::move(out), std::move(music)};
}

QuestHost::QuestHost(const QuestBook& book, std::span<const Defeat> log, const std::array<std::uint8_t, 10>& tallies,
                     std::uint16_t turns, std::vector<QuestEntry>& entries, QuestNews& news, const QuestDraw& random,
                     std::int32_t quest, std::FILE* report)
    : book_(book),
      log_(log),
      tallies_(tallies),
      turns_(turns),
      entries_(entries),
      news_(news),
      random_(random),
      quest_(quest),
      report_(report) {}

// Null for a quest not in the entries, which the callers must test, since a script may name any
// number.
QuestEntry* QuestHost::entry(std::int32_t quest) {
  for (QuestEntry& e : entries_)
    if (e.quest == quest) return &e;
  return nullptr;
}

// Adds the size of the working list, not one, to the counter.
void QuestHost::add_count(std::int32_t quest, std::size_t counter) {
  QuestEntry* e = entry(quest);
  if (e == nullptr) return;
  const std::uint64_t sum = std::uint64_t{e->counters[counter]} + list.size();
  if (sum <= COUNTER_MAX) e->counters[counter] = static_cast<std::uint16_t>(sum);
}

// Says whether a news list of this size may take one more. The refusal is reported once for each
// host, whatever the list, so a looping script cannot flood the report.
bool QuestHost::room(std::size_t size) {
  if (size < QUEST_NEWS_MAX) return true;
  if (!reported_ && report_ != nullptr) {
    const std::string line =
        fmt::format("combat : quête {} : plus de {} nouvelles d'un même genre, les suivantes sont ignorées\n", quest_,
                    QUEST_NEWS_MAX);
    std::fwrite(line.data(), 1, line.size(), report_);
  }
  reported_ = true;
  return false;
}

// The shared step of the filters. A mode other than 0 narrows the working list further, so that
// calls combine; mode 0 drops it and picks anew from the whole log.
template <typename Keep>
void QuestHost::narrow(std::int32_t mode, Keep keep) {
  if (mode != 0) {
    std::erase_if(list, [&](const Defeat& d) { return !keep(d); });
    return;
  }
  list.clear();
  for (const Defeat& d : log_)
    if (keep(d)) list.push_back(d);
}

void QuestHost::filter(std::int32_t number, std::int32_t mode, std::span<const Value> a) {
  // One argument serves in two readings: as a signed number for the equality tests and as a bit
  // mask for the others. A missing one reads 0, and such a mask matches nothing.
  const std::int32_t iv = int_of(a, 1);
  const auto v = static_cast<std::uint32_t>(iv);
  const auto any = [&](std::uint32_t word) { return (word & v) != 0; };
  switch (number) {
    case 1: return narrow(mode, [&](const Defeat& d) { return std::int32_t{d.species} == iv; });
    case 2: return narrow(mode, [&](const Defeat& d) { return any(d.victim_status.w0); });
    case 3: return narrow(mode, [&](const Defeat& d) { return any(d.victim_status.w1); });
    case 4: return narrow(mode, [&](const Defeat& d) { return buff_test(d.victim_status, v); });
    case 5: return narrow(mode, [&](const Defeat& d) { return state_test(d.victim_status, v); });
    case 6: return narrow(mode, [&](const Defeat& d) { return any(d.killer_status.w0); });
    case 7: return narrow(mode, [&](const Defeat& d) { return any(d.killer_status.w1); });
    case 8: return narrow(mode, [&](const Defeat& d) { return buff_test(d.killer_status, v); });
    case 9: return narrow(mode, [&](const Defeat& d) { return state_test(d.killer_status, v); });
    case 10: return narrow(mode, [&](const Defeat& d) { return any(d.blow_bits); });
    case 20: return narrow(mode, [&](const Defeat& d) { return std::int32_t{d.action} == iv; });
    case 24:
      return narrow(mode, [&](const Defeat& d) {
        return bit(d.killer_status.w1, 7) && static_cast<std::int32_t>((d.killer_status.w3 >> 9) & 7U) == iv;
      });
    case 25: {
      // The limit itself belongs to the upper side: with 0.5 and a third argument other than 0, a
      // ratio of 0.5 is kept; without it, the ratio is left out.
      const float f = float_of(a, 1);
      const bool at_least = int_of(a, 2) != 0;
      return narrow(mode, [&](const Defeat& d) { return at_least ? d.ratio >= f : d.ratio < f; });
    }
    case 26:
      return narrow(mode, [&](const Defeat& d) {
        return std::all_of(d.gear.begin(), d.gear.end(), [](std::uint16_t g) { return g == 0; }) &&
               !is_foe_killer(d.killer);
      });
    case 27:
      return narrow(mode,
                    [&](const Defeat& d) { return !is_foe_killer(d.killer) && std::int32_t{d.weapon_kind} == iv; });
    case 28: return narrow(mode, [&](const Defeat& d) { return d.blow_mark == 1; });
    case 30: return narrow(mode, [&](const Defeat& d) { return d.boss != 0 || d.reserved != 0; });
    case 32: return narrow(mode, [&](const Defeat& d) { return (d.blow_bits & 0x36) == 0; });
    default: return;
  }
}

// Takes pairs of place and value after the mode; a last place without a value is ignored. With a
// mode other than 0 a defeat must match every pair.
void QuestHost::gear_filter(std::int32_t mode, std::span<const Value> a) {
  for (std::size_t k = 1; k + 1 < a.size(); k += 2) {
    const std::optional<std::uint32_t> place = uint_of(a, k);
    const std::int32_t value = int_of(a, k + 1);
    if (mode != 0 && list.empty()) continue;
    // The gear is read by this index, so a place that is negative or above 7 must not reach it; it
    // matches nothing and empties the list.
    if (!place || *place > 7) {
      list.clear();
      continue;
    }
    // The stored number is compared as signed 16 bits, so 65535 matches a script's -1.
    narrow(mode, [&](const Defeat& d) { return std::int32_t{static_cast<std::int16_t>(d.gear[*place])} == value; });
  }
}

void QuestHost::multi_kill(std::int32_t mode, std::span<const Value> a) {
  const bool two = a.size() >= 3;  // the mode and two more
  const std::int32_t t = two ? int_of(a, 1) : 0;
  const std::int32_t least = two ? int_of(a, 2) : 0;
  const std::vector<Defeat> source = mode != 0 ? std::vector<Defeat>(log_.begin(), log_.end()) : list;
  std::vector<Defeat> out;
  for (std::uint32_t w = 0; w < turns_; ++w) {
    // Groups the defeats of one turn by one killer with the same action.
    for (std::uint16_t i = 0; i < 4; ++i) {
      std::vector<Defeat> group;
      for (const Defeat& d : source)
        if (d.turn == w && d.killer == i && std::int32_t{d.action} == t) group.push_back(d);
      // A group goes in whole or not at all, and the result holds at most 15. After 12 defeats a
      // group of 4 is left out, yet a later group of 3 still fits.
      if (static_cast<std::int64_t>(group.size()) >= least && out.size() + group.size() <= 15)
        out.insert(out.end(), group.begin(), group.end());
    }
  }
  list = std::move(out);
}

// Carries out one engine function called by the script. Values are read from the resolved
// arguments and results written through the raw ones.
void QuestHost::invoke(const sb2::Script&, std::int32_t function, std::span<const Value> raw, sb2::Vars& vars) {
  // Resolved arguments; no engine function reads more than a few, so the
  // common case stays off the heap (a looping script calls millions of times).
  std::array<Value, 6> small;
  std::vector<Value> large;
  std::span<Value> resolved(small.data(), raw.size());
  if (raw.size() > small.size()) {
    large.resize(raw.size());
    resolved = large;
  }
  for (std::size_t i = 0; i < raw.size(); ++i) resolved[i] = vars.get(raw[i]);
  const std::span<const Value> a(resolved);
  // The first argument is the mode for the filters, but elsewhere it is a quest, flag, item or
  // message number.
  const std::int32_t mode = int_of(a, 0);
  const auto grotto_out = [&](auto pick) {
    if (book_.grotto) store(raw, 0, vars, pick(*book_.grotto));
  };
  switch (function) {
    case 0: list.clear(); break;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 20:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 30:
    case 32: filter(function, mode, a); break;
    case 11: gear_filter(mode, a); break;
    case 12: {
      const std::int32_t bound = int_of(a, 1);
      const bool at_least = int_of(a, 2) != 0;
      narrow(mode, [&](const Defeat& d) { return at_least ? d.turn >= bound : d.turn < bound; });
      break;
    }
    case 13: add_count(mode, 3); break;
    case 14:
      if (const QuestEntry* e = entry(mode); e != nullptr && raw.size() >= 2) store(raw, 1, vars, e->counters[3]);
      break;
    case 15:
      // Leaves a mark only; run_quest_scripts turns it into QUEST_MET once the script of that
      // quest has run.
      if (QuestEntry* e = entry(mode)) e->bits |= QUEST_MET_HERE;
      break;
    case 16:
      // A negative k names no counter, as k above 2.
      if (const auto k = uint_of(a, 1); k && *k <= 2) add_count(mode, 3 + *k);
      break;
    case 17:
      if (const auto k = uint_of(a, 1); k && *k <= 2 && raw.size() >= 3)
        if (const QuestEntry* e = entry(mode)) store(raw, 2, vars, e->counters[3 + *k]);
      break;
    // Mode 0 counts the whole log, any other the working list.
    case 18: store(raw, 1, vars, static_cast<std::int32_t>(mode != 0 ? list.size() : log_.size())); break;
    case 19: {
      const std::int64_t m = mode;
      // The mode is the highest result: 5 draws from 0 to 5. A mode below 1 gives 0 but still
      // takes a draw. The 64-bit copy keeps the addition of 1 from overflowing.
      const auto bound = static_cast<std::uint32_t>(m < 1 ? 1 : m + 1);
      const std::uint32_t n = random_(bound);
      store(raw, 1, vars, static_cast<std::int32_t>(n));
      break;
    }
    case 21: store(raw, 1, vars, mode != 0 ? book_.map / 100 : book_.map); break;
    case 22:
      // Without a second argument the flag is set; an explicit 0 clears it.
      if (room(news_.flags.size())) news_.flags.emplace_back(mode, a.size() < 2 || int_of(a, 1) != 0);
      break;
    case 23: {
      std::int32_t value = 0;
      // Searched from the end, so the latest change wins. Changes made by quests that ran earlier
      // count too, and the book's flags answer only when the news has none for this number.
      const auto pushed =
          std::find_if(news_.flags.rbegin(), news_.flags.rend(), [&](const auto& f) { return f.first == mode; });
      if (pushed != news_.flags.rend())
        value = pushed->second ? 1 : 0;
      else if (const auto g = global_flag(mode))
        value = book_.flags.contains(*g) ? 1 : 0;
      store(raw, 1, vars, value);
      break;
    }
    case 29: store(raw, 0, vars, book_.grotto ? std::int32_t{book_.grotto->floor} : book_.map % 20); break;
    case 31: multi_kill(mode, a); break;
    case 33: message = mode; break;
    // A place outside 0 to 3 goes to the nearest end instead of past the array.
    case 34: values[static_cast<std::size_t>(std::clamp(mode, 0, 3))] = int_of(a, 1); break;
    case 35: grotto_out([](const QuestGrotto&) { return 1; }); break;
    case 36: grotto_out([](const QuestGrotto& g) { return std::int32_t{g.detail2}; }); break;
    case 37:
      // Sets the counter directly, held to the range of its 16 bits, so it may reach 65535, which
      // counting cannot.
      if (QuestEntry* e = entry(mode)) e->counters[3] = static_cast<std::uint16_t>(std::clamp(int_of(a, 1), 0, 65535));
      break;
    case 38:
    case 39: {
      const std::int32_t item = mode;
      const std::int32_t count = int_of(a, 1);
      const bool number = a.size() >= 2 && (a[1].is_int() || a[1].is_float());
      // The room test stands last, so a refused item or count causes no report of a full list.
      if (item >= 1 && count >= 1 && number && room(news_.items.size()))
        news_.items.emplace_back(static_cast<std::uint32_t>(item), static_cast<std::uint32_t>(count));
      break;
    }
    case 40: {
      std::uint64_t sum = 0;
      const auto item = static_cast<std::uint32_t>(mode);
      // Items promised in the news are not yet in the book's store, so both are added up. The sum
      // is held to the largest 32-bit signed number when stored.
      for (const auto& [id, count] : news_.items)
        if (id == item) sum += count;
      if (const auto owned = book_.owned.find(item); owned != book_.owned.end()) sum += owned->second;
      store(raw, 1, vars, saturate_i32(sum));
      break;
    }
    case 41:
      store(raw, 1, vars, mode >= 0 && mode <= 9 ? std::int32_t{tallies_[static_cast<std::size_t>(mode)]} : 0);
      break;
    case 42: store(raw, 0, vars, book_.grotto ? std::int32_t{book_.grotto->floor} : 0); break;
    case 43:
      subject = a.empty() ? 0 : mode;
      message = int_of(a, 1);
      break;
    case 45:
      if (room(news_.events.size())) news_.events.push_back(mode);
      break;
    case 46: grotto_out([](const QuestGrotto& g) { return std::int32_t{g.detail3}; }); break;
    case 47: grotto_out([](const QuestGrotto& g) { return std::int32_t{g.detail1}; }); break;
    case 48: grotto_out([](const QuestGrotto& g) { return std::int32_t{g.detail4}; }); break;
    default: break;  // 44 and numbers above 48 do nothing
  }
}

// Works on a copy of the book's entries; the book itself is const, and the changed entries go back
// in the result.
QuestResults run_quest_scripts(const QuestBook& book, std::span<const Defeat> log,
                               const std::array<std::uint8_t, 10>& tallies, std::uint16_t turns,
                               const QuestDraw& random, std::FILE* report) {
  QuestResults out;
  out.news.entries = book.entries;
  // The quests to run are fixed before the first script, because the scripts change the entries
  // while they run.
  std::vector<std::int32_t> quests;
  for (const QuestEntry& e : out.news.entries)
    if (is_followed(e)) quests.push_back(e.quest);
  for (const std::int32_t q : quests) {
    const auto found = book.scripts.find(quest_file(q));
    // A followed quest whose script was not loaded keeps its entry as it is and gives no message.
    if (found == book.scripts.end() || !found->second) continue;
    const std::shared_ptr<const sb2::Script> script = found->second;
    QuestHost host(book, log, tallies, turns, out.news.entries, out.news, random, q, report);
    if (const auto header = script->section(q)) {
      if (auto thread = sb2::Thread::create(*script, *header)) {
        // Both sets of variables are new for each quest but last through its passes, so a script
        // can resume where it stopped.
        sb2::Variables scene;
        sb2::Variables game;
        // Passes and steps are both bounded, so a script that never ends cannot hold up the
        // victory. An error ends it early, and what it changed before then stays.
        for (std::size_t pass = 0; pass < QUEST_PASSES; ++pass) {
          auto step = thread->run(*script, host, scene, game, QUEST_PASS_STEPS);
          if (!step || *step == sb2::Step::Done) break;
        }
      }
    }
    // Reached even when the script failed or has no section for the quest, so a mark set before a
    // failure still counts.
    for (QuestEntry& e : out.news.entries) {
      if (e.quest != q) continue;
      if ((e.bits & QUEST_MET_HERE) != 0) e.bits |= QUEST_MET;
      break;
    }
    // The host holds a single message, so a quest that asked for several gives the last one.
    if (host.message) {
      QuestMessage m{q, *host.message, host.subject, {}};
      std::copy(host.values.begin(), host.values.end(), m.values.begin());
      out.messages.push_back(m);
    }
  }
  return out;
}

// With no book or no followed quest, nothing is drawn and rng stays as it was. Otherwise the
// advanced state is written back, so later draws go on from there.
std::optional<QuestResults> victory_quests(const QuestBook* book, std::span<const Defeat> log,
                                           const std::array<std::uint8_t, 10>& tallies, std::uint16_t turns,
                                           std::uint64_t& rng, std::FILE* report) {
  if (book == nullptr || !has_followed(*book)) return std::nullopt;
  XorShiftDraw draw(rng);
  // Passed by reference so that the draws advance this very object; a copy would leave
  // draw.state() at its start.
  QuestResults results = run_quest_scripts(*book, log, tallies, turns, std::ref(draw), report);
  rng = draw.state();
  return results;
}

std::map<std::uint32_t, Noun> quest_item_nouns(const Assets& assets) {
  std::map<std::uint32_t, Noun> nouns;
  // An item without a noun is left out, so a lookup in the map must allow for a missing id.
  for (const std::uint32_t id : QUEST_ITEMS)
    if (auto noun = data::item(assets, id)) nouns.emplace(id, std::move(*noun));
  return nouns;
}

}  // namespace lumo::battle
