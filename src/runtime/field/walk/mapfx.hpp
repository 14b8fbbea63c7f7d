// A map's screen effect (fog, rain): layers of a model tiled over the screen,
// each scrolling at its speed, the whole effect fading with the day's phase
// or with the ground under the hero. Here: the layers' settings table, the
// per-frame update and the tile layout.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "formats/cfgbin.hpp"
#include "formats/col2.hpp"
#include "runtime/assets.hpp"

namespace lumo::field::mapfx {

inline constexpr std::uint8_t FULL = 31;
inline constexpr std::uint8_t FADE_STEPS = 90;
inline constexpr std::uint32_t MAX_STEPS = 300;
// A layer needing more tiles than this along either axis draws nothing: a
// tiny zoom or tile would ask for millions of quads.
inline constexpr std::int64_t MAX_TILES = 32;
inline constexpr float SCREEN_W = 256.0F;
inline constexpr float SCREEN_H = 192.0F;

struct Layer {
  std::string name;
  std::size_t model = 0;
  std::pair<float, float> offset{0.0F, 0.0F};  // hundredths of the covered screen
  std::pair<float, float> tile{64.0F, 64.0F};  // pixels
  std::pair<float, float> speed{0.0F, 0.0F};
  std::pair<float, float> scroll{0.0F, 0.0F};
  float zoom = 1.0F;
  std::uint16_t flags = 0;
  std::uint8_t level = FULL;
  friend bool operator==(const Layer&, const Layer&) = default;
};

enum class Fade : std::uint8_t { None = 0, In = 1, Out = 2 };

struct MapFx {
  std::vector<Layer> layers;
  // Bit p: the effect is hidden in clock phase p; 0: the ground rules instead.
  std::uint8_t phases = 0;
  std::uint8_t intensity = FULL;
  std::int32_t last_phase = 0;
  float remainder = 0.0F;
  bool last_ground = false;
  bool first = true;
  Fade fade = Fade::None;
  std::uint8_t fade_counter = 0;
};

// The layers of the model folders with the settings of a `.bmed` table
// applied, and the phase bits gained; layers without a zoom or tile above 0
// are dropped.
MapFx with_settings(std::vector<std::string> model_names, std::span<const formats::Entry> settings);

// Where a map's effect lies: its name (entry 109 of the first ".dat" of
// "data/map/{code}.ambl" that names one), its settings table (the first
// ".bmed" of "data/map/{name}.mse") and its model folders (the ".chr"
// folders of the first ".cmed" folder there), in listing order.
struct Source {
  std::string name;
  std::vector<formats::Entry> settings;
  std::vector<std::string> model_dirs;  // game paths
};
// None when the map has no effect or its files are incomplete.
std::optional<Source> find(const Assets& assets, std::string_view code);
// The layers of a map's effect, settings applied; empty when it has none.
// The models of `model_dirs` are posed by the drawing.
MapFx load_layers(const Assets& assets, std::string_view code);

// The ground flag under the hero: the ground record's v has landing kind 2.
bool ground_flag(const formats::Ground& ground);

// One frame. A dt below 0 or not finite counts as 0; at most 300 steps run.
void update(MapFx& fx, float dt, std::uint32_t phase, bool ground);

// A tile of a layer on the scaled screen, at its top-left corner.
struct Tile {
  float x = 0.0F;
  float y = 0.0F;
};
// The tiles of one layer; none when it is transparent or needs too many.
std::vector<Tile> layout(const MapFx& fx, const Layer& layer);

}  // namespace lumo::field::mapfx
