/*
 * Picks a stock of offers for each day and runs the counter that sells them. `restock` fills a
 * VpcState from the list of the current week; `Vpc::open` takes such a state over, and purchases
 * lower the counts in it. A visit then alternates between messages and choices: `next_` names what
 * follows the text and, once a list is open, also what that list holds. `update` moves from text
 * to list or question, and `on_pick` and `on_answer` set the next step and hand a purchase or a
 * change of equipment back as an effect.
 */
#include "runtime/town/vpc.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>
#include <utf8proc.h>

#include "config/tr.hpp"
#include "core/utf8.hpp"
#include "runtime/battle/data/grammar.hpp"
#include "runtime/party/listpage.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::town::vpc {

namespace {

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ULL;
constexpr std::uint32_t kThanksBig = 50'000;

// The output step of the SplitMix64 generator, with kGolden as its increment. Changing a constant
// or a shift changes which offers every day gets.
std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ULL;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBULL;
  x ^= x >> 31;
  return x;
}

constexpr std::string_view kNothing =
    "Désolé, je n'ai rien à vous proposer aujourd'hui.<PAGE>Revenez demain matin : de nouveaux articles seront arrivés "
    "à l'auberge de la Lanterne.";
constexpr std::string_view kWelcome =
    "Bienvenue au VPC LS !<PAGE>Chaque matin, de nouveaux articles arrivent à l'auberge de la Lanterne. Voici ce que "
    "j'ai trouvé aujourd'hui.";
constexpr std::string_view kQuests =
    "De nouvelles quêtes sont arrivées à l'auberge de la Lanterne : des gens ont besoin d'aide !";
constexpr std::string_view kGuests =
    "L'auberge de la Lanterne a reçu une visite très spéciale : allez donc voir du côté des suites royales !";
constexpr std::string_view kClerk =
    "Ah, un client ! Je vous montre tout de suite ce qui est arrivé ce matin à l'auberge de la Lanterne…";

}  // namespace

// The weekly lists come with the program, not with the cartridge, and only
// the first ids of week 0 are known here: the other weeks are empty until
// their lists are filled in, and such a week offers nothing ("come back
// tomorrow"). The table is plain data: restock takes any table.
const Weeks& builtin_weeks() {
  static const Weeks weeks = [] {
    Weeks w;
    w[0] = {20017, 22013, 22039, 22080, 18018};
    return w;
  }();
  return weeks;
}

std::int64_t day_of(std::int64_t now) {
  const std::int64_t d = now - EPOCH;  // no overflow for any clock after year −292e9
  // Division in C++ rounds toward zero, which would put the times just before EPOCH in day 0. The
  // correction rounds down: one unit before EPOCH, d = -1 gives quotient 0 and a negative
  // remainder, so day -1.
  return d / DAY - (d % DAY < 0 ? 1 : 0);
}

std::uint32_t week_of(std::int64_t day) {
  // Rounds down as `day_of` does, then wraps into 0 to 51: day -1 is week -1, which becomes 51.
  const std::int64_t w = day / 7 - (day % 7 < 0 ? 1 : 0);
  const std::int64_t r = w % 52;
  return static_cast<std::uint32_t>(r < 0 ? r + 52 : r);
}

bool restock(VpcState& state, const party::PartyTables& tables, const Weeks& weeks, std::int64_t now) {
  // Stock is kept until it expires, also when the clock is set back. An empty stock is drawn again
  // on each call; within one day and with the same tables it comes out the same.
  if (now < state.expires && !state.stock.empty()) return false;
  // Times this far out have no calendar day; they count as the table's edges.
  now = std::clamp<std::int64_t>(now, std::numeric_limits<std::int64_t>::min() / 2,
                                 std::numeric_limits<std::int64_t>::max() / 2);
  const std::int64_t day = day_of(now);
  std::uint32_t week = week_of(day);
  // Weeks 47 and 48 share the list of week 46; their own entries in the table are not read.
  if (week == 47 || week == 48) week = 46;
  // A copy, because the draw below removes ids from it.
  std::vector<std::uint32_t> pool = weeks[week];
  // The seed depends on the day alone, so drawing again on the same day from the same tables gives
  // the same ids, counts and prices.
  std::uint64_t s = static_cast<std::uint64_t>(day) ^ 0x56514351ULL;
  std::vector<Offer> offers;
  while (offers.size() < OFFERS_MAX && !pool.empty()) {
    s += kGolden;
    // Draws without putting back: the last id fills the gap and the end is cut off. Index 1 of A,
    // B, C, D takes B and leaves A, D, C. An id comes twice only if the list holds it twice.
    const std::size_t index = static_cast<std::size_t>(mix(s) % pool.size());
    const std::uint32_t id = pool[index];
    pool[index] = pool.back();
    pool.pop_back();
    const auto record = tables.item_record(id);
    // An id without a record is dropped and doesn't use up one of the OFFERS_MAX places; the loop
    // draws on until the pool is empty.
    if (!record) continue;
    s += kGolden;
    const std::uint64_t r = mix(s);
    // Categories 0 to 7 get 1 to 3 pieces, the rest 3 to 9.
    const std::uint32_t left =
        record->category <= 7 ? static_cast<std::uint32_t>(r % 3 + 1) : static_cast<std::uint32_t>(r % 7 + 3);
    // An item without a price costs twice what it sells for, and at least 1: a sell value of 60
    // gives 120, a sell value of 0 gives 1.
    const std::uint32_t price = record->price != 0 ? record->price : std::max(mul_sat(record->sell, 2), 1U);
    offers.push_back({id, left, price});
  }
  state.stock = std::move(offers);
  // The start of the next day, not 24 hours from now: stock drawn late in day 10 still expires
  // when day 11 begins.
  state.expires = day * DAY + EPOCH + DAY;
  return true;
}

