/*
 * Types a window's text page by page, turns key presses into a skip, a page turn, an answer or a
 * close, and works out from that text what is drawn and heard. Dialogue::make builds the record
 * that update_dialogue advances each frame, and the view functions reduce a record to a
 * DialogueView. fire_cues and beep_text then read that view, each with its own memory between
 * frames, so that a cue or a beep is not repeated while the same page stays up. Lengths and
 * positions are counted in code points, not bytes.
 */
#include "runtime/field/talk/dialogue.hpp"

#include <algorithm>
#include <cmath>

#include "core/checked.hpp"
#include "core/utf8.hpp"
#include "runtime/input/input.hpp"
#include "runtime/map/message.hpp"
#include "runtime/scene/stage.hpp"

namespace lumo::field {

// Bytes that start no sequence move on by one, so malformed text still reaches the end of the
// loop.
std::size_t char_count(std::string_view text) {
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  std::size_t n = 0;
  for (std::size_t at = 0; at < bytes.size(); ++n) {
    const auto seq = core::utf8_sequence_at(bytes.subspan(at));
    at += seq ? seq->length : 1;
  }
  return n;
}

std::optional<Dialogue> Dialogue::make(std::string_view line, std::string_view hero,
                                       std::optional<scene::Context> after) {
  Dialogue d;
  if (const auto c = map::npc::split_choice(line)) {
    d.pages = map::npc::pages(c->question, hero);
    d.choice = std::pair{map::npc::pages(c->yes, hero), map::npc::pages(c->no, hero)};
  } else {
    d.pages = map::npc::pages(line, hero);
  }
  // Only the question's own pages count here: a choice whose question expands to nothing gives no
  // window, even if its answers have pages.
  if (d.pages.empty()) return std::nullopt;
  d.after = std::move(after);
  return d;
}

const std::string* Dialogue::current() const { return page < pages.size() ? &pages[page] : nullptr; }

std::array<float, 2> shake_offset(std::optional<float> countdown) {
  if (!countdown) return {0.0F, 0.0F};
  const auto up = core::saturating_cast<std::int64_t>(std::ceil(*countdown));
  // The second modulo keeps the index in 0 to 3 for a negative countdown too. A countdown of 29.5
  // rounds up to 30, 30 mod 4 is 2, and the offset is (0, -3).
  const auto i = static_cast<std::size_t>(((up % 4) + 4) % 4);
  constexpr std::array<float, 4> X{-2.0F, 0.0F, 0.0F, 0.0F};
  constexpr std::array<float, 4> Y{0.0F, 0.0F, -3.0F, 0.0F};
  return {X[i], Y[i]};
}

namespace {

std::size_t whole(float shown) { return core::saturating_cast<std::size_t>(shown); }

}  // namespace

std::optional<DialogueView> dialogue_view_of(const Dialogue& d) {
  const std::string* text = d.current();
  if (!text) return std::nullopt;
  return DialogueView{
      .choice = d.cursor, .text = *text, .shown = whole(d.shown), .voice = d.voice, .shake = shake_offset(d.shake)};
}

std::optional<DialogueView> message_view_of(const scene::Message& m) {
  if (m.closed && !m.caption) return std::nullopt;
  if (m.page >= m.pages.size()) return std::nullopt;
  DialogueView v{.choice = std::nullopt,
                 .text = m.pages[m.page],
                 .shown = whole(m.shown),
                 .centered = m.centered,
                 .boxless = m.boxless || m.caption.has_value(),
                 .alpha = m.alpha(),
                 .silent = m.silent,
                 .outlined = m.outlined,
                 .voice = m.voice,
                 .shake = {0.0F, 0.0F}};
  // A negative cursor leaves the choice empty, since the cast would turn it into a huge index.
  if (m.cursor && *m.cursor >= 0) v.choice = static_cast<std::size_t>(*m.cursor);
  if (m.shake) v.shake = shake_offset(static_cast<float>(m.shake->left));
  return v;
}

DialogueView counter_view(std::string_view text, std::size_t shown, std::optional<std::size_t> choice) {
  return DialogueView{.choice = choice, .text = text, .shown = shown};
}

std::optional<DialogueView> first_view(std::span<const ViewSource> sources) {
  for (const ViewSource& s : sources)
    if (s.present) return s.view;
  return std::nullopt;
}

DialogueKeys dialogue_keys(const input::Input& in) {
  using input::Action;
  return {.confirm = in.pressed(Action::Confirm),
          .cancel = in.pressed(Action::Cancel),
          .up = in.pressed(Action::Up),
          .down = in.pressed(Action::Down)};
}

// True on the first frame after each third of a second. With dt = 1/60 the window is 0.05: time
// 1.01 gives t = 3.03 and presses, while the next frame gives about 3.08 and does not.
bool auto_press(double time, float dt) {
  const double t = time * 3.0;
  if (!std::isfinite(t)) return false;
  return t - std::floor(t) < static_cast<double>(dt) * 3.0;
}

bool update_dialogue(std::optional<Dialogue>& dialogue, DialogueKeys keys, float dt, std::vector<scene::Sound>& sounds,
                     std::optional<Dialogue>& closed) {
  if (!dialogue) return false;
  Dialogue& d = *dialogue;
  const std::string* text = d.current();
  const float length = text ? static_cast<float>(char_count(*text)) : 0.0F;
  d.shown = std::min(d.shown + dt * TYPING_RATE, length);

  // Typing goes on during a shake, but keys are dropped until the countdown ends. It falls by 60 a
  // second, so SHAKE_STEPS lasts half a second.
  if (d.shake) {
    *d.shake -= dt * TYPING_RATE;
    if (!(*d.shake > 0.0F)) d.shake.reset();
    return true;
  }
  const auto close = [&] {
    // A moved-from optional still holds a value, so the reset is what marks the window as shut.
    // `d` refers into it and must not be used after close().
    closed = std::move(dialogue);
    dialogue.reset();
  };

  if (d.cursor) {
    if (keys.up || keys.down) d.cursor = 1 - *d.cursor;
    std::optional<std::size_t> picked;
    // Confirm wins when both keys are down; Cancel alone answers no.
    if (keys.confirm)
      picked = d.cursor;
    else if (keys.cancel)
      picked = 1;
    if (!picked) return true;
    if (!keys.cancel) sounds.emplace_back(scene::sound::Se{MENU_SE_ARCHIVE, MENU_SE});
    d.answer = static_cast<std::int32_t>(*picked);
    // The cursor is raised below only while `choice` is set, so it can be dereferenced here.
    // Clearing it afterwards makes the answer's last page close the window instead of asking
    // again.
    auto choice = std::move(*d.choice);
    d.pages = *picked == 0 ? std::move(choice.first) : std::move(choice.second);
    d.choice.reset();
    d.page = 0;
    d.shown = 0.0F;
    d.cursor.reset();
    if (d.pages.empty()) close();
    return true;
  }

  if (!keys.confirm && !keys.cancel) return true;
  if (d.shown < length) {
    d.shown = length;
  } else if (d.page + 1 < d.pages.size()) {
    ++d.page;
    d.shown = 0.0F;
  } else if (d.choice) {
    // The press after the question's last page raises its Yes/No, on yes.
    d.cursor = 0;
  } else {
    close();
  }
  return true;
}

CueEvents fire_cues(CuesFired& fired, const std::optional<DialogueView>& view) {
  CueEvents out;
  if (!view) return out;
  const std::u32string chars = core::code_points(view->text);
  std::vector<std::pair<std::size_t, std::uint32_t>> cues;
  for (std::size_t k = 0; k < chars.size(); ++k)
    if (const auto c = map::npc::cue(chars[k])) cues.emplace_back(k, *c);
  if (cues.empty()) return out;
  if (fired.text != view->text) fired = {std::string(view->text), 0};
  for (std::size_t k = fired.count; k < cues.size(); ++k) {
    // Cues are in text order, so the first one not yet typed ends the scan. With cues at 3 and 10
    // and 8 characters shown, the first fires, and the next frame resumes at the second.
    if (cues[k].first >= view->shown) break;
    if (cues[k].second == map::npc::SHAKE_CUE - map::npc::CUE_BASE)
      out.shake = true;
    else
      out.fanfares.push_back(cues[k].second);
    ++fired.count;
  }
  return out;
}

std::optional<scene::Sound> beep_text(Beep& beep, const std::optional<DialogueView>& view, float dt) {
  beep.since += dt;
  if (!view || view->silent) {
    // Forgetting the text makes the same line count as new when it is shown again.
    beep.heard.clear();
    beep.shown = 0;
    return std::nullopt;
  }
  const bool same = beep.heard == view->text;
  const bool due =
      ((!same && view->shown >= 1) || (same && view->shown > beep.shown)) && view->shown <= char_count(view->text);
  std::optional<scene::Sound> out;
  if (due && beep.since >= BEEP_GAP) {
    constexpr std::array<std::uint32_t, 3> BY_VOICE{10, 12, 11};
    out = scene::sound::Se{MENU_SE_ARCHIVE, BY_VOICE[std::min<std::size_t>(view->voice, 2)]};
    beep.since = 0.0F;
  }
  // The memory moves on even when the gap held the beep back, so skipped characters do not sound
  // later.
  if (!same) beep.heard = std::string(view->text);
  beep.shown = view->shown;
  return out;
}

}  // namespace lumo::field
