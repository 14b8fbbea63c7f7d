/*
 * Runs one church visit as a small state machine that update advances once per frame. Each step
 * queues text through say and append, and next_ holds what follows once that text has been read: a
 * menu, a Yes/No question or the end of the visit. An open menu leads to choose and an open
 * question to answer_question, and both queue the next text in turn. The first value returned is
 * false when the visit ends; the second may carry an effect for the caller to apply.
 */
#include "runtime/town/church.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "config/tr.hpp"
#include "runtime/battle/data/grammar.hpp"
#include "runtime/battle/data/noun.hpp"
#include "runtime/party/listpage.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::town::church {

namespace {

constexpr std::uint32_t kBackToMenu = 1070;
constexpr std::uint32_t kFarewell = 1090;
constexpr std::uint32_t kTooPoor = 1063;
constexpr std::uint32_t kDeclined = 1062;
// Said instead of lifting a curse when the bag could not take a piece back.
constexpr std::string_view kBagFull = "Votre sac est plein : la malédiction ne peut être levée sans perdre l’objet.";

// Whether the member may have the service at all.
bool needs(std::uint32_t service, const Soul& s) {
  // The dead qualify for nothing but raising. A member who is both poisoned and cursed qualifies
  // for CURE and for BLESS.
  switch (service) {
    case RAISE: return s.dead;
    case CURE: return s.poisoned && !s.dead;
    case BLESS: return s.cursed && !s.dead;
    default: return false;
  }
}

std::uint32_t price_of(std::uint32_t service, std::uint32_t level) {
  switch (service) {
    case RAISE: return raise_price(level);
    case CURE: return cure_price(level);
    default: return bless_price(level);
  }
}

}  // namespace

std::uint32_t raise_price(std::uint32_t level) {
  // Widened before squaring so that l * l cannot wrap. Level 10 gives (100 + 20) / 20 = 6, so 60;
  // level 1 gives 21 / 20 = 1, so 10, which is also the lowest price.
  const std::uint64_t l = level;
  // level² fits 64 bits; the rest saturates.
  return mul_sat((l * l + 20) / 20, 10);
}

std::uint32_t cure_price(std::uint32_t) { return 5; }

std::uint32_t bless_price(std::uint32_t level) { return mul_sat(level, 30); }

std::string status_line(const TextMap& lines, std::string_view name, bool masculine, std::uint32_t line) {
  const battle::Noun member = battle::Noun::proper(name, masculine);
  battle::grammar::Context context;
  // The status lines ask whether the actor is male and mean the member: the
  // member stands as actor and as target, so "<IF_ACTOR_MALE>" asks about it.
  context.actor = &member;
  context.target = &member;
  return text::clean(battle::grammar::render(line_at(lines, line), context));
}

std::string table_path(std::uint32_t n) {
  // n counts from one and the files from zero, so n = 3 names str_ch2. Zero shares the first file
  // with 1, because subtracting from it would wrap.
  const std::uint64_t k = n == 0 ? 0 : std::uint64_t{n} - 1;
  return fmt::format("data/scenario/str_ch{0}.gp2/str_ch{0}_<LG>.nat", k);
}

Church::Church(TextMap lines) : lines_(std::move(lines)) {
  for (std::uint32_t id = CONFESS; id <= LEAVE; ++id) {
    if (!party::trim_spaces(party::menu_text(lines_, id)).empty()) services_.push_back(id);
  }
}

void Church::open(std::string_view hero_name, bool night, bool automatic) {
  automatic_ = automatic;
  say(night ? 1001 : 1000, nullptr, 0, hero_name, {State::Main});
}

void Church::append(std::uint32_t line, const Soul* soul, std::int64_t value, std::string_view hero_name) {
  std::optional<battle::Noun> target;
  // The noun must stay in scope until talk_.say has run, since the context holds only a pointer to
  // it.
  if (soul != nullptr) target = battle::Noun::proper(soul->name, soul->masculine);
  battle::grammar::Context context;
  context.target = target ? &*target : nullptr;
  context.values = {value, 0, 0, 0};
  talk_.say(lines_, line, context, hero_name);
}

