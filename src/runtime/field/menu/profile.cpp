/*
 * Edits a visiting card held as raw bytes: two packed words of fields, then a zero-ended message.
 * `update` sends input either to the message being typed or to the list of the current page; a
 * choice writes its bits into the record, and `show` rebuilds the rows from it. The rows are only
 * a snapshot, so a change to the record shows once `show` has run again. Edits stay in the
 * editor's own copy until a `ProfileDone` hands it back.
 */
#include "runtime/field/menu/profile.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "config/language.hpp"
#include "config/tr.hpp"
#include "core/utf8.hpp"
#include "formats/text.hpp"
#include "runtime/party/listpage.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::field {
namespace {

// Texts of the editor.
enum Text : std::uint32_t {
  HOME = 2,
  BIRTHDAY = 3,
  STYLE = 5,
  MESSAGE = 6,
  REGIONS = 7,  // 7, 8 and 9
  CONFIRM = 12,
  LEAVE = 13,
  KEYBOARD = 14,
  QUESTION = 15,
  YES = 16,
  NO = 17,
  NO_MESSAGE = 18,
  MONTHS = 19,  // 19 + month
  DAY = 40,
  MONTH = 41,
  YEAR = 42,
  HOMES = 10000,  // 10000 + home
  NO_HOME = 10300,
  STYLES = 30000,  // 30000 + style
};

// Word 0: year bits 0-11, month 12-15, day 16-20, speech style 21-24; flags above.
constexpr std::uint32_t YEAR_MASK = 0xFFFU;
constexpr std::uint32_t MONTH_SHIFT = 12;
// The fields sit side by side: 15 March 1990 is 1990 | 3 << 12 | 15 << 16, that is 0xF37C6. A
// writer must clear the field's mask before setting it, or old and new bits mix.
constexpr std::uint32_t MONTH_MASK = 0xFU << MONTH_SHIFT;
constexpr std::uint32_t DAY_SHIFT = 16;
constexpr std::uint32_t DAY_MASK = 0x1FU << DAY_SHIFT;
constexpr std::uint32_t STYLE_SHIFT = 21;
constexpr std::uint32_t STYLE_MASK = 0xFU << STYLE_SHIFT;
constexpr std::uint32_t CONFIRMED = 1U << 26;
constexpr std::uint32_t STYLE_SET = 1U << 27;
constexpr std::uint32_t BIRTHDAY_SET = 1U << 28;
constexpr std::uint32_t ANSWER_YES = 1U << 31;
// Word 1: home bits 9-18; the message flag.
constexpr std::uint32_t HOME_SHIFT = 9;
// Ten bits hold 0 to 1023, enough for the highest home listed by `region_homes`, 501.
constexpr std::uint32_t HOME_MASK = 0x3FFU << HOME_SHIFT;
constexpr std::uint32_t MESSAGE_SET = 1U << 30;
// The message: from byte 8 to the end of the record.
constexpr std::size_t MESSAGE_AT = 8;
// The message shown on the top page: this many characters, then "…".
constexpr std::size_t MESSAGE_SHOWN = 16;
// Last entry of the year list, and the floor put under the current year so that the list is never
// empty.
constexpr std::int32_t FIRST_YEAR = 1900;

// Both ends are included: range(1, 12) gives twelve numbers.
std::vector<std::uint32_t> range(std::uint32_t first, std::uint32_t last) {
  std::vector<std::uint32_t> v;
  for (std::uint32_t n = first; n <= last; ++n) v.push_back(n);
  return v;
}

// The region's homes, in order, before those without a name are left out.
std::vector<std::uint32_t> region_homes(std::uint32_t region) {
  switch (region) {
    case 0: return range(310, 501);
    case 1: {
      auto v = range(200, 207);
      v.push_back(300);
      return v;
    }
    default: return range(0, 17);
  }
}

// The ranges are the ASCII controls, then DEL and the C1 controls (127 to 159). Line breaks and
// tabs fall among them, so they never enter a message.
bool is_control(char32_t c) { return c < 32 || (c >= 127 && c <= 159); }

// Removes one whole code point, not one byte, so an accented letter never leaves half a UTF-8
// sequence behind. An empty string stays as it is.
void drop_last(std::string& s) {
  std::u32string cps = core::code_points(s);
  if (cps.empty()) return;
  cps.pop_back();
  s.clear();
  for (const char32_t c : cps) core::append_utf8(s, c);
}

}  // namespace

