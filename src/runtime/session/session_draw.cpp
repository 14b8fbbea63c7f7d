/*
 * Turns the session's current scene into one `gfx::Frame`. `draw` measures the window, keeps the
 * scale and origin of the two stacked screens in `k_`, `x0_` and `y0_`, and has `draw_scene` fill
 * two lists, `images` for movie pictures and `sprites` for the other flat drawing. The helpers
 * read those members, so their sizes are right only once `draw` has set them. Position in the
 * lists decides what covers what, which makes the order of the calls matter. The title, its
 * questions, movies and the volume label are measured in units of `k_`, the field's message window
 * by `field_scale` from the whole window.
 */
#include <algorithm>
#include <cmath>

#include "config/tr.hpp"
#include "core/checked.hpp"
#include "core/utf8.hpp"
#include "runtime/app/screen_state.hpp"
#include "runtime/gfx/layout.hpp"
#include "runtime/gfx/list_window.hpp"
#include "runtime/gfx/ui_pictures.hpp"
#include "runtime/input/input.hpp"
#include "runtime/session/attitude_band.hpp"
#include "runtime/session/game_session.hpp"

namespace lumo::session {
namespace {

using gfx::Rect;
using gfx::Rgb;
using gfx::Sprite;

constexpr Rgb WHITE{255, 255, 255};
constexpr Rgb GREY{140, 140, 150};
constexpr Rgb SUBTITLE{230, 230, 230};
constexpr std::array<double, 3> TITLE_CLEAR{0.02, 0.02, 0.05};
// The title menu's entries show these texts of its table, top to bottom.
constexpr std::array<std::uint32_t, 3> MENU_ENTRIES{2, 0, 3};
// This one text holds both questions of the erase dialogue; `draw_question` cuts it at its tags.
constexpr std::uint32_t QUESTION_TEXT = 1200;
constexpr std::uint32_t ERASED_TEXT = 1201;
constexpr std::uint32_t YES_TEXT = 61;
constexpr std::uint32_t NO_TEXT = 62;
// Shown when the journal could not be erased: the table has no text for it.
constexpr std::string_view ERASE_FAILED = "Le journal n'a pas pu être effacé.";

// The lines are views into `text`, which must outlive them. Empty lines are kept, but a final line
// break adds none: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The game's control characters, which the message window does not show.
bool is_control(char32_t c) { return c >= 0xF100 && c <= 0xF1FF; }

// The text without its control characters, and how many of the first
// `shown` characters remain once they are gone.
std::pair<std::string, std::size_t> visible_text(std::string_view text, std::size_t shown) {
  // `index` counts the characters of the input and `kept` those that survive. With "A", a control
  // character and "B", `shown` = 2 gives "AB" and 1: the control character used up the second
  // place.
  std::string out;
  out.reserve(text.size());
  std::size_t kept = 0;
  std::size_t index = 0;
  while (!text.empty()) {
    const auto seq = core::utf8_sequence_at(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    // A byte that starts no valid sequence is copied as one character, so the loop always moves
    // on.
    const std::size_t length = seq ? seq->length : 1;
    if (!seq || !is_control(seq->code_point)) {
      out.append(text.substr(0, length));
      if (index < shown) ++kept;
    }
    ++index;
    text.remove_prefix(length);
  }
  return {std::move(out), kept};
}

// The field menu over the field, slid in during its first 0.16 s: every
// sprite it adds fades in and rises by 3 % of the window's height.
void draw_field_menu(GameSession& s, gfx::GpuDevice& gpu, gfx::Sprites& sprites, const FieldMenuView& view, float w,
                     float h) {
  // Views without rubrics are lists the message window shows.
  if (view.menu.rubrics.empty()) return;
  MenuSkin skin{.black = s.black, .white = s.white, .frame = s.window_frame, .cursor = s.cursors[0]};
  skin.down = s.cursors[1];
  skin.up = s.cursors[2];
  skin.eq_back = s.eq_back;
  skin.eq_frame = s.eq_frame;
  skin.eq_name_tag = s.eq_name_tag;
  skin.equipped_mark = s.equipment_mark;
  skin.tabs = s.equipment_tabs;
  skin.sorts = s.sort_buttons;
  skin.corners = s.equipment_cursors;
  skin.bg_st = s.bg_st;
  skin.bg_ii0 = s.bg_ii0;
  skin.tmap_base = s.tmap_base;
  skin.tmuo = s.tmuo;
  // Each path is loaded on its first use and the result kept in `menu_pictures`. The lookup comes
  // before `emplace` because the arguments of `emplace` would run the load on every call.
  skin.picture = [&s, &gpu](const std::string& path) {
    auto it = s.menu_pictures.find(path);
    if (it == s.menu_pictures.end())
      it = s.menu_pictures.emplace(path, gfx::load_pac_texture(s.assets, gpu, s.textures, path, std::nullopt, nullptr))
               .first;
    return it->second;
  };
  skin.icon = [&s, &gpu](const party::ItemIcon& icon) -> std::optional<gfx::TexId> {
    if (icon.letter.empty()) return std::nullopt;
    return gfx::d_sheet(s.menu_icons, s.assets, gpu, s.textures, icon.letter.front(), icon.model);
  };
  // Marks where the menu's own sprites begin, so that the slide below leaves those already in the
  // list alone.
  const std::size_t first = sprites.size();
  draw_menu(sprites, s.textures, gpu, *s.font, skin, view, w, h, s.field_time, key_labels(s.controls, s.pad_in_use),
            app::touch_insets().shown());
  constexpr float SLIDE = 0.16F;
  // Written as a negation so that a time that is not a number also ends here, with the menu fully
  // shown.
  if (!(s.field_time < SLIDE)) return;
  // `u` falls from 1 to 0 and `e` rises quickly, then slows. At 0.08 s `u` is 0.5 and `e` is
  // 0.875: the sprites have 87.5 % of their opacity and stand 0.375 % of the window's height below
  // their final place.
  const float u = 1.0F - std::min(std::max(s.field_time, 0.0F) / SLIDE, 1.0F);
  const float e = 1.0F - u * u * u;
  for (std::size_t i = first; i < sprites.size(); ++i) {
    sprites[i].color[3] *= e;
    sprites[i].rect[1] += (1.0F - e) * 0.03F * h;
  }
}

}  // namespace

// Rises over the first half second, falls over the last one and is capped at 1 between them. The
// outer `max` keeps it at 0 once `LOGO_SECONDS` have passed.
float logo_alpha(float t) { return std::max(0.0f, std::min({2.0f * t, 1.0f, 2.0f * (LOGO_SECONDS - t)})); }

std::string volume_text(std::uint32_t step) {
  // The cap also keeps `fill_n` inside the bar, which is `MAX_VOLUME` characters long. Step 3 of
  // 10 gives "|||.......".
  step = std::min(step, config::MAX_VOLUME);
  if (step == 0) return std::string(config::tr("Volume : muet"));
  std::string bar(config::MAX_VOLUME, '.');
  std::fill_n(bar.begin(), step, '|');
  return config::format_named(config::tr("Volume : {bar} {n}/{max}"),
                              {{"bar", bar}, {"n", step}, {"max", config::MAX_VOLUME}});
}

// Text size in window pixels for `n` units of the stacked screens, never below 8 so that it stays
// readable. With `text_scale` 1, `n` = 9 gives 23 at a scale of 2.5, and 8 at a scale of 0.5,
// where rounding alone would give 5.
std::uint32_t GameSession::px(float n) const {
  return std::max(core::saturating_cast<std::uint32_t>(std::round(n * k_ * text_scale)), 8u);
}

// The largest scale at which one 256 by 192 screen fits the window: 1920 by 1080 gives min(7.5,
// 5.625) = 5.625.
float GameSession::field_scale(float w, float h) { return std::min(w / 256.0f, h / 192.0f); }

// Counterpart of `px` for what follows the whole window; it does not depend on `k_`.
std::uint32_t GameSession::field_px(float n, float w, float h) const {
  return std::max(core::saturating_cast<std::uint32_t>(std::round(n * field_scale(w, h) * text_scale)), 8u);
}

// `y` is the top of the text and `x` its left edge, or its middle when `centred`. The text is
// rendered at its final pixel size and drawn unscaled. An empty string adds no sprite.
void GameSession::text(gfx::GpuDevice& gpu, gfx::Sprites& sprites, std::string_view str, float n, Rgb color, float x,
                       float y, bool centred, float alpha) {
  if (str.empty()) return;
  const gfx::TexId tex = textures.text(gpu, *font, str, px(n), color);
  const gfx::GpuTexture& t = textures.get(tex);
  const float w = static_cast<float>(t.width);
  sprites.push_back(Sprite{
      tex, {centred ? x - w / 2.0f : x, y, w, static_cast<float>(t.height)}, {1.0f, 1.0f, 1.0f, alpha}, gfx::kFullUv});
}

// A number the table lacks shows as "?", so a missing text is visible instead of leaving a blank
// entry.
std::string GameSession::menu_text(std::uint32_t number) const {
  const auto it = title_menu_texts.find(number);
  if (it == title_menu_texts.end()) return "?";
  return services.clean ? services.clean(it->second) : it->second;
}

gfx::Frame GameSession::draw(gfx::GpuDevice& gpu, std::span<const gfx::Sprite> pad_sprites) {
  gfx::Frame frame;
  const gfx::Layout layout = gfx::Layout::of(gpu.size());
  // A window too small to draw in returns an empty frame before any member changes.
  if (!layout.drawable()) return frame;
  k_ = layout.scale;
  x0_ = layout.x0();
  y0_ = layout.y0();
  const float w = layout.width;
  const float h = layout.height;
  // The first drawn frame loads the menu pictures only if its scene shows them; otherwise the
  // second one does, whatever the scene. The first frame thus does not wait for pictures it has no
  // use for.
  if (!menu_pictures_loaded_ && (drawn_ || shows_menu_pictures(scene.kind))) load_menu_pictures(gpu);
  drawn_ = true;

  gfx::Sprites sprites;
  std::vector<gfx::SpriteDraw> images;
  draw_scene(gpu, frame, sprites, images);
  draw_volume(gpu, sprites);

  const Rect whole{0.0f, 0.0f, w, h};
  if (overlay_movie) {
    // The movie replaces what the scene and the volume label have drawn, except black sprites
    // covering exactly the whole window. Those stay in the list ahead of the movie's subtitle.
    std::erase_if(sprites, [&](const Sprite& s) { return s.tex != black || s.rect != whole; });
    frame.clear = {0.0, 0.0, 0.0};
    images.clear();
    draw_movie(gpu, *overlay_movie, sprites, images);
  }
  // The fade covers the session's and the field's sprites; the touch pad
  // stays visible over it.
  if (fade > 0.0f) sprites.push_back(Sprite{black, whole, {1.0f, 1.0f, 1.0f, fade}, gfx::kFullUv});

  // This replaces `frame.sprites`, so anything a scene put there directly would be lost; scenes go
  // through the two lists. Movie pictures come first and lie under every other sprite, their
  // subtitle included.
  frame.sprites = std::move(images);
  gfx::append_sprites(frame, textures, sprites);
  gfx::append_sprites(frame, textures, pad_sprites);
  if (scene.kind == SceneKind::Field && scene.field && !overlay_movie)
    gfx::append_sprites(frame, textures, scene.field->overlay_sprites(w, h));
  // Comes after the last `append_sprites`, which is still given the textures.
  textures.end_frame(gpu);
  return frame;
}

void GameSession::draw_scene(gfx::GpuDevice& gpu, gfx::Frame& frame, gfx::Sprites& sprites,
                             std::vector<gfx::SpriteDraw>& images) {
  const gfx::Layout layout = gfx::Layout::of(gpu.size());
  const Rect top = layout.top_screen();
  const Rect bottom = layout.bottom_screen();
  switch (scene.kind) {
    case SceneKind::Logos:
      // An index past the last logo draws nothing.
      if (scene.logo < logos.size())
        sprites.push_back(Sprite{logos[scene.logo], top, {1.0f, 1.0f, 1.0f, logo_alpha(scene_time)}, gfx::kFullUv});
      break;
    case SceneKind::Title: {
      frame.clear = TITLE_CLEAR;
      draw_title_pictures(sprites);
      // The line blinks 1.5 times a second: of each 0.67 s it is shown for about 0.47 s and hidden
      // for 0.2 s.
      const float phase = 1.5f * scene_time;
      if (phase - std::floor(phase) < 0.7f) {
        const std::string_view line = config::tr("Appuyez sur START");
        text(gpu, sprites, line, 12, WHITE, x0_ + 128.0f * k_, bottom[1] + 120.0f * k_, true);
      }
      break;
    }
    case SceneKind::TitleMenu:
      frame.clear = TITLE_CLEAR;
      draw_title_menu(gpu, sprites);
      break;
    case SceneKind::Movie: draw_movie(gpu, *scene.movie, sprites, images); break;
    case SceneKind::Field:
      frame.clear = scene.field->clear_color();
      // A recruit being created is shown instead of the field.
      if (CreationDrawing* creation = scene.field->creation()) {
        // Leaving the case after these two calls keeps the battle, the menu, the messages and the
        // band off the creation's screen.
        creation->view(gpu, *font, textures, black, sprites);
        creation->draw_3d(frame, layout.width, layout.height);
        break;
      }
      // The battle's windows, the field menu, the message window over the
      // menu and a service's list over that; then the field's own sprites,
      // those of its main screen going beneath all of these, and last the
      // attitudes band.
      if (const auto battle = scene.field->battle_screen())
        draw_battle(gpu, sprites, *battle, layout.width, layout.height);
      if (const auto menu = scene.field->menu_view(); menu && !overlay_movie) {
        // The story page has its own drawing and does not go through `draw_field_menu`, so it gets
        // no slide. The map is passed as a callback because only the field knows which places were
        // seen.
        if (menu->menu.story) {
          const StorySkin skin{black, white, window_frame, bg_strdw, status_screen};
          draw_story_page(sprites, textures, gpu, *font, skin, *menu->menu.story, layout.width, layout.height,
                          app::touch_insets().right,
                          [&](gfx::Sprites& out, gfx::Rect rect) { scene.field->draw_story_map(out, rect); });
        } else {
          draw_field_menu(*this, gpu, sprites, *menu, layout.width, layout.height);
        }
      }
      if (const auto message = scene.field->message_view())
        draw_message(gpu, sprites, *message, layout.width, layout.height);
      if (const auto list = scene.field->counter_list()) {
        // The top edge of the message window is where the list has to end. Text size 11 and a unit
        // of at least 2 are the values `draw_message` uses too.
        const float message_top = gfx::text_window_rect(layout.width, layout.height, app::touch_insets())[1];
        // Over the message window, in its size.
        draw_counter_list(sprites, textures, gpu, *font, white, black, *list, layout.width, message_top,
                          field_px(11, layout.width, layout.height),
                          std::max(field_scale(layout.width, layout.height), 2.0f));
      }
      if (!overlay_movie) scene.field->draw(frame, layout.width, layout.height, textures, sprites);
      if (const auto band = scene.field->attitude_band(); band && !overlay_movie) {
        // Only the frame and the white picture are set; the other members of the skin keep their
        // defaults.
        gfx::WindowSkin skin;
        skin.frame = window_frame;
        skin.white = white;
        draw_attitude_band(sprites, gpu, *font, textures, skin, str_sgs, *band, layout.width, layout.height);
      }
      break;
    case SceneKind::CharaMake:
      scene.chara->view(gpu, *font, textures, black, sprites);
      scene.chara->draw_3d(frame, layout.width, layout.height);
      break;
  }
}

// Both pictures are optional, and a missing one leaves the clear colour on its screen.
void GameSession::draw_title_pictures(gfx::Sprites& sprites) const {
  const Rect top{x0_, y0_, 256.0f * k_, 192.0f * k_};
  const Rect bottom{x0_, y0_ + 192.0f * k_, 256.0f * k_, 192.0f * k_};
  if (title_top) sprites.push_back(Sprite{*title_top, top, gfx::kWhiteColor, gfx::kFullUv});
  if (title_bottom) sprites.push_back(Sprite{*title_bottom, bottom, gfx::kWhiteColor, gfx::kFullUv});
}

void GameSession::draw_title_menu(gfx::GpuDevice& gpu, gfx::Sprites& sprites) {
  draw_title_pictures(sprites);
  // Top of the lower screen: the menu and its question are placed from here.
  const float by = y0_ + 192.0f * k_;
  sprites.push_back(Sprite{
      black, {x0_ + 24.0f * k_, by + 40.0f * k_, 208.0f * k_, 112.0f * k_}, {0.0f, 0.0f, 0.1f, 0.85f}, gfx::kFullUv});
  // Rows are 30 units apart, starting at 52: the third stands at 112, inside the panel that runs
  // from 40 to 152.
  for (std::size_t i = 0; i < MENU_ENTRIES.size(); ++i) {
    const float row = static_cast<float>(i);
    // The second entry is the one that works without a journal. Grey is only a colour here: the
    // cursor is drawn on a grey entry as on a white one.
    const bool needs_journal = i != 1;
    const Rgb color = needs_journal && !journal_exists_ ? GREY : WHITE;
    text(gpu, sprites, menu_text(MENU_ENTRIES[i]), 11, color, x0_ + 44.0f * k_, by + (52.0f + 30.0f * row) * k_);
    if (i == scene.cursor) text(gpu, sprites, "▶", 10, WHITE, x0_ + 30.0f * k_, by + (53.0f + 30.0f * row) * k_);
  }
  // Drawn after the entries because its opaque box, from 100 to 184, has to cover the third one.
  if (question != Question::None) draw_question(gpu, sprites, by);
}

// Draws the box for the current `question`, in one of three forms: the wrapped `notice`, a result
// message, or one of the two questions with its answers. Only the last form goes on to the
// answers.
void GameSession::draw_question(gfx::GpuDevice& gpu, gfx::Sprites& sprites, float by) {
  sprites.push_back(Sprite{
      black, {x0_ + 8.0f * k_, by + 100.0f * k_, 240.0f * k_, 84.0f * k_}, {0.0f, 0.0f, 0.1f, 1.0f}, gfx::kFullUv});
  std::string body;
  if (question == Question::NotContinued) {
    // The reader's words may be long: wrapped into the box, at most six lines.
    float y = by + 106.0f * k_;
    // 224 is the box's width of 240 less 8 on each side. Six lines of 13 units starting at 106 end
    // at 184, the bottom of the box, which is why a seventh is cut.
    auto lines = font->wrap(notice, static_cast<float>(px(9)), 224.0f * k_);
    if (lines.size() > 6) lines.resize(6);
    for (const std::string& line : lines) {
      if (!line.empty()) text(gpu, sprites, line, 9, WHITE, x0_ + 16.0f * k_, y);
      y += 13.0f * k_;
    }
    return;
  }
  if (question == Question::Erased || question == Question::Failed) {
    if (question == Question::Failed) {
      body = std::string(config::tr(ERASE_FAILED));
    } else if (const auto it = title_menu_texts.find(ERASED_TEXT); it != title_menu_texts.end()) {
      body = it->second;
    }
  } else if (const auto it = title_menu_texts.find(QUESTION_TEXT); it != title_menu_texts.end()) {
    const std::string_view whole = it->second;
    // "A<NOYES>B<LB_A>C" gives "A" for the first question and "B" for the second; 7 is the length
    // of "<NOYES>". Without that tag the first question shows the whole text and the second has an
    // empty body above its answers.
    const auto split = whole.find("<NOYES>");
    if (question == Question::First) {
      body = whole.substr(0, split);
    } else if (split != std::string_view::npos) {
      const std::string_view rest = whole.substr(split + 7);
      body = rest.substr(0, rest.find("<LB_A>"));
    }
  }
  // Has to follow the cuts above, because cleaning can remove the very tags they look for.
  if (services.clean) body = services.clean(body);
  float y = by + 106.0f * k_;
  for (const std::string_view line : lines_of(body)) {
    if (!line.empty()) text(gpu, sprites, line, 9, WHITE, x0_ + 16.0f * k_, y);
    // An empty line still takes its height, so blank lines in the text separate paragraphs.
    y += 13.0f * k_;
  }
  if (question != Question::First && question != Question::Second) return;
  // Exactly one of the two is selected, since both derive from `answer`: true marks yes, false
  // marks no.
  const std::array<std::pair<std::uint32_t, bool>, 2> choices{{{YES_TEXT, answer}, {NO_TEXT, !answer}}};
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const auto [number, selected] = choices[i];
    // The spaces stand in for the arrow, so that both labels begin at about the same place.
    const std::string label = std::string(selected ? "▶ " : "   ") + menu_text(number);
    text(gpu, sprites, label, 10, WHITE, x0_ + 160.0f * k_, by + (140.0f + 18.0f * static_cast<float>(i)) * k_);
  }
}

void GameSession::draw_movie(gfx::GpuDevice& gpu, const MoviePlayer& movie, gfx::Sprites& sprites,
                             std::vector<gfx::SpriteDraw>& images) {
  const std::array<Rect, 2> screens{Rect{x0_, y0_, 256.0f * k_, 192.0f * k_},
                                    Rect{x0_, y0_ + 192.0f * k_, 256.0f * k_, 192.0f * k_}};
  // The position in the list chooses the screen, so a null first image leaves the top screen empty
  // and does not move the second one up. Images beyond the second are ignored.
  const auto shown = movie.images();
  for (std::size_t i = 0; i < std::min(shown.size(), screens.size()); ++i) {
    if (shown[i]) images.push_back(gfx::SpriteDraw{shown[i], screens[i], gfx::kWhiteColor, gfx::kFullUv});
  }
  // Goes to `sprites` and not to `images`, which puts the words over the picture.
  if (const auto subtitle = movie.subtitle(); subtitle && !subtitle->empty())
    text(gpu, sprites, *subtitle, 9, SUBTITLE, x0_ + 128.0f * k_, y0_ + 80.0f * k_, true);
}

void GameSession::draw_message(gfx::GpuDevice& gpu, gfx::Sprites& sprites, const MessageView& view, float w, float h) {
  // The field fills the window, and so does its message window (a share of
  // the window's height): its words and margins follow the window's one
  // screen, as the field menu's canvas does, not the two stacked screens
  // of the title, which would leave them half as large in a 4:3 window.
  const float k = field_scale(w, h);
  // `u` is the unit of borders and margins, never below 2 pixels so that the thin frame survives
  // in a small window.
  const float u = std::max(k, 2.0f);
  const std::uint32_t size = field_px(11, w, h);
  const float line_step = 1.35f * static_cast<float>(size);
  // From here `c` is the number of typed characters still to be drawn, control characters already
  // taken off.
  auto [shown_text, c] = visible_text(view.text, view.shown);

  Rect rect = gfx::text_window_rect(w, h, app::touch_insets());
  // The width leaves 6 units on each side, matching the left margin the lines get below. The full
  // text is wrapped, not just its typed part, so words do not jump to another line while typing.
  const std::vector<std::string> lines = font->wrap(shown_text, static_cast<float>(size), rect[2] - 12.0f * u);
  const float n = static_cast<float>(lines.size());
  // In a 1024 by 768 window with `text_scale` 1, `u` is 4, the size 44 and the step 59.4: three
  // lines need 40 + 178.2 = 218.2 pixels.
  const float need = 10.0f * u + line_step * n;
  if (need > rect[3]) {
    // A window that stands in the lower half grows upwards.
    if (rect[1] >= 0.5f * h) rect[1] -= need - rect[3];
    // Set after the shift above, which needs the old height: together they keep the bottom edge
    // where it was.
    rect[3] = need;
  }
  // The shake is given for a screen 192 pixels high: at a height of 768 a shake of 2 moves the
  // window by 8 pixels.
  const float X = rect[0] + view.shake[0] * h / 192.0f;
  const float Y = rect[1] + view.shake[1] * h / 192.0f;
  const float W = rect[2];
  const float H = rect[3];

  float top = 0.0f;
  // Three nested rectangles, back to front: a dark rim one unit outside, the white frame, and the
  // dark inside one unit in, which leaves a white line one unit wide.
  if (!view.boxless) {
    sprites.push_back(
        Sprite{black, {X - u, Y - u, W + 2.0f * u, H + 2.0f * u}, {1.0f, 1.0f, 1.0f, 0.95f}, gfx::kFullUv});
    sprites.push_back(Sprite{white, {X, Y, W, H}, gfx::kWhiteColor, gfx::kFullUv});
    sprites.push_back(
        Sprite{black, {X + u, Y + u, W - 2.0f * u, H - 2.0f * u}, {0.02f, 0.02f, 0.1f, 1.0f}, gfx::kFullUv});
    top = Y + 5.0f * u;
  } else {
    // Without a box the block of lines is centred on the height of the whole window.
    top = (h - line_step * n) / 2.0f;
  }

  // The outline's offset, at least one pixel so that it does not vanish in a small window.
  const float e = std::max(k, 1.0f);
  for (const std::string& line : lines) {
    if (c == 0) break;
    const std::size_t m = core::code_points(line).size();
    // The typed share of the line: 5 of 10 characters give 0.5. The sprite's width and its texture
    // range are both cut to it, which uncovers the line from the left without rendering a new
    // texture for each character. The `max` avoids dividing by zero on an empty line.
    const float f = static_cast<float>(std::min(c, m)) / static_cast<float>(std::max<std::size_t>(m, 1));
    float line_height = 0.0f;
    if (!line.empty()) {
      const gfx::TexId tex = textures.text(gpu, *font, line, size, WHITE);
      const gfx::GpuTexture& t = textures.get(tex);
      const float tw = static_cast<float>(t.width);
      line_height = static_cast<float>(t.height);
      const float x = view.centered ? (w - tw) / 2.0f : X + 6.0f * u;
      const std::array<float, 4> uv{0.0f, 0.0f, f, 1.0f};
      // Four black copies, moved one step to each side, go in first so that the white text lies on
      // top of them.
      if (view.outlined) {
        const std::array<std::array<float, 2>, 4> moves{{{-e, 0.0f}, {e, 0.0f}, {0.0f, -e}, {0.0f, e}}};
        for (const auto& [dx, dy] : moves)
          sprites.push_back(Sprite{tex, {x + dx, top + dy, tw * f, line_height}, {0.0f, 0.0f, 0.0f, view.alpha}, uv});
      }
      sprites.push_back(Sprite{tex, {x, top, tw * f, line_height}, {1.0f, 1.0f, 1.0f, view.alpha}, uv});
    }
    top += 0.95f * line_height;
    // The extra 1 is the space or line break at which the line was wrapped. With "Hello" and
    // "you", `c` = 8 leaves 8 - 6 = 2 letters for the second line. The comparison keeps the
    // unsigned value from wrapping below zero; reaching 0 ends the loop.
    c = c > m + 1 ? c - (m + 1) : 0;
  }

  if (!view.choice) return;
  // The answer box shares the message window's right edge and, as its height is also 0.16 of `h`,
  // ends three units above it. It follows the shake because it is placed from `X` and `Y`.
  const float R = X + W;
  const float T = Y - 0.16f * h - 3.0f * u;
  const float bw = 0.18f * w;
  const float bh = 0.16f * h;
  sprites.push_back(Sprite{white, {R - bw - u, T - u, bw + 2.0f * u, bh + 2.0f * u}, gfx::kWhiteColor, gfx::kFullUv});
  sprites.push_back(Sprite{black, {R - bw, T, bw, bh}, {0.02f, 0.02f, 0.1f, 1.0f}, gfx::kFullUv});
  const std::array<std::string_view, 2> answers{config::tr("Oui"), config::tr("Non")};
  for (std::size_t i = 0; i < answers.size(); ++i) {
    // Index 0 is yes and 1 is no; any other value of `choice` would mark neither.
    const std::string label = std::string(i == *view.choice ? "▶ " : "   ") + std::string(answers[i]);
    const gfx::TexId tex = textures.text(gpu, *font, label, size, WHITE);
    const gfx::GpuTexture& t = textures.get(tex);
    sprites.push_back(Sprite{tex,
                             {R - bw + 4.0f * u, T + 3.0f * u + 0.45f * bh * static_cast<float>(i),
                              static_cast<float>(t.width), static_cast<float>(t.height)},
                             gfx::kWhiteColor,
                             gfx::kFullUv});
  }
}

// Hands the battle's overlays their surroundings. They get the full window size but the scale `k_`
// of the stacked screens, along with the space the touch pad takes, read anew at each call.
void GameSession::draw_battle(gfx::GpuDevice& gpu, gfx::Sprites& sprites, const battle::BattleScreen& screen, float w,
                              float h) {
  const app::TouchInsets pad = app::touch_insets();
  battle::OverlayPlace place;
  place.w = w;
  place.h = h;
  place.k = k_;
  place.text_scale = text_scale;
  place.pad_shown = pad.shown();
  place.pad_left = pad.left;
  place.pad_right = pad.right;
  place.pad_bottom = pad.bottom;
  place.pad_corner_x = pad.corner.x;
  place.black = black;
  place.white = white;
  place.styles = screen.styles;
  battle::draw_overlays(sprites, gpu, *font, textures, screen.view, place);
}

void GameSession::draw_volume(gfx::GpuDevice& gpu, gfx::Sprites& sprites) {
  if (volume_shown <= 0.0f || !services.volume) return;
  // The label is opaque while `volume_shown` is 1 or more and fades out as it falls from 1 to 0.
  const float alpha = std::min(volume_shown, 1.0f);
  const std::string label = volume_text(services.volume->get());
  const gfx::TexId tex = textures.text(gpu, *font, label, px(10), WHITE);
  const gfx::GpuTexture& t = textures.get(tex);
  const float tw = static_cast<float>(t.width);
  const float th = static_cast<float>(t.height);
  // Placed from the window's corner, not from `x0_` and `y0_`. The box is 12 units wider and 6
  // higher than the text, which leaves the 6 and 3 units of margin used below.
  sprites.push_back(Sprite{
      black, {6.0f * k_, 6.0f * k_, tw + 12.0f * k_, th + 6.0f * k_}, {0.0f, 0.0f, 0.1f, 0.8f * alpha}, gfx::kFullUv});
  sprites.push_back(Sprite{tex, {12.0f * k_, 9.0f * k_, tw, th}, {1.0f, 1.0f, 1.0f, alpha}, gfx::kFullUv});
}

}  // namespace lumo::session
