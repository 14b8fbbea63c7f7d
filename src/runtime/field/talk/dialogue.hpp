// The field's message window: a character's line, a bookshelf, a found item
// or a menu command's result, typed at 60 characters a second, paged by
// Confirm or Cancel, with an optional yes/no question after its last page.
// Also the view the screen draws of whatever text is shown, the cues of a
// page (fanfares and the window shake) and the typing beep.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/scene/sound.hpp"
#include "runtime/scene/triggers.hpp"

namespace lumo::input {
class Input;
}
namespace lumo::scene {
struct Message;
}

namespace lumo::field {

inline constexpr float TYPING_RATE = 60.0F;  // characters per second
inline constexpr float SHAKE_STEPS = 30.0F;  // 1/60 s steps of a shake
inline constexpr std::uint32_t MENU_SE_ARCHIVE = 100;
inline constexpr std::uint32_t MENU_SE = 1;
inline constexpr float BEEP_GAP = 1.0F / 15.0F;  // the shortest time between two beeps

using PageList = std::vector<std::string>;

struct Dialogue {
  PageList pages;
  std::size_t page = 0;
  float shown = 0.0F;
  // Asked of the TALK trigger records when the window closes.
  std::optional<scene::Context> after;
  // The yes pages, then the no pages, of a question after the last page.
  std::optional<std::pair<PageList, PageList>> choice;
  // 0 yes, 1 no, while the question is shown.
  std::optional<std::size_t> cursor;
  std::int32_t answer = 0;
  std::uint8_t voice = 0;
  std::optional<float> shake;

  // The window of a line; none when the line expands to no page.
  static std::optional<Dialogue> make(std::string_view line, std::string_view hero,
                                      std::optional<scene::Context> after = std::nullopt);
  // The page shown; none when the page index is past the pages.
  const std::string* current() const;
};

// What the screen draws of the text shown this frame. `text` borrows from the
// record it comes from and is valid until that record next changes.
struct DialogueView {
  std::optional<std::size_t> choice;
  std::string_view text;
  std::size_t shown = 0;  // code points of `text` that have appeared
  bool centered = false;
  bool boxless = false;
  float alpha = 1.0F;
  bool silent = false;
  bool outlined = false;
  std::uint8_t voice = 0;
  std::array<float, 2> shake{0.0F, 0.0F};
};

// The offset of a shaken window at a countdown: with i = ⌈countdown⌉ mod 4,
// x = (−2, 0, 0, 0)[i] and y = (0, 0, −3, 0)[i]; (0, 0) without a shake.
std::array<float, 2> shake_offset(std::optional<float> countdown);

// The view of the field window; none when its page index is past its pages.
std::optional<DialogueView> dialogue_view_of(const Dialogue& d);
// The view of a running scene's message; none once the player closed it
// (captions aside) or past its pages.
std::optional<DialogueView> message_view_of(const scene::Message& m);
// The view of a counter's own typing: boxed, opaque, voice 0.
DialogueView counter_view(std::string_view text, std::size_t shown, std::optional<std::size_t> choice = std::nullopt);

// One source of the view: present or not, and what it shows when present.
struct ViewSource {
  bool present = false;
  std::optional<DialogueView> view;
};
// The view of the first present source: a present source that shows nothing
// hides the later ones.
std::optional<DialogueView> first_view(std::span<const ViewSource> sources);

struct DialogueKeys {
  bool confirm = false;
  bool cancel = false;
  bool up = false;
  bool down = false;
};
DialogueKeys dialogue_keys(const input::Input& in);

// Whether the test hook presses Confirm this frame: about three times a second.
bool auto_press(double time, float dt);

// One frame of an open window. Returns whether a window was open; a window
// that closed this frame is moved into `closed` for its follow-ups.
bool update_dialogue(std::optional<Dialogue>& dialogue, DialogueKeys keys, float dt, std::vector<scene::Sound>& sounds,
                     std::optional<Dialogue>& closed);

// The cues of the page shown: the text they were counted on and how many fired.
struct CuesFired {
  std::string text;
  std::size_t count = 0;
};
// What the cues reached this frame ask for, in order.
struct CueEvents {
  bool shake = false;
  std::vector<std::uint32_t> fanfares;
  bool operator==(const CueEvents&) const = default;
};
CueEvents fire_cues(CuesFired& fired, const std::optional<DialogueView>& view);

// The typing beep's memory: the text last heard, its characters heard, and
// the seconds since the last beep.
struct Beep {
  std::string heard;
  std::size_t shown = 0;
  float since = BEEP_GAP;
};
// The beep of this frame, if one sounds: effect 10, 12 or 11 of archive 100
// for voice 0, 1 or 2, never more often than 15 times a second.
std::optional<scene::Sound> beep_text(Beep& beep, const std::optional<DialogueView>& view, float dt);

// Code points of a UTF-8 text (a byte that starts no sequence counts as one).
std::size_t char_count(std::string_view text);

}  // namespace lumo::field