party::TextMap profile_texts(const Assets& assets) {
  party::TextMap out;
  if (auto texts = assets.texts("data/bin/profstr.gp2/profstr_<LG>.bin"))
    for (auto& [n, t] : *texts) out.emplace(n, std::move(t));
  return out;
}

Profile Profile::open(const Assets& assets, const net::Profile& record, bool face, std::int32_t this_year) {
  return make(profile_texts(assets), party::KeyboardLayout::load(assets, "data/bin/keyboard_pr.bin"), record, face,
              this_year);
}

Profile Profile::make(party::TextMap texts, std::optional<party::KeyboardLayout> layout, const net::Profile& record,
                      bool face, std::int32_t this_year) {
  Profile p;
  p.texts_ = std::move(texts);
  p.layout_ = std::move(layout);
  p.record_ = record;
  p.face_ = face;
  // This and the assignments above must come before `show`, which reads the texts and the record
  // at once. A clock set before 1900 counts as 1900.
  p.this_year_ = std::max(this_year, FIRST_YEAR);
  p.show(ProfilePage::Top, 0);
  return p;
}

std::uint32_t Profile::word(std::size_t n) const { return net::profile_word(record_, n); }

// Stores the lowest byte first: word 1 fills bytes 4 to 7. Words 0 and 1 are the ones written
// here, just short of the message at byte 8.
void Profile::set_word(std::size_t n, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) record_[n * 4 + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::string Profile::text(std::uint32_t n) const { return party::menu_text(texts_, n); }

std::string Profile::home_name(std::uint32_t home) const {
  std::string name = text(HOMES + home);
  // A home number with no text of its own still gets a label, so the top page never shows an empty
  // value.
  return name.empty() ? text(NO_HOME) : name;
}

// The four bits of the month can hold 0 to 15. A blank card's 0 reads as month 1 and 13 to 15 as
// month 12, which keeps the text number within 20 to 31.
std::string Profile::month_name(std::uint32_t month) const { return text(MONTHS + std::clamp(month, 1U, 12U)); }

std::string Profile::separator() const {
  const std::uint8_t lang = config::current_language();
  // The language index is checked against the table before it is used, and one out of range takes
  // the form without the space before the colon.
  const bool french = lang < config::ALL_LANGS.size() && config::ALL_LANGS[lang] == config::Lang::Fr;
  return french ? " : " : ": ";
}

// Fills a page where each row stands for a number. `values_` and the rows run in parallel, which
// lets `update` turn the cursor line back into the value chosen. The cursor starts on the current
// value, or on the first row when the list lacks it, replacing the one `show` was given.
void Profile::list(std::vector<std::uint32_t> values, std::uint32_t current,
                   const std::function<std::string(std::uint32_t)>& name) {
  values_ = std::move(values);
  lines_.rows.clear();
  for (const std::uint32_t v : values_) lines_.rows.emplace_back(name(v), true);
  const auto at = std::ranges::find(values_, current);
  lines_.cursor = at == values_.end() ? 0 : static_cast<std::size_t>(at - values_.begin());
}

void Profile::show(ProfilePage page, std::size_t cursor) {
  page_ = page;
  // Cleared for every page, so a page that does not call `list` cannot pass on values left from
  // the one before.
  values_.clear();
  lines_.rows.clear();
  lines_.cursor = cursor;
  const std::string sep = separator();
  const std::uint32_t w0 = word(0);
  const std::uint32_t day = (w0 & DAY_MASK) >> DAY_SHIFT, month = (w0 & MONTH_MASK) >> MONTH_SHIFT,
                      year = w0 & YEAR_MASK;
  const auto number = [](std::uint32_t v) { return fmt::format("{}", v); };
  switch (page) {
    case ProfilePage::Top: {
      std::string question = text(QUESTION);
      // Keeps what stands before the tag, or the whole text when there is no tag. The loop below
      // then strips the closing question mark and spaces, so that "Ready? <YESNO>" becomes "Ready"
      // and can take the separator and the answer.
      question = question.substr(0, question.find("<YESNO>"));
      while (!question.empty() && (question.back() == '?' || question.back() == ' ')) question.pop_back();
      // While a message is being typed the row follows the typed text, since the record still
      // holds the old one.
      std::string message = typing_ ? *typing_ : std::string();
      if (!typing_) {
        const auto from = record_.begin() + MESSAGE_AT;
        // The message ends at its first zero byte, or at the end of the record when there is none.
        message = text::clean(formats::text::decode(std::span(from, std::find(from, record_.end(), 0))));
      }
      // Counted in code points so that the cut cannot split a character: a message of 20 shows 16
      // and the ellipsis, one of exactly 16 is shown whole.
      const std::u32string cps = core::code_points(message);
      std::string shown;
      for (std::size_t k = 0; k < std::min(cps.size(), MESSAGE_SHOWN); ++k) core::append_utf8(shown, cps[k]);
      if (cps.size() > MESSAGE_SHOWN) shown += "…";
      if (cps.empty()) shown = text(NO_MESSAGE);
      // `top_confirm` acts on the line number, so the order of these rows and its cases must
      // change together.
      lines_.rows = {
          {text(HOME) + sep + home_name((word(1) & HOME_MASK) >> HOME_SHIFT), true},
          {config::format_named(
               config::tr("{label} : {day} {month} {year}"),
               {{"label", text(BIRTHDAY)}, {"day", day}, {"month", month_name(month)}, {"year", year}}),
           true},
          {text(STYLE) + sep + text(STYLES + ((w0 & STYLE_MASK) >> STYLE_SHIFT)), true},
          {question + sep + text((w0 & ANSWER_YES) != 0 ? YES : NO), true},
          {text(MESSAGE) + sep + shown, true},
          {text(CONFIRM), true},
          {text(LEAVE), true},
      };
      break;
    }
    case ProfilePage::Regions:
      lines_.rows = {{text(REGIONS), true}, {text(REGIONS + 1), true}, {text(REGIONS + 2), true}};
      break;
    case ProfilePage::Homes: {
      std::vector<std::uint32_t> homes = region_homes(region_);
      // Nameless homes are removed before the rows are made, so the row numbers and `values_`
      // still agree.
      std::erase_if(homes, [&](std::uint32_t h) { return text(HOMES + h).empty(); });
      list(std::move(homes), (word(1) & HOME_MASK) >> HOME_SHIFT, [&](std::uint32_t h) { return text(HOMES + h); });
      break;
    }
    case ProfilePage::Birthday:
      lines_.rows = {{text(DAY) + sep + number(day), true},
                     {text(MONTH) + sep + month_name(month), true},
                     {text(YEAR) + sep + number(year), true},
                     {text(LEAVE), true}};
      break;
    case ProfilePage::Day: list(range(1, 31), day, number); break;
    case ProfilePage::Month: list(range(1, 12), month, [&](std::uint32_t m) { return text(MONTHS + m); }); break;
    case ProfilePage::Year: {
      std::vector<std::uint32_t> years;
      // Newest year first. The counter is signed and both bounds are at least 1900, so the descent
      // ends cleanly.
      for (auto y = this_year_; y >= FIRST_YEAR; --y) years.push_back(static_cast<std::uint32_t>(y));
      list(std::move(years), year, number);
      break;
    }
    case ProfilePage::Style: {
      std::vector<std::uint32_t> styles;
      // The styles come in pairs and `face_` picks one of each: 0, 2, up to 14 when false, 1, 3,
      // up to 15 when true. The highest, 15, just fits the four bits of the style field.
      for (std::uint32_t i = 0; i < 8; ++i) styles.push_back((face_ ? 1U : 0U) + 2 * i);
      list(std::move(styles), (w0 & STYLE_MASK) >> STYLE_SHIFT, [&](std::uint32_t s) { return text(STYLES + s); });
      break;
    }
  }
}

std::optional<ProfileDone> Profile::top_confirm(std::size_t line) {
  switch (line) {
    case 0: show(ProfilePage::Regions, 0); break;
    case 1: show(ProfilePage::Birthday, 0); break;
    case 2: show(ProfilePage::Style, 0); break;
    case 3:
      // The exclusive or flips the answer bit alone; the page is then shown again with the cursor
      // still on that row.
      set_word(0, word(0) ^ ANSWER_YES);
      show(ProfilePage::Top, 3);
      break;
    case 4: open_message(); break;
    // The flag is set before the record is copied into the result, so the card handed back carries
    // it.
    case 5: set_word(0, word(0) | CONFIRMED); return ProfileDone{true, record_};
    // The record returned here still contains the edits made, so the caller must test `confirmed`
    // before keeping it.
    default: return ProfileDone{false, record_};
  }
  return std::nullopt;
}

// Handles the confirm key on the pages below the top one. `line` matters on the pages that lead to
// others, `value` on those filled by `list`. Each write clears its own field, masks the new value
// to fit and leaves the other bits of the word alone.
void Profile::confirm(std::size_t line, std::uint32_t value) {
  const std::uint32_t w0 = word(0);
  switch (page_) {
    case ProfilePage::Regions:
      region_ = static_cast<std::uint32_t>(std::min<std::size_t>(line, 2));
      show(ProfilePage::Homes, 0);
      break;
    case ProfilePage::Homes:
      // With no named home in the region, `value` would be 0, which is itself a home number; the
      // test keeps the old home instead.
      if (!values_.empty()) set_word(1, (word(1) & ~HOME_MASK) | ((value << HOME_SHIFT) & HOME_MASK));
      show(ProfilePage::Top, 0);
      break;
    case ProfilePage::Birthday:
      if (line < 3)
        show(line == 0 ? ProfilePage::Day : line == 1 ? ProfilePage::Month : ProfilePage::Year, 0);
      else
        show(ProfilePage::Top, 1);
      break;
    case ProfilePage::Day:
      // Choosing any one of day, month or year marks the birthday as set, and returns to the
      // birthday page so that the others can follow.
      set_word(0, (w0 & ~DAY_MASK) | ((value << DAY_SHIFT) & DAY_MASK) | BIRTHDAY_SET);
      show(ProfilePage::Birthday, 0);
      break;
    case ProfilePage::Month:
      set_word(0, (w0 & ~MONTH_MASK) | ((value << MONTH_SHIFT) & MONTH_MASK) | BIRTHDAY_SET);
      show(ProfilePage::Birthday, 0);
      break;
    case ProfilePage::Year:
      set_word(0, (w0 & ~YEAR_MASK) | (value & YEAR_MASK) | BIRTHDAY_SET);
      show(ProfilePage::Birthday, 0);
      break;
    case ProfilePage::Style:
      set_word(0, (w0 & ~STYLE_MASK) | ((value << STYLE_SHIFT) & STYLE_MASK) | STYLE_SET);
      show(ProfilePage::Top, 2);
      break;
    case ProfilePage::Top: break;
  }
}

// Goes up one level without writing anything. Regions, Birthday and Style all take the default
// branch back to the top page.
void Profile::cancel() {
  switch (page_) {
    case ProfilePage::Homes: show(ProfilePage::Regions, 0); break;
    case ProfilePage::Day:
    case ProfilePage::Month:
    case ProfilePage::Year: show(ProfilePage::Birthday, 0); break;
    default: show(ProfilePage::Top, 0); break;
  }
}

void Profile::open_message() {
  const auto from = record_.begin() + MESSAGE_AT;
  // A value in `typing_`, even an empty string, is what makes `update` send input to the message.
  typing_ = text::clean(formats::text::decode(std::span(from, std::find(from, record_.end(), 0))));
  // The keyboard is a copy of the loaded layout, so moving its cursor or shift leaves `layout_`
  // intact for the next opening.
  keyboard_ = layout_;
  if (keyboard_) {
    keyboard_->column = 0;
    keyboard_->row = 0;
    keyboard_->set = 1;
    keyboard_->shift = false;
  }
}

// The order counts: the text is stored first, then `typing_` is emptied, and only then is the page
// shown, so that its message row is read from the record.
void Profile::close_message(bool store) {
  if (store && typing_) store_message(*typing_);
  typing_.reset();
  keyboard_.reset();
  show(ProfilePage::Top, 4);
}

void Profile::store_message(std::string_view typed) {
  std::vector<std::uint8_t> bytes;
  for (const char32_t c : core::code_points(party::trim_spaces(typed))) {
    std::string one;
    core::append_utf8(one, c);
    auto encoded = formats::text::encode(one);
    if (!encoded) continue;  // a character the game text cannot hold is left out
    // The first character that would not fit ends the message, rather than being skipped in favour
    // of a shorter one after it. The limit of 115 leaves one zero byte: 124 bytes less the 8
    // before the message make 116.
    if (bytes.size() + encoded->size() > MESSAGE_MAX) break;
    bytes.insert(bytes.end(), encoded->begin(), encoded->end());
  }
  // Zeroing the whole area first keeps the tail of a longer old message from showing after a
  // shorter new one.
  std::fill(record_.begin() + MESSAGE_AT, record_.end(), std::uint8_t{0});
  std::copy(bytes.begin(), bytes.end(), record_.begin() + MESSAGE_AT);
  set_word(1, word(1) | MESSAGE_SET);
}

// The layout pointer leads into this object's `keyboard_`, so the view must not be kept once the
// message is closed or the editor is moved or destroyed.
std::optional<ProfileKeyboard> Profile::keyboard_view() const {
  if (!typing_) return std::nullopt;
  return ProfileKeyboard{text(KEYBOARD), *typing_, keyboard_ ? &*keyboard_ : nullptr};
}

std::optional<ProfileDone> Profile::update(const input::Input& in) {
  using input::Action;
  if (typing_) {
    std::string& t = *typing_;
    // Typed text is looked at before any action, so a letter that is also bound to a move or to
    // confirm only writes itself in that frame.
    if (!in.text().empty()) {
      for (const char32_t c : core::code_points(in.text())) {
        if (is_control(c) || t.size() >= MESSAGE_MAX) continue;
        core::append_utf8(t, c);
      }
    } else if (in.backspace()) {
      drop_last(t);
    } else if (const int dx = int{in.pressed(Action::Right)} - int{in.pressed(Action::Left)},
               dy = int{in.pressed(Action::Down)} - int{in.pressed(Action::Up)};
               dx != 0 || dy != 0) {
      if (keyboard_) (void)keyboard_->step(dx, dy);
    } else if (in.pressed(Action::Cancel)) {
      // Cancel works as an eraser while there is text; on an empty message it leaves the typing
      // and keeps the stored message.
      if (t.empty())
        close_message(false);
      else
        drop_last(t);
    } else if (in.pressed(Action::Confirm)) {
      // Without an on-screen keyboard, confirm ends the typing directly. With one, it presses the
      // key under the cursor, and only the end key finishes.
      bool done = !keyboard_;
      if (keyboard_) {
        const auto [outcome, changed] = keyboard_->press(t, MESSAGE_MAX);
        (void)changed;
        // A key of several characters may pass the limit: the message is cut at a character.
        while (t.size() > MESSAGE_MAX) drop_last(t);
        done = outcome == party::KeyOutcome::End;
      }
      if (done) close_message(true);
    }
    // Refreshes the message row with what has just been typed. Once the message is closed this is
    // skipped, `close_message` having shown the page already.
    if (typing_) show(ProfilePage::Top, 4);
    return std::nullopt;
  }
  (void)party::listpage::navigate(lines_.cursor, std::max<std::size_t>(lines_.rows.size(), 1), party::listpage::PAGE,
                                  in);
  if (in.pressed(Action::Cancel)) {
    // Leaving from the top page ends the editor unconfirmed; on the other pages cancel only goes
    // back up.
    if (page_ == ProfilePage::Top) return ProfileDone{false, record_};
    cancel();
    return std::nullopt;
  }
  if (!in.pressed(Action::Confirm)) return std::nullopt;
  const std::size_t line = lines_.cursor;
  if (page_ == ProfilePage::Top) return top_confirm(line);
  // Pages without values, such as Regions and Birthday, get 0 here and go by the line alone.
  confirm(line, line < values_.size() ? values_[line] : 0);
  return std::nullopt;
}

}  // namespace lumo::field