// Closing menu and yes_no sends update back to its text branch. next_ is replaced whole, so
// passing only a state also zeroes who, price and service: copy them first if they are still
// needed. Lines appended afterwards leave next_ as it is.
void Church::say(std::uint32_t line, const Soul* soul, std::int64_t value, std::string_view hero_name, Next next) {
  talk_.clear();
  menu.reset();
  yes_no.reset();
  next_ = next;
  append(line, soul, value, hero_name);
}

std::pair<bool, std::optional<Effect>> Church::answer_question(bool yes, std::string_view hero_name,
                                                               std::span<const Soul> souls, std::uint32_t gold) {
  yes_no.reset();
  if (next_.state == State::GoOn) {
    if (yes) {
      say(kBackToMenu, nullptr, 0, hero_name, {State::Main});
    } else {
      say(1014, nullptr, 0, hero_name, {State::Quit});
    }
    return {true, std::nullopt};
  }
  // Paying: the member may have left the party since the question was asked.
  const Next asked = next_;
  // asked is a copy because every say below overwrites next_.
  const Soul* soul = asked.who < souls.size() ? &souls[asked.who] : nullptr;
  if (!yes) {
    say(kDeclined, nullptr, 0, hero_name, {State::Main});
  } else if (gold < asked.price) {
    say(kTooPoor, nullptr, 0, hero_name, {State::Main});
  } else if (soul == nullptr) {
    // Returns here because the shared ending would append this same line a second time.
    say(kBackToMenu, nullptr, 0, hero_name, {State::Main});
    return {true, std::nullopt};
  } else {
    // Each paid service has its own block of ten lines: CURE (3) says 1040 when picked, 1041 here,
    // and 1042 when the member does not need it.
    say(1011 + 10 * asked.service, soul, 0, hero_name, {State::Main});
    append(kBackToMenu, nullptr, 0, hero_name);
    const Effect::Kind kind = asked.service == RAISE  ? Effect::Kind::Raise
                              : asked.service == CURE ? Effect::Kind::Cure
                                                      : Effect::Kind::Bless;
    return {true, Effect{kind, asked.who, asked.price}};
  }
  append(kBackToMenu, nullptr, 0, hero_name);
  return {true, std::nullopt};
}

std::pair<bool, std::optional<Effect>> Church::choose(std::size_t row, std::string_view hero_name,
                                                      std::span<const Soul> souls) {
  if (!in_members_) {
    // With no services at all, any row lands here, so Confirm still leads out.
    if (row >= services_.size()) {
      say(kFarewell, nullptr, 0, hero_name, {State::Close});
      return {true, std::nullopt};
    }
    const std::uint32_t s = services_[row];
    switch (s) {
      case CONFESS:
        say(1010, nullptr, 0, hero_name, {State::GoOn});
        append(1011, nullptr, 0, hero_name);
        append(1013, nullptr, 0, hero_name);
        // The save is requested at once, while its lines are still to be read; the GoOn question
        // comes after them.
        return {true, Effect{Effect::Kind::Save, 0, 0}};
      case READING:
        say(1020, nullptr, 0, hero_name, {State::Main});
        for (const Soul& soul : souls) {
          if (soul.to_next) {
            append(1021, &soul, *soul.to_next, hero_name);
          } else {
            append(1022, &soul, 0, hero_name);
          }
        }
        append(kBackToMenu, nullptr, 0, hero_name);
        return {true, std::nullopt};
      case LEAVE: say(kFarewell, nullptr, 0, hero_name, {State::Close}); return {true, std::nullopt};
      default: say(1010 + 10 * s, nullptr, 0, hero_name, {State::Members, 0, 0, s}); return {true, std::nullopt};
    }
  }
  // The rows date from when the menu opened, but souls is this frame's list, so a row may lie past
  // its end. The menu then simply stays open.
  if (row >= souls.size()) return {true, std::nullopt};
  const Soul& soul = souls[row];
  const std::uint32_t s = next_.service;
  if (!needs(s, soul)) {
    say(1012 + 10 * s, &soul, 0, hero_name, {State::Main});
    append(kBackToMenu, nullptr, 0, hero_name);
    return {true, std::nullopt};
  }
  if (s == BLESS && !soul.curses_fit) {
    // Does the work of say by hand, because this text is not a numbered line.
    talk_.clear();
    menu.reset();
    next_ = {State::Main};
    talk_.add_pages(config::tr(kBagFull), hero_name);
    append(kBackToMenu, nullptr, 0, hero_name);
    return {true, std::nullopt};
  }
  // The price is fixed with the question, so the amount quoted is the one later compared with the
  // gold and put in the effect.
  const std::uint32_t price = price_of(s, soul.level);
  say(1061, &soul, price, hero_name, {State::Pay, static_cast<std::uint32_t>(row), price, s});
  return {true, std::nullopt};
}