bool restock(VpcState& state, const party::PartyTables& tables, std::int64_t now) {
  return restock(state, tables, builtin_weeks(), now);
}

// Looks for word stems in several languages anywhere in the text, so "connect" also matches inside
// longer words. The text is lowered by code point so that accented capitals match too; new entries
// must therefore be in lower case.
bool mentions_online(std::string_view text) {
  static constexpr std::array<std::string_view, 17> words{
      "nintendo", "wi-fi",   "wifi",      "cwf",   "connexion", "connecter", "connectez", "télécharg", "connect",
      "download", "verbind", "herunterl", "conex", "descarg",   "colleg",    "conness",   "scaric"};
  std::string lower;
  for (const char32_t c : core::code_points(text)) {
    core::append_utf8(lower, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c))));
  }
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view w) { return lower.find(w) != std::string::npos; });
}

std::optional<std::string> talk_line(std::string_view raw) {
  if (!mentions_online(raw)) return std::nullopt;
  std::string out;
  if (raw.starts_with("//")) {
    // A leading part between two "//" is kept in front of the new words: "//abc//Hello" keeps
    // "//abc//". Without a second "//" nothing of the raw line is kept.
    if (const auto second = raw.find("//", 2); second != std::string_view::npos) out = raw.substr(0, second + 2);
  }
  out += config::tr(kClerk);
  return out;
}

TextMap menu_texts(const Assets& assets, std::string_view name) {
  return cfg_texts(assets, fmt::format("data/menu/{0}.gp2/{0}_<LG>.bin", name), Rule::Row);
}

Vpc Vpc::open(TextMap lines, TextMap labels, const party::PartyTables& tables, VpcState state, News news,
              std::string_view hero_name, bool masculine, bool automatic) {
  Vpc v;
  v.lines_ = std::move(lines);
  for (const auto& [number, text] :
       {std::pair{1U, kNothing}, std::pair{25U, kWelcome}, std::pair{28U, kQuests}, std::pair{31U, kGuests}}) {
    // These four lines are replaced when the table lacks them or when they speak of online
    // service. It has to happen before the first `say` below, which reads from `lines_`.
    const auto it = v.lines_.find(number);
    if (it == v.lines_.end() || mentions_online(it->second)) v.lines_[number] = std::string(config::tr(text));
  }
  v.labels_ = std::move(labels);
  v.state_ = std::move(state);
  // Set before any line is said, since `add` points the text context at `hero_`.
  v.hero_ = battle::Noun::proper(hero_name, masculine);
  v.automatic_ = automatic;
  // Only the item id counts here: offers that are sold out still get the welcome and the list.
  const bool any =
      std::any_of(v.state_.stock.begin(), v.state_.stock.end(), [](const Offer& o) { return o.item != 0; });
  if (any) {
    v.say(tables, 25, std::nullopt, 0, 0, hero_name, {Kind::Offers});
    // News follows the welcome as further pages. It has to use `add`, because a second `say` would
    // clear the pages before it.
    if (news.quests) v.add(tables, 28, std::nullopt, 0, 0, hero_name);
    if (news.guests) v.add(tables, 31, std::nullopt, 0, 0, hero_name);
  } else {
    v.say(tables, 1, std::nullopt, 0, 0, hero_name, {Kind::Close});
  }
  return v;
}

void Vpc::add(const party::PartyTables& tables, std::uint32_t line, std::optional<std::uint32_t> item,
              std::int64_t first, std::int64_t second, std::string_view hero_name) {
  std::optional<battle::Noun> noun;
  if (item) noun = tables.item(*item);
  battle::grammar::Context context;
  context.leader = &hero_;
  context.item = noun ? &*noun : nullptr;
  context.values = {first, second, 0, 0};
  talk_.say(lines_, line, context, hero_name);
}

