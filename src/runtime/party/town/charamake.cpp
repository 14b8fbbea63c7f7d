/*
 * Drives the character-creation screen from input to a finished look. Pointer presses become the
 * same Confirm and Cancel actions the keys give; choose then handles a page's grid or the name,
 * and other_phase handles the tabs, the question and the closing sequence. Choices are kept
 * separately for the two sexes, and update compares them with a snapshot from the start of the
 * frame to decide whether the look and figurine must be made again. While a platform text input is
 * open, the rest of the flow waits for its answer.
 */
#include "runtime/party/town/charamake.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "config/tr.hpp"
#include "core/checked.hpp"
#include "core/utf8.hpp"
#include "formats/bytes.hpp"
#include "runtime/gfx/figurine.hpp"
#include "runtime/hero/hero.hpp"
#include "runtime/party/member.hpp"

namespace lumo::party::charamake {

namespace {

using input::Action;

// In each pair the eye and target share x and y, so the view runs straight along z. go_to picks
// the close pair for the face and eyes, and the front pair serves the hero's final turn.
constexpr glm::vec3 kEye{13.0F, 15.5F, 66.7998046875F};
constexpr glm::vec3 kTarget{13.0F, 15.5F, 0.0F};
constexpr glm::vec3 kCloseEye{9.0F, 18.5F, 47.0F};
constexpr glm::vec3 kCloseTarget{9.0F, 18.5F, 0.0F};
constexpr glm::vec3 kFrontEye{0.0F, 15.5F, 66.7998046875F};
constexpr glm::vec3 kFrontTarget{0.0F, 15.5F, 0.0F};

constexpr std::uint32_t kConfirmSound = 1;
constexpr std::uint32_t kChangeSound = 2;
constexpr std::uint32_t kAcceptSound = 5;

// A page's grid of cells: columns, rows, first cell's place, steps and size.
struct Grid {
  std::uint32_t columns, rows;
  float x, y, step_x, step_y, w, h;
};

// The default covers skin and eyes, four by two. The name page would land there too, but hit and
// choose deal with it before asking for a grid.
Grid grid_of(Page p) {
  switch (p) {
    case Page::Sex: return {1, 2, 64, 48, 0, 48, 128, 32};
    case Page::Figure: return {5, 1, 32, 40, 40, 0, 32, 72};
    case Page::HairType:
    case Page::HairColour:
    case Page::Face: return {5, 2, 32, 40, 40, 40, 32, 32};
    default: return {4, 2, 40, 40, 48, 40, 32, 32};
  }
}

// Relies on the order of Page: sex and name lie outside the range and have no slot in choices.
bool owns_choice(Page p) { return p >= Page::Figure && p <= Page::Eyes; }
// Figure, page 2, maps to slot 0 and Eyes, page 7, to slot 5.
std::size_t choice_of(Page p) { return static_cast<std::size_t>(p) - 2; }

bool printable(char32_t c) { return c >= 32 && !(c >= 127 && c <= 159); }

// Counts code points rather than bytes, so an accented letter in one code point uses one place of
// NAME_LENGTH.
std::size_t length(std::string_view s) { return core::code_points(s).size(); }

// The first `most` code points of a text, without "<", which would open a tag
// in the messages that carry names.
std::string name_text(std::string_view s, std::size_t most) {
  std::string out;
  std::size_t n = 0;
  for (const char32_t c : core::code_points(s)) {
    if (n == most) break;
    // Skipped before n grows, so a dropped "<" does not use up one of the allowed characters.
    if (c == U'<') continue;
    core::append_utf8(out, c);
    ++n;
  }
  return out;
}

// Moves a share of the remaining distance that depends on elapsed time, not on the frame count:
// about 1/30 for a sixtieth of a second, about 64% for half a second. The snap at the end makes
// current exactly equal to goal, which the Turning phase tests for.
void ease(glm::vec3& current, const glm::vec3& goal, float dt) {
  if (glm::distance(current, goal) < 0.099853516F) {
    current = goal;
  } else {
    current += (goal - current) * (1.0F - std::pow(0.96666664F, 60.0F * dt));
  }
}

// Row 0 serves the male choices and row 1 the female ones, turning a cell index into a base
// number. The first male face cell gives 4, the first female one 1.
constexpr std::array<std::array<std::uint32_t, 10>, 2> kFace{
    {{4, 0, 1, 2, 3, 5, 6, 7, 8, 9}, {1, 0, 2, 3, 4, 5, 6, 7, 8, 9}}};
constexpr std::array<std::array<std::uint32_t, 10>, 2> kHair{
    {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {6, 0, 1, 2, 3, 4, 5, 7, 8, 9}}};
constexpr std::array<std::array<field::Build, 5>, 2> kBuild{{
    {{{3768, 4255}, {3637, 4136}, {3850, 4014}, {4132, 3891}, {3870, 3764}}},
    {{{3768, 4177}, {3641, 4091}, {3809, 3973}, {4132, 3891}, {3768, 3764}}},
}};

}  // namespace

// Points on the right or bottom edge count as outside, so adjoining areas do not overlap. If the
// screen began at x 600 with a unit of 2, a px of 700 would give 50.
std::optional<std::pair<float, float>> lower_screen_point(const Window& w, float px, float py) {
  const auto screens = gfx::side_by_side(w.width, w.height, w.pad);
  if (!screens || !(screens->unit > 0)) return std::nullopt;
  const auto [x, y, width, height] = screens->right_screen();
  if (!(px >= x && px < x + width && py >= y && py < y + height)) return std::nullopt;
  return std::pair{(px - x) / screens->unit, (py - y) / screens->unit};
}

// Finds the corners by running the projection backwards: clip-space corners go through the inverse
// of projection times view. The eased eye and target are used, not their goals, so the quad
// follows the camera as it moves.
std::array<gfx::MeshVertex, 6> backdrop_vertices(const std::array<glm::vec3, 4>& camera) {
  const float scale = hero::hero_scale();
  const glm::mat4 view = glm::lookAtRH(camera[2] * scale, camera[3] * scale, glm::vec3(0, 1, 0));
  const glm::mat4 projection = glm::perspectiveRH_ZO(glm::radians(30.0F), 4.0F / 3.0F, 0.05F, 100.0F);
  const glm::mat4 back = glm::inverse(projection * view);
  const auto corner = [&](float x, float y, float u, float v) {
    const glm::vec4 p = back * glm::vec4(x, y, 0.995F, 1.0F);
    gfx::MeshVertex m{};
    // The inverse projection leaves a w other than 1, so the division is needed to get a real
    // position.
    m.position = {p.x / p.w, p.y / p.w, p.z / p.w};
    m.uv = {u, v};
    m.color = {1, 1, 1, 1};
    return m;
  };
  // Clip y points up while v grows downwards, so the top corners take v 0.
  const auto tl = corner(-1, 1, 0, 0);
  const auto bl = corner(-1, -1, 0, 1);
  const auto br = corner(1, -1, 1, 1);
  const auto tr = corner(1, 1, 1, 0);
  return {tl, bl, br, tl, br, tr};
}

// Presets the choices of both sexes, so changing sex later shows that sex's own set. Goals and
// current camera start equal, so nothing eases on the first frame. apply_look runs while item_data
// is still empty, which gives the base numbers; table values come in with the next apply_look
// after it is filled.
CharaMake CharaMake::start(bool recruit, std::int32_t vocation, bool female, std::string name) {
  CharaMake m;
  const std::uint8_t r = recruit ? 1 : 0;
  m.choices[0] = {2, 0, 0, r, 3, 0};
  m.choices[1] = {2, r, static_cast<std::uint8_t>(recruit ? 0 : 3), r, 3, static_cast<std::uint8_t>(recruit ? 0 : 5)};
  m.camera = {kEye, kTarget, kEye, kTarget};
  m.recruit = recruit;
  m.vocation = vocation;
  m.female = female;
  m.cursor = female ? 1 : 0;
  m.name = std::move(name);
  m.look = field::Appearance::initial();
  m.apply_look();
  return m;
}

void CharaMake::play(std::uint32_t n) { sounds.emplace_back(scene::sound::Se{.archive = 100, .index = n}); }

// Darkens in sixteen steps over 90 frames at 60 a second, the integer division making the steps.
// At 0.75 s, 45 frames give 16 * 45 / 90 = 8, so the brightness is 0.5.
float CharaMake::brightness() const {
  if (!fade_running) return 1.0F;
  const auto frames = core::saturating_cast<std::uint32_t>(60.0F * fade_time);
  return 1.0F - static_cast<float>(16 * std::min<std::uint32_t>(frames, 90) / 90) / 16.0F;
}

// Picks one of 101 texts by the time spent on the screen. At a clock of 12.5 s, 12500 % 101 is 77,
// so the key is 21077 for a female character and 20077 otherwise.
std::string CharaMake::default_name() const {
  const auto ms = core::saturating_cast<std::uint64_t>(static_cast<double>(clock) * 1000.0);
  const auto n = static_cast<std::uint32_t>(ms % 101);
  const auto it = texts.find((female ? 21000U : 20000U) + n);
  // Without the creation texts the name would stay empty and Confirm would
  // offer nothing: fall back as the default companion names do.
  if (it == texts.end() || trim_spaces(it->second).empty()) return female ? "Iris" : "Yves";
  return name_text(it->second, NAME_LENGTH);
}

// False means no input could be opened, and offer_name then falls back on a default name. Once
// name_request is set, update does nothing but poll it.
bool CharaMake::ask_name() {
  if (!text_input) return false;
  auto request = text_input(std::string(config::tr(recruit ? "Nom de l'équipier" : "Nom du héros")), name, NAME_LENGTH);
  if (!request) return false;
  name_request = std::move(request);
  return true;
}

void CharaMake::take_name_request() {
  // The outer optional tells whether an answer has come, the inner one whether it holds text.
  std::optional<std::optional<std::string>> answer;
  {
    // Held just long enough to move the answer out, as the platform may fill it from elsewhere.
    const std::lock_guard guard(name_request->lock);
    answer = std::move(name_request->answer);
    name_request->answer.reset();
  }
  if (!answer) return;
  // Dropped even when the input was closed without text, otherwise the screen would go on waiting.
  name_request.reset();
  if (!*answer) return;
  const std::string typed = name_text(trim_spaces(**answer), NAME_LENGTH);
  // Checked again after filtering: a typed "<" is not blank, but name_text leaves nothing of it.
  if (trim_spaces(typed).empty()) return;
  name = typed;
  play(kAcceptSound);
  phase = Phase::Question;
  pick = 1;
}

// Enters a page from any phase and sets camera goals without moving the camera, which update eases
// over the next frames.
void CharaMake::go_to(Page p) {
  const bool close = p == Page::Face || p == Page::Eyes;
  camera[0] = close ? kCloseEye : kEye;
  camera[1] = close ? kCloseTarget : kTarget;
  if (p == Page::Eyes) {
    yaw_goal = REST_YAW;
    turning = true;
  }
  // Back from the name's question the typed name stays typed.
  if (p != page) name_typed = false;
  // Changed after the comparison above, which needs the page being left.
  page = p;
  auto& seen = reached[female ? 1 : 0];
  // Only grows, and separately for each sex: going back keeps later tabs open, while a change of
  // sex shows the tabs reached with that sex.
  seen = std::max(seen, static_cast<std::uint8_t>(p));
  phase = Phase::Choosing;
  // The cursor starts on the value already chosen, so entering a page changes nothing by itself.
  cursor = p == Page::Sex ? (female ? 1 : 0) : owns_choice(p) ? choices[female ? 1 : 0][choice_of(p)] : 0;
  if (p == Page::Name) {
    // An earlier request is let go first, so its late answer cannot reach the name.
    name_request.reset();
    (void)ask_name();
  }
}

// Records a choice without touching the look; update notices the difference at the end of the
// frame. Choosing the present value again makes no sound.
void CharaMake::select(std::uint32_t index) {
  const std::uint32_t now = page == Page::Sex   ? (female ? 1 : 0)
                            : owns_choice(page) ? choices[female ? 1 : 0][choice_of(page)]
                                                : 0;
  if (index == now) return;
  play(kChangeSound);
  if (page == Page::Sex) {
    female = index == 1;
  } else if (owns_choice(page)) {
    choices[female ? 1 : 0][choice_of(page)] = static_cast<std::uint8_t>(index);
  }
}

// Derives the whole look from the current sex's choices, preferring values from item_data and
// falling back on base numbers. Call it after changing choices or female outside update.
void CharaMake::apply_look() {
  const std::size_t s = female ? 1 : 0;
  const auto& c = choices[s];
  const std::uint32_t face_base = kFace[s][c[3] % 10];
  const std::uint32_t hair_base = kHair[s][c[1] % 10];
  const auto look_value = [&](std::uint32_t item) -> std::optional<std::uint32_t> {
    if (item_data.size() <= 1) return std::nullopt;
    const std::uint64_t count = *formats::read_u16(item_data, 0);
    // Stops at the stored count or at the end of the data, whichever comes first, so a truncated
    // table yields no value instead of a read past the end.
    for (std::uint64_t j = 0; j < count && 32 * j + 44 <= item_data.size(); ++j) {
      if (*formats::read_u16(item_data, 32 * j + 36) != item) continue;
      const std::uint32_t v = item_data[32 * j + 28] | (std::uint32_t{item_data[32 * j + 29]} << 8) |
                              (std::uint32_t{item_data[32 * j + 30]} << 16);
      // One 24-bit little-endian number holds both values: the low ten bits for male, the next ten
      // for female. A v of 0xC05 gives 5 and 3.
      return female ? (v >> 10) & 0x3FFU : v & 0x3FFU;
    }
    return std::nullopt;
  };
  // Without a table entry, female numbers follow ten after the male ones: the first female face
  // cell has base 1 and becomes 11.
  const auto sex_offset = static_cast<std::uint32_t>(10 * s);
  look.face = look_value(9020 + face_base).value_or(face_base + sex_offset);
  const auto hair = look_value(9000 + hair_base);
  // A table value is divided by ten, so 37 gives 3, while the fallback is used undivided.
  look.hair = hair ? *hair / 10 : hair_base + sex_offset;
  look.hair_colour = c[2];
  look.skin = c[4];
  look.eyes = c[5];
  look.build = kBuild[s][std::min<std::size_t>(c[0], 4)];
  if (!recruit) return;
  // A negative vocation wraps to a large one and takes the default clothes.
  starting_clothes(look, static_cast<std::uint32_t>(vocation), female);
  look.skyborn = false;
  look.worn.clear();
}

// Tests areas in order for the current phase and changes nothing. The question hides everything
// but its two answers, and the closing phases accept no pointer at all.
std::optional<Hit> CharaMake::hit(float x, float y) const {
  if (phase == Phase::Question) {
    if (x >= 192 && x < 256 && y >= 66 && y < 111) return Hit{y < 84 ? Hit::Kind::Yes : Hit::Kind::No, 0};
    return std::nullopt;
  }
  if (phase == Phase::Turning || phase == Phase::Finale || phase == Phase::Leaving) return std::nullopt;
  // Tabs not yet reached by this sex cannot be hit. Tab 3 spans x 152 up to but not including 168.
  const std::uint32_t tabs = std::min<std::uint32_t>(reached[female ? 1 : 0], 8);
  for (std::uint32_t k = 1; k <= tabs; ++k) {
    const float left = 120.0F + 16.0F * static_cast<float>(k - 1);
    if (y >= 8 && y < 24 && x >= left && x < left + 16) return Hit{Hit::Kind::Tab, k};
  }
  const auto in_button = [&](std::size_t cell, float bx, float by) {
    const auto it = cells.find(cell);
    // A button with no loaded cell keeps a 16 by 16 area at its base position.
    const CellArea a = it == cells.end() ? CellArea{} : it->second;
    const float x0 = bx + a.offset_x;
    const float y0 = by + a.offset_y;
    return x >= x0 && x < x0 + a.width && y >= y0 && y < y0 + a.height;
  };
  if (in_button(9, 150, 166)) return Hit{Hit::Kind::NextButton, 0};
  if (in_button(10, 206, 166)) return Hit{Hit::Kind::BackButton, 0};
  if (page == Page::Name) {
    if (keyboard) {
      // point runs on a copy because hit is const; update repeats it on the real keyboard when the
      // press is acted on.
      KeyboardLayout copy = *keyboard;
      if (copy.point(x, y)) return Hit{Hit::Kind::Key, 0};
    }
    return std::nullopt;
  }
  if (in_button(7, 8, 166)) return Hit{Hit::Kind::Turn, 1};
  if (in_button(8, 60, 166)) return Hit{Hit::Kind::Turn, 0};
  const Grid g = grid_of(page);
  for (std::uint32_t i = 0; i < g.columns * g.rows; ++i) {
    // In a grid of five by two, cell 7 is column 2 of row 1, at x 112 and y 80. Steps larger than
    // the cell size leave gaps that hit nothing.
    const float cx = g.x + g.step_x * static_cast<float>(i % g.columns);
    const float cy = g.y + g.step_y * static_cast<float>(i / g.columns);
    if (x >= cx && x < cx + g.w && y >= cy && y < cy + g.h) return Hit{Hit::Kind::Cell, i};
  }
  return std::nullopt;
}

MakeResult CharaMake::update(const input::Input& in, float dt, const Window& window, FigureSource* figure) {
  // A frame time that is no finite non-negative number counts as none.
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  clock += dt;
  // Kept to tell at the end whether this frame changed anything the look depends on.
  const bool was_female = female;
  const auto was = choices;
  MakeResult result = MakeResult::Open;
  // Actions made from pointer presses, merged with the real keys in choose and other_phase so both
  // take the same path.
  input::ActionSet synth;
  bool turned = false;

  if (name_request) {
    take_name_request();
  } else {
    const auto& pointer = in.pointer();
    if (pointer.start) {
      if (const auto at = lower_screen_point(window, pointer.start->x, pointer.start->y)) {
        if (const auto h = hit(at->first, at->second)) {
          switch (h->kind) {
            case Hit::Kind::Tab:
              // The phase is set first so that the added Confirm reaches the tab branch of
              // other_phase, which opens the picked page.
              phase = Phase::Tabs;
              pick = static_cast<std::uint8_t>(h->value);
              synth.insert(Action::Confirm);
              break;
            case Hit::Kind::Cell:
              phase = Phase::Choosing;
              // The first press on a cell selects it, and a press on the selected cell confirms
              // and moves on.
              if (h->value != cursor) {
                cursor = h->value;
                select(h->value);
              } else {
                synth.insert(Action::Confirm);
              }
              break;
            case Hit::Kind::Key:
              phase = Phase::Choosing;
              name_typed = false;
              // Puts the keyboard's cursor on the pressed key, which the added Confirm then types.
              // name_typed must be false by then, or Confirm would offer the name instead.
              if (keyboard) (void)keyboard->point(at->first, at->second);
              synth.insert(Action::Confirm);
              break;
            // Turning works while the button is held, so it is read from pointer.down below.
            case Hit::Kind::Turn: break;
            case Hit::Kind::NextButton: synth.insert(Action::Confirm); break;
            case Hit::Kind::BackButton: synth.insert(Action::Cancel); break;
            case Hit::Kind::Yes:
            case Hit::Kind::No:
              phase = Phase::Question;
              pick = h->kind == Hit::Kind::Yes ? 1 : 0;
              synth.insert(Action::Confirm);
              break;
          }
        }
      }
    }
    bool held_left = false;
    bool held_right = false;
    if (pointer.down) {
      if (const auto at = lower_screen_point(window, pointer.pos.x, pointer.pos.y)) {
        const auto h = hit(at->first, at->second);
        if (h && h->kind == Hit::Kind::Turn) (h->value == 1 ? held_left : held_right) = true;
      }
    }
    if ((phase == Phase::Choosing || phase == Phase::Tabs) && page != Page::Name) {
      const bool left = in.held(Action::CameraLeft) || held_left;
      const bool right = in.held(Action::CameraRight) || held_right;
      // Both directions together ease the figurine back to its rest angle, while a single one
      // cancels any easing under way.
      if (left && right) {
        yaw_goal = REST_YAW;
        turning = true;
      } else if (left) {
        turning = false;
        yaw += 4.8F * dt;
      } else if (right) {
        turning = false;
        yaw -= 4.8F * dt;
      }
    }
    if (turning) {
      constexpr float pi = std::numbers::pi_v<float>;
      // Wraps the difference into -pi to pi so the turn takes the short way round. A difference of
      // 6 becomes about -0.28. fmod keeps the sign of its input, hence the added full turn.
      float d = std::fmod(yaw_goal - yaw + pi, 2 * pi);
      if (d < 0) d += 2 * pi;
      d -= pi;
      // Also ends the turn when the difference is not finite, which would otherwise never settle.
      if (std::fabs(d) < 0.009765625F || !std::isfinite(d)) {
        yaw = yaw_goal;
        turning = false;
      } else {
        yaw += (1.0F - std::pow(0.9166667F, 60.0F * dt)) * d;
        turned = true;
      }
    }
    ease(camera[2], camera[0], dt);
    ease(camera[3], camera[1], dt);
    if (fade_running) fade_time += dt;
    // Read after the pointer handling, which may have changed the phase in this same frame.
    if (phase == Phase::Choosing) {
      choose(in, synth, result);
    } else {
      other_phase(in, synth, result, dt, turned);
    }
  }

  // Comparing values rather than tracking calls means a choice changed and changed back within a
  // frame costs no rebuild.
  if (female != was_female || choices != was) {
    apply_look();
    if (figure != nullptr) {
      if (auto rebuilt = figure->rebuild(look); !rebuilt) {
        fmt::print(stderr, "figurine : {}\n", rebuilt.error().to_string());
        // Both failing keeps the old figurine.
        (void)figure->load_body(look);
      }
    }
  }
  return result;
}

// Handles the Choosing phase: moving over a grid, or editing the name on the last page. Opposite
// directions cancel out to 0.
void CharaMake::choose(const input::Input& in, input::ActionSet& synth, MakeResult& result) {
  const auto pressed = [&](Action a) { return in.pressed(a) || synth.contains(a); };
  const int dx = (pressed(Action::Right) ? 1 : 0) - (pressed(Action::Left) ? 1 : 0);
  const int dy = (pressed(Action::Down) ? 1 : 0) - (pressed(Action::Up) ? 1 : 0);
  if (page != Page::Name) {
    const Grid g = grid_of(page);
    const auto column = static_cast<std::int64_t>(cursor % g.columns);
    const auto row = static_cast<std::int64_t>(cursor / g.columns);
    // Up from the top row leaves the grid for the tabs, starting on the current page's tab.
    if (dy < 0 && row == 0) {
      phase = Phase::Tabs;
      pick = static_cast<std::uint8_t>(page);
    } else if (dx == 0 && dy == 0) {
      if (pressed(Action::Confirm)) {
        play(kConfirmSound);
        // The name page never gets here, so the next page is at most Name.
        go_to(static_cast<Page>(static_cast<std::uint8_t>(page) + 1));
      } else if (pressed(Action::Cancel)) {
        if (page >= Page::Figure) {
          go_to(static_cast<Page>(static_cast<std::uint8_t>(page) - 1));
        } else {
          result = MakeResult::Back;
        }
      }
    } else {
      // Signed arithmetic lets column 0 minus 1 be -1 and clamp to 0; unsigned it would wrap. At
      // an edge the cursor stays put and nothing is selected.
      const auto c = std::clamp<std::int64_t>(column + dx, 0, g.columns - 1);
      const auto r = std::clamp<std::int64_t>(row + dy, 0, g.rows - 1);
      const auto next = static_cast<std::size_t>(r * g.columns + c);
      if (next != cursor) {
        cursor = next;
        select(static_cast<std::uint32_t>(next));
      }
    }
    return;
  }

  // The name page.
  const std::u32string typed = core::code_points(in.text());
  // Typed text takes the whole frame, so a letter key also bound to an action does not trigger
  // that action.
  if (std::any_of(typed.begin(), typed.end(), printable)) {
    for (const char32_t c : typed) {
      if (!printable(c) || c == U'<' || length(name) >= NAME_LENGTH) continue;
      core::append_utf8(name, c);
    }
    name_typed = true;
    return;
  }
  // Deletes the last character, and on an empty name goes back a page instead.
  if (pressed(Action::Cancel) || in.backspace()) {
    std::u32string cps = core::code_points(name);
    if (cps.empty()) {
      go_to(Page::Eyes);
      return;
    }
    // Works on code points so that a character of several bytes is removed whole.
    cps.pop_back();
    name.clear();
    for (const char32_t c : cps) core::append_utf8(name, c);
    return;
  }
  const bool any_direction =
      pressed(Action::Up) || pressed(Action::Down) || pressed(Action::Left) || pressed(Action::Right);
  if (keyboard && any_direction) {
    name_typed = false;
    // Left with Right (or Up with Down) is no move: `step` answers false at once.
    if (!keyboard->step(dx, dy) && dy < 0) {
      phase = Phase::Tabs;
      pick = 8;
    }
    return;
  }
  // Reached without an on-screen keyboard, since the branch above takes every direction when there
  // is one.
  if (pressed(Action::Up)) {
    phase = Phase::Tabs;
    pick = 8;
    return;
  }
  if (pressed(Action::Map)) {
    play(kConfirmSound);
    name = default_name();
    return;
  }
  if (!pressed(Action::Confirm)) return;
  // A name typed on the keyboard is offered by Enter: the highlighted
  // on-screen key is not pressed on top of it.
  if (keyboard && !name_typed) {
    const auto key = keyboard->key_at_cursor();
    // A key of kind 6 is not pressed but falls through to offer_name.
    if (key && key->kind != 6) {
      const auto [outcome, changed] = keyboard->press(name, NAME_LENGTH);
      // Stays silent when a key typed nothing new.
      if (outcome != KeyOutcome::Nothing && !(outcome == KeyOutcome::Typed && !changed)) play(kConfirmSound);
      return;
    }
  }
  offer_name();
}

// Opens the question for a name that is not blank. A blank one brings up the text input or,
// failing that, fills in a default name, which takes another Confirm to offer.
void CharaMake::offer_name() {
  if (!trim_spaces(name).empty()) {
    play(kAcceptSound);
    phase = Phase::Question;
    pick = 1;
    return;
  }
  if (!ask_name()) {
    play(kConfirmSound);
    name = default_name();
  }
}

// Handles the phases outside the grid. turned tells whether the figurine was still easing round in
// this frame.
void CharaMake::other_phase(const input::Input& in, input::ActionSet& synth, MakeResult& result, float dt,
                            bool turned) {
  const auto pressed = [&](Action a) { return in.pressed(a) || synth.contains(a); };
  switch (phase) {
    case Phase::Tabs: {
      const int most = std::max<int>(reached[female ? 1 : 0], 1);
      const bool left = pressed(Action::Left);
      const bool right = pressed(Action::Right);
      // Left and Right together are no move and let the other actions be read.
      if (left != right) {
        pick = static_cast<std::uint8_t>(std::clamp(int{pick} + (right ? 1 : -1), 1, most));
      } else if (pressed(Action::Down)) {
        phase = Phase::Choosing;
      } else if (pressed(Action::Confirm)) {
        if (pick != static_cast<std::uint8_t>(page)) {
          play(kConfirmSound);
          go_to(static_cast<Page>(std::clamp<std::uint8_t>(pick, 1, 8)));
        } else {
          // Confirming the current page's own tab goes back to it without resetting the cursor.
          phase = Phase::Choosing;
        }
      } else if (pressed(Action::Cancel)) {
        if (page >= Page::Figure) {
          go_to(static_cast<Page>(static_cast<std::uint8_t>(page) - 1));
        } else {
          result = MakeResult::Back;
        }
      }
      return;
    }
    case Phase::Question:
      if (pressed(Action::Up) || pressed(Action::Down)) {
        pick = pick == 1 ? 0 : 1;
      } else if (pressed(Action::Confirm)) {
        play(kConfirmSound);
        if (pick == 1) {
          // A recruit just waits out the fade, while a hero first turns to the front and then
          // plays the finale; the fade starts at once in both cases.
          if (recruit) {
            phase = Phase::Leaving;
            phase_time = 0;
          } else {
            phase = Phase::Turning;
            yaw_goal = FRONT_YAW;
            turning = true;
            camera[0] = kFrontEye;
            camera[1] = kFrontTarget;
          }
          fade_running = true;
          fade_time = 0;
          sounds.emplace_back(scene::sound::StopBgm{60});
        } else {
          go_to(Page::Name);
        }
      } else if (pressed(Action::Cancel)) {
        go_to(Page::Name);
      }
      return;
    case Phase::Turning:
      // Exact comparison works because ease ends by copying the goal. The finale waits for both
      // camera and figurine to stop.
      if (camera[2] == camera[0] && camera[3] == camera[1] && !turned) {
        phase = Phase::Finale;
        phase_time = 0;
      }
      return;
    case Phase::Finale: {
      const float before = phase_time;
      phase_time += dt;
      for (const auto& [at, index] : {std::pair{0.5F, 0U}, std::pair{3.0F, 1U}})
        if (before < at && at <= phase_time) sounds.emplace_back(scene::sound::Se{.archive = 111, .index = index});
      if (phase_time >= FINALE_SECONDS) result = MakeResult::Done;
      return;
    }
    case Phase::Leaving:
      phase_time += dt;
      if (phase_time >= LEAVING_SECONDS) result = MakeResult::Done;
      return;
    case Phase::Choosing: return;
  }
}

// A failed rebuild is logged and covered by the field body, so the caller sees an error only if
// that fails too.
core::Result<void> load_figurine(FigureSource& figure, const field::Appearance& look) {
  auto own = figure.rebuild(look);
  if (own) return {};
  fmt::print(stderr, "figurine : {} ; corps du terrain\n", own.error().to_string());
  return figure.load_body(look);
}

core::Result<CreationScreen::Outcome> FlowScreen::update(const input::Input& in, float dt) {
  // Passes on the window and figurine source held by the screen; figure_ is not owned and must
  // outlive it when set.
  switch (make_.update(in, dt, window_, figure_)) {
    case MakeResult::Open: return Outcome::Open;
    case MakeResult::Done: return Outcome::Done;
    case MakeResult::Back: return Outcome::Back;
  }
  return Outcome::Open;
}

}  // namespace lumo::party::charamake
