/*
 * Runs the ticket desk as a small state machine over numbered lines and looks up the scenes and
 * maps of the stops. Desk::open speaks the greeting, and update, called once a frame, types the
 * page and then reads the keys for whatever is on screen. Choosing another stop yields a Trip;
 * choosing the current one asks a question, where yes leads to a Stay and no leads back to the
 * list. step_ tells which line is up: 0 the greeting or the refusal, 1 the question, 2 the reply
 * to yes.
 */
#include "runtime/field/talk/express.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "runtime/map/message.hpp"

namespace lumo::field::express {
namespace {

constexpr float TYPING = 60.0F;  // characters a second

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): a two-byte letter such as C3
// A9 counts once.
std::uint32_t code_points(std::string_view s) {
  return static_cast<std::uint32_t>(
      std::ranges::count_if(s, [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U; }));
}

// Pages of a line; a missing or empty line keeps one empty page, so that the
// desk always has a page to show and to go past.
std::vector<std::string> pages_of(std::string_view text, std::string_view hero) {
  auto p = map::npc::pages(text, hero);
  if (p.empty()) p.emplace_back();
  return p;
}

}  // namespace

Desk Desk::open(std::map<std::int32_t, std::string> texts, std::int32_t mode, std::vector<std::int32_t> stops,
                std::string hero) {
  Desk d;
  d.mode_ = mode;
  d.stops_ = std::move(stops);
  d.hero_ = std::move(hero);
  d.texts_ = std::move(texts);
  d.speak(100);
  return d;
}

void Desk::speak(std::int32_t line) {
  const std::int32_t number = line + (mode_ == 1 ? 100 : 0);
  const auto it = texts_.find(number);
  const std::string_view text = it == texts_.end() ? std::string_view{} : std::string_view{it->second};
  if (const auto choice = map::npc::split_choice(text)) {
    pages_ = pages_of(choice->question, hero_);
    answers_ = std::pair{pages_of(choice->yes, hero_), pages_of(choice->no, hero_)};
  } else {
    pages_ = pages_of(text, hero_);
    answers_.reset();
  }
  page_ = 0;
  shown_ = 0.0F;
  yes_no_.reset();
}

std::uint32_t Desk::page_length() const { return page_ < pages_.size() ? code_points(pages_[page_]) : 0; }

bool Desk::last_page_typed() const {
  return page_ + 1 >= pages_.size() && static_cast<std::uint32_t>(shown_) >= page_length();
}

// The refusal also runs at step 0, so the list comes back once that line is typed.
bool Desk::listing() const { return step_ == 0 && last_page_typed(); }

// A missing label gives an empty string rather than no row, so that row numbers keep matching
// cursor_, with the leaving entry at stops_.size().
std::vector<std::pair<std::string, bool>> Desk::entries() const {
  std::vector<std::pair<std::string, bool>> out;
  const auto label = [&](std::int32_t n) {
    const auto it = texts_.find(n);
    return it == texts_.end() ? std::string{} : it->second;
  };
  for (const std::int32_t s : stops_) out.emplace_back(label(s), true);
  out.emplace_back(label(LEAVE_LABEL), true);
  return out;
}

std::optional<std::pair<std::string_view, std::uint32_t>> Desk::text() const {
  if (page_ >= pages_.size()) return std::nullopt;
  return std::pair<std::string_view, std::uint32_t>{pages_[page_], static_cast<std::uint32_t>(shown_)};
}