void Vpc::say(const party::PartyTables& tables, std::uint32_t line, std::optional<std::uint32_t> item,
              std::int64_t first, std::int64_t second, std::string_view hero_name, Next next) {
  talk_.clear();
  menu.reset();
  yes_no.reset();
  next_ = next;
  add(tables, line, item, first, second, hero_name);
}

void Vpc::open_list(const party::PartyTables& tables, std::span<const std::string> names, std::uint32_t gold,
                    const MayWear& may_wear) {
  CounterMenu m;
  switch (next_.kind) {
    case Kind::Offers:
      // Sold-out offers keep their row, so a row number is also the index into the stock. The
      // extra row after them is the way out, which `on_pick` knows by an index equal to the stock
      // size.
      for (const Offer& o : state_.stock) {
        m.rows.emplace_back(fmt::format("{}  {} G  ×{}", item_name(tables, o.item), o.price, o.left),
                            o.left != 0 && gold >= o.price);
      }
      m.rows.emplace_back(party::menu_text(labels_, 6), true);
      break;
    case Kind::Count: {
      // Not checked here: callers make sure that `next_.offer` lies within the stock.
      const Offer& o = state_.stock[next_.offer];
      const std::uint32_t affordable = gold / std::max(o.price, 1U);
      // As many rows as are left, affordable and allowed by COUNT_ROWS_MAX, but at least one. With
      // 1000 gold, a price of 300 and 5 left, at most 3 rows appear. The price is raised to 1
      // above so that a free offer doesn't divide by zero.
      const std::uint32_t n = std::max(1U, std::min({o.left, affordable, COUNT_ROWS_MAX}));
      for (std::uint32_t k = 1; k <= n; ++k) {
        m.rows.emplace_back(fmt::format("{}  ({} G)", k, std::uint64_t{k} * o.price), true);
      }
      break;
    }
    default:
      for (std::size_t who = 0; who < names.size(); ++who) {
        m.rows.emplace_back(names[who], may_wear ? may_wear(who, next_.item) : true);
      }
      break;
  }
  menu = std::move(m);
}

std::pair<bool, std::optional<Effect>> Vpc::on_answer(const party::PartyTables& tables, bool yes,
                                                      std::string_view hero_name, std::uint32_t gold) {
  // A copy, because each `say` below replaces `next_`.
  const Next n = next_;
  if (n.kind == Kind::AskEquip) {
    if (yes) {
      say(tables, 4, n.item, 0, 0, hero_name, {Kind::ChooseWearer, 0, 0, n.item});
    } else {
      say(tables, 16, n.item, 0, 0, hero_name, {Kind::Offers});
    }
    return {true, std::nullopt};
  }
  if (!yes) {
    say(tables, 45, std::nullopt, 0, 0, hero_name, {Kind::Offers});
    return {true, std::nullopt};
  }
  if (n.offer >= state_.stock.size()) {
    say(tables, 45, std::nullopt, 0, 0, hero_name, {Kind::Offers});
    return {true, std::nullopt};
  }
  Offer& o = state_.stock[n.offer];
  // In 64 bits: a wrapped total must not pass the gold test.
  const std::uint64_t total = std::uint64_t{o.price} * n.count;
  if (o.left < n.count || total > gold) {
    say(tables, 35, o.item, 0, 0, hero_name, {Kind::Offers});
    return {true, std::nullopt};
  }
  // The test above guarantees that `left` is not below the count, so the subtraction can't wrap.
  o.left = std::min(o.left - n.count, LEFT_MAX);
  // Nothing is lost in the cast, as the total has just been found to be no more than the 32-bit
  // gold.
  const auto total32 = static_cast<std::uint32_t>(total);
  const std::uint32_t thanks = total32 < kThanksBig ? 44 : 34;
  const auto record = tables.item_record(o.item);
  if (n.count == 1 && record && record->category <= 7) {
    say(tables, thanks, o.item, total32, 1, hero_name, {Kind::AskEquip, n.offer, 1, o.item});
    add(tables, 3, o.item, 0, 0, hero_name);
  } else {
    say(tables, thanks, o.item, total32, n.count, hero_name, {Kind::Offers});
  }
  return {true, Effect{Effect::Kind::Buy, o.item, n.count, total32, 0}};
}