std::pair<bool, std::optional<Effect>> Church::update(const input::Input& in, float dt, std::string_view hero_name,
                                                      std::span<const Soul> souls, std::uint32_t gold) {
  const Keys keys = Keys::of(in, automatic_);
  if (!menu) {
    // The text keeps running under an open question but gets no key, so Confirm answers instead of
    // turning a page.
    if (yes_no) {
      (void)talk_.update(false, dt);
      const auto yes = town::answer(*yes_no, keys);
      if (!yes) return {true, std::nullopt};
      return answer_question(*yes, hero_name, souls, gold);
    }
    // A question's Yes/No opens on the Confirm (or Cancel) that follows its last page.
    if (!talk_.update(keys.confirm || keys.cancel, dt)) return {true, std::nullopt};
    switch (next_.state) {
      case State::Main: {
        CounterMenu m;
        for (const std::uint32_t s : services_) m.rows.emplace_back(party::menu_text(lines_, s), true);
        menu = std::move(m);
        in_members_ = false;
        break;
      }
      case State::Members: {
        CounterMenu m;
        // Rows follow the order of souls, which lets choose use the row as the member's index.
        // Only the first status that applies is shown.
        for (const Soul& soul : souls) {
          std::string status;
          if (soul.dead) {
            status = status_line(lines_, soul.name, soul.masculine, 13);
          } else if (soul.poisoned) {
            status = status_line(lines_, soul.name, soul.masculine, 14);
          } else if (soul.cursed) {
            status = status_line(lines_, soul.name, soul.masculine, 15);
          } else {
            status = config::format_named(config::tr("Niv. {level}"), {{"level", soul.level}});
          }
          m.rows.emplace_back(fmt::format("{}  {}", soul.name, status), true);
        }
        menu = std::move(m);
        in_members_ = true;
        break;
      }
      case State::Pay:
      case State::GoOn: yes_no = YesNo{0}; break;
      case State::Close: return {false, std::nullopt};
      case State::Quit: return {false, Effect{Effect::Kind::Quit, 0, 0}};
    }
    return {true, std::nullopt};
  }
  (void)party::listpage::navigate(menu->cursor, std::max<std::size_t>(menu->rows.size(), 1), party::listpage::PAGE, in);
  // Cancel is tested first, so it wins over a Confirm in the same frame.
  if (keys.cancel) {
    if (in_members_) {
      say(kBackToMenu, nullptr, 0, hero_name, {State::Main});
    } else {
      say(kFarewell, nullptr, 0, hero_name, {State::Close});
    }
    return {true, std::nullopt};
  }
  if (!keys.confirm) return {true, std::nullopt};
  return choose(menu->cursor, hero_name, souls);
}

}  // namespace lumo::town::church
