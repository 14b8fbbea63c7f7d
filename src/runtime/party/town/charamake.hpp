// The character-creation screen's flow: eight pages of choices (sex, figure,
// hair type, hair colour, face, skin, eyes, name) with a tab row, the name
// keyboard, the yes/no question and the end sequence's timing. It hands the
// look, the name and the sex to its owner on `Done`. The figurine is rebuilt
// through a `FigureSource` whenever the look changes.
//
// The lower screen is 256 × 192 pixels; pointer positions are mapped into it
// before use.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "core/error.hpp"
#include "runtime/field/appearance.hpp"
#include "runtime/gfx/frame.hpp"
#include "runtime/input/input.hpp"
#include "runtime/party/keyboard.hpp"
#include "runtime/party/town/counter.hpp"
#include "runtime/party/town/recruiter.hpp"
#include "runtime/scene/sound.hpp"

namespace lumo::party::charamake {

enum class Page : std::uint8_t { Sex = 1, Figure, HairType, HairColour, Face, Skin, Eyes, Name };
enum class Phase : std::uint8_t { Choosing, Tabs, Question, Turning, Finale, Leaving };
enum class MakeResult : std::uint8_t { Open, Done, Back };

inline constexpr float REST_YAW = 0.119873046875F;
inline constexpr float FRONT_YAW = 0.02978515625F;
inline constexpr float FINALE_SECONDS = 7.6666667F;
inline constexpr float LEAVING_SECONDS = 1.25F;
inline constexpr std::size_t NAME_LENGTH = 8;

// What a pointer press or hold lands on.
struct Hit {
  enum class Kind : std::uint8_t { Tab, Cell, Key, Turn, NextButton, BackButton, Yes, No };
  Kind kind = Kind::Cell;
  std::uint32_t value = 0;  // the tab, the cell, or 1 for the left turn button
  friend bool operator==(const Hit&, const Hit&) = default;
};

// A lower-screen cell's picture placement, for the buttons' areas.
struct CellArea {
  float offset_x = 0, offset_y = 0, width = 16, height = 16;
};

// The platform's text input slot: filled later with the typed text, or with
// none when the input was closed without text.
struct NameRequest {
  std::mutex lock;
  std::optional<std::optional<std::string>> answer;
};
// Opens a text input (title, initial text, most characters); none without one.
using TextInput = std::function<std::shared_ptr<NameRequest>(const std::string&, const std::string&, std::size_t)>;

// Rebuilds the figurine from a look: its own figure model, else the field's body.
class FigureSource {
 public:
  virtual ~FigureSource() = default;
  virtual core::Result<void> rebuild(const field::Appearance& look) = 0;
  virtual core::Result<void> load_body(const field::Appearance& look) { return rebuild(look); }
};

// The figurine from the look, falling back on the field's body with the line
// "figurine : {error} ; corps du terrain"; the body's error when both fail.
core::Result<void> load_figurine(FigureSource& figure, const field::Appearance& look);

// Where the window shows the two screens: the window's size and the width
// the on-screen touch pad takes.
struct Window {
  float width = 512;
  float height = 192;
  float pad = 0;
};

// The lower-screen position of a window point, none outside the lower screen.
std::optional<std::pair<float, float>> lower_screen_point(const Window& w, float px, float py);

// The quad behind the figurine that carries the upper screen's picture: the
// far corners (depth 0.995) of the view from the current eye and target
// (camera[2] and camera[3], times the hero scale), two triangles.
std::array<gfx::MeshVertex, 6> backdrop_vertices(const std::array<glm::vec3, 4>& camera);

struct CharaMake {
  // Built with the start state of a hero (recruit false) or a recruit.
  static CharaMake start(bool recruit, std::int32_t vocation, bool female, std::string name);

  MakeResult update(const input::Input& in, float dt, const Window& window, FigureSource* figure = nullptr);
  void go_to(Page p);
  void select(std::uint32_t index);
  void apply_look();
  std::string default_name() const;
  bool ask_name();
  std::optional<Hit> hit(float x, float y) const;
  void play(std::uint32_t n);
  // The screen's brightness, 1 to 0 over the fade started by "Oui".
  float brightness() const;

  // Loaded by the screen's resources (texts, item data, keyboard, cells) or left empty.
  TextMap texts;
  std::vector<std::uint8_t> item_data;
  std::optional<KeyboardLayout> keyboard;
  std::map<std::size_t, CellArea> cells;
  TextInput text_input;

  // eye goal, target goal, eye, target
  std::array<glm::vec3, 4> camera{};
  field::Appearance look;
  std::string name;
  std::vector<scene::Sound> sounds;
  bool fade_running = false;
  float fade_time = 0;
  bool recruit = false;
  std::int32_t vocation = 0;
  Phase phase = Phase::Choosing;
  std::uint8_t pick = 0;
  float phase_time = 0;
  std::size_t cursor = 0;
  std::shared_ptr<NameRequest> name_request;
  // The name was last typed on the keyboard, not on the on-screen keys:
  // Confirm (Enter) then offers it instead of pressing the highlighted key.
  // The on-screen cursor moved or pointed gives the keys back.
  bool name_typed = false;
  std::array<std::array<std::uint8_t, 6>, 2> choices{};
  float clock = 0;
  float yaw = REST_YAW;
  float yaw_goal = REST_YAW;
  std::array<std::uint8_t, 2> reached{1, 1};
  bool female = false;
  bool turning = false;
  Page page = Page::Sex;

 private:
  void take_name_request();
  void choose(const input::Input& in, input::ActionSet& synth, MakeResult& result);
  void other_phase(const input::Input& in, input::ActionSet& synth, MakeResult& result, float dt, bool turned);
  void offer_name();
};

// The flow as the recruitment bar runs it, in a window of a given layout.
class FlowScreen final : public CreationScreen {
 public:
  FlowScreen(CharaMake make, Window window, FigureSource* figure = nullptr)
      : make_(std::move(make)), window_(window), figure_(figure) {}

  core::Result<Outcome> update(const input::Input& in, float dt) override;
  std::string name() const override { return make_.name; }
  bool female() const override { return make_.female; }
  field::Appearance look() const override { return make_.look; }
  std::vector<scene::Sound> take_sounds() override { return std::exchange(make_.sounds, {}); }

  CharaMake& make() { return make_; }
  void set_window(Window window) { window_ = window; }

 private:
  CharaMake make_;
  Window window_;
  FigureSource* figure_;
};

}  // namespace lumo::party::charamake