std::pair<bool, std::optional<Effect>> Vpc::on_pick(const party::PartyTables& tables, std::string_view hero_name,
                                                    std::span<const std::string> names, std::uint32_t gold,
                                                    const MayWear& may_wear) {
  const std::size_t row = menu->cursor;
  switch (next_.kind) {
    case Kind::Offers: {
      if (row >= state_.stock.size()) {
        // Without a menu, the next `update` takes the message path and ends the visit when the
        // talk reports its text done.
        menu.reset();
        next_ = {Kind::Close};
        return {true, std::nullopt};
      }
      const Offer o = state_.stock[row];
      if (o.left == 0) {
        say(tables, 43, o.item, 0, 0, hero_name, {Kind::Offers});
      } else if (o.price > gold) {
        say(tables, 35, o.item, 0, 0, hero_name, {Kind::Offers});
      } else if (gold / 2 >= o.price && o.left != 1) {
        // This list opens in the same frame instead of after a Confirm, so the prompt is run
        // forward by a huge time step. `next_` must be set before `open_list`, which reads the
        // kind and the offer from it.
        talk_.clear();
        talk_.add_pages(party::menu_text(labels_, 7), hero_name);
        (void)talk_.update(false, 1e9F);
        next_ = {Kind::Count, row};
        open_list(tables, names, gold, may_wear);
      } else {
        say(tables, 302, o.item, o.price, 1, hero_name, {Kind::Confirm, row, 1, o.item});
      }
      return {true, std::nullopt};
    }
    case Kind::Count: {
      const std::size_t offer = next_.offer;
      if (offer >= state_.stock.size()) return {true, std::nullopt};
      const Offer& o = state_.stock[offer];
      const auto count = static_cast<std::uint32_t>(row + 1);
      if (count == 1) {
        say(tables, 302, o.item, o.price, 1, hero_name, {Kind::Confirm, offer, 1, o.item});
      } else {
        // The saturated total is only for the text; `on_answer` works the sum out again in 64 bits
        // before it takes the gold.
        say(tables, 2, o.item, mul_sat(o.price, count), count, hero_name, {Kind::Confirm, offer, count, o.item});
      }
      return {true, std::nullopt};
    }
    case Kind::ChooseWearer: {
      if (row >= names.size() || !menu->rows[row].second) return {true, std::nullopt};
      const std::uint32_t item = next_.item;
      const battle::Noun member = battle::Noun::proper(names[row], true);
      std::optional<battle::Noun> noun = tables.item(item);
      battle::grammar::Context context;
      context.leader = &hero_;
      context.target = &member;
      context.item = noun ? &*noun : nullptr;
      // Done by hand because `say` has no way to name a member as the target. The same steps are
      // needed: clear the talk, set `next_`, drop the menu.
      talk_.clear();
      talk_.say(lines_, 15, context, hero_name);
      next_ = {Kind::Offers};
      menu.reset();
      return {true, Effect{Effect::Kind::Equip, item, 0, 0, static_cast<std::uint32_t>(row)}};
    }
    default: return {true, std::nullopt};
  }
}

std::pair<bool, std::optional<Effect>> Vpc::update(const party::PartyTables& tables, const input::Input& in, float dt,
                                                   std::string_view hero_name, std::span<const std::string> names,
                                                   std::uint32_t gold, const MayWear& may_wear) {
  const Keys keys = Keys::of(in, automatic_);
  if (!menu) {
    if (yes_no) {
      (void)talk_.update(false, dt);
      const auto yes = town::answer(*yes_no, keys);
      if (!yes) return {true, std::nullopt};
      yes_no.reset();
      return on_answer(tables, *yes, hero_name, gold);
    }
    // A question's Yes/No opens on the Confirm (or Cancel) that follows its last page.
    if (!talk_.update(keys.confirm || keys.cancel, dt)) return {true, std::nullopt};
    switch (next_.kind) {
      case Kind::Close: return {false, std::nullopt};
      case Kind::Confirm:
      case Kind::AskEquip: yes_no = YesNo{0}; break;
      case Kind::Count:
        // Goes back to the offers when the index is out of range, since `open_list` uses it
        // unchecked.
        if (next_.offer >= state_.stock.size()) {
          next_ = {Kind::Offers};
        }
        open_list(tables, names, gold, may_wear);
        break;
      default: open_list(tables, names, gold, may_wear); break;
    }
    return {true, std::nullopt};
  }
  (void)party::listpage::navigate(menu->cursor, std::max<std::size_t>(menu->rows.size(), 1), party::listpage::PAGE, in);
  // Confirm is tested before Cancel, so on an automatic visit Cancel has no effect while a list is
  // open.
  if (keys.confirm) return on_pick(tables, hero_name, names, gold, may_wear);
  if (keys.cancel) {
    if (next_.kind == Kind::Offers) {
      menu.reset();
      return {false, std::nullopt};
    }
    say(tables, 45, std::nullopt, 0, 0, hero_name, {Kind::Offers});
  }
  return {true, std::nullopt};
}

}  // namespace lumo::town::vpc