std::optional<Outcome> Desk::update(const Keys& keys, float dt, std::int32_t from, std::optional<std::int32_t> pick) {
  // A negative or non-finite dt counts as zero, so the typing can neither run backwards nor become
  // NaN.
  const float step_dt = std::isfinite(dt) && dt > 0.0F ? dt : 0.0F;
  shown_ = std::min(shown_ + TYPING * step_dt, static_cast<float>(page_length()));

  // The question rises by itself once its last page is typed, and a key pressed on that frame is
  // ignored. Until then control falls through to the paging below.
  if (answers_ && !yes_no_) {
    if (last_page_typed()) {
      yes_no_ = 0;
      return std::nullopt;
    }
  } else if (yes_no_) {
    if (keys.up || keys.down) *yes_no_ ^= 1U;
    const auto no = [&] {
      speak(103);
      step_ = 0;
    };
    if (keys.confirm) {
      if (*yes_no_ == 0) {
        speak(102);
        step_ = 2;
      } else {
        no();
      }
    } else if (keys.cancel) {
      no();
    }
    return std::nullopt;
  } else if (listing()) {
    const std::size_t n = stops_.size();
    // The n stops and the leaving row make n + 1 rows. With three stops, up from row 0 gives (0 +
    // 3) % 4 = 3, the leaving row, and up from row 2 gives 5 % 4 = 1.
    if (keys.up) cursor_ = (cursor_ + n) % (n + 1);
    if (keys.down) cursor_ = (cursor_ + 1) % (n + 1);
    // A pick acts as a Confirm on its stop, or on row 0 if the stop is not listed. With no stops
    // row 0 is the leaving row, so the desk closes.
    if (pick) {
      const auto at = std::ranges::find(stops_, *pick);
      cursor_ = at == stops_.end() ? 0 : static_cast<std::size_t>(at - stops_.begin());
    }
    if (keys.cancel) return Closed{};
    if (!keys.confirm && !pick) return std::nullopt;
    if (cursor_ >= n) return Closed{};
    if (stops_[cursor_] != from) return Trip{stops_[cursor_]};
    speak(101);
    step_ = 1;
    return std::nullopt;
  }

  // Here a line is still being typed or paged. The first press completes the page, and a later one
  // moves on.
  if (!keys.confirm && !keys.cancel) return std::nullopt;
  if (static_cast<std::uint32_t>(shown_) < page_length()) {
    shown_ = static_cast<float>(page_length());
  } else if (page_ + 1 < pages_.size()) {
    ++page_;
    shown_ = 0.0F;
  } else if (answers_) {
    yes_no_ = 0;
  } else if (step_ == 2) {
    return Stay{from};
  } else if (step_ == 1) {
    // The question's line lost its yes/no tag (a translation may drop it):
    // its end counts as "no", so that the desk cannot stay open for good.
    speak(103);
    step_ = 0;
  }
  return std::nullopt;
}

// The destination matters only from stops 2 and 4, which have their own scene for the ride between
// them: 2 to 4 gives 29500, 2 to 1 gives 29515.
std::int32_t departure(std::int32_t from, std::int32_t to) {
  switch (from) {
    case 1: return 29506;
    case 2: return to == 4 ? 29500 : 29515;
    case 3: return 29509;
    case 4: return to == 2 ? 29503 : 29516;
    default: return 29512;
  }
}

std::pair<std::int32_t, std::int32_t> arrival(std::int32_t to) {
  switch (to) {
    case 1: return {29507, 4504};
    case 2: return {29501, 20207};
    case 3: return {29510, 4301};
    case 4: return {29504, 20341};
    default: return {29513, 4400};
  }
}

std::int32_t arrival_scene(std::int32_t to, std::int32_t mode, std::array<std::int32_t, 3> story,
                           const std::set<std::int32_t>& global) {
  const auto all = [&](std::initializer_list<std::int32_t> flags) {
    return std::ranges::all_of(flags, [&](std::int32_t f) { return global.contains(f); });
  };
  // Story, mode, stop and flags must all match. Story {17, 1, 1} in mode 1 to stop 3 gives 29210
  // with flag 21 and the usual 29510 without it.
  if (story == std::array{10, 8, 1} && mode == 0 && to == 1 && all({4, 5, 6, 7, 8, 9, 10})) return 28800;
  if (story == std::array{17, 1, 1} && mode == 1 && to == 3 && all({21})) return 29210;
  return arrival(to).first;
}

}  // namespace lumo::field::express
