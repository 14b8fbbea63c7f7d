/*
 * Builds a map's effect from its files, then fades and scrolls it in steps of a thirtieth of a
 * second and lays its tiles over the screen. load_layers uses find to locate the settings and
 * model folders and with_settings to turn them into layers. update then changes the intensity and
 * the scroll offsets held in MapFx, and layout reads them without changing anything. The direction
 * bits in a layer's flags are shared: update uses them to choose the scrolling axes, layout to add
 * spare tiles and mirror the grid.
 */
#include "runtime/field/walk/mapfx.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/checked.hpp"
#include "core/utf8.hpp"

namespace lumo::field::mapfx {
namespace {

// A number of the table: an integer as signed, a float as it is (0 when it is
// no number), a string 0.
std::optional<float> number(const formats::Entry& e, std::size_t i) {
  if (i >= e.values.size()) return std::nullopt;
  const auto& v = e.values[i];
  if (const auto* n = std::get_if<formats::cfgbin::Int>(&v)) {
    return static_cast<float>(static_cast<std::int32_t>(n->value));
  }
  if (const auto* f = std::get_if<formats::cfgbin::Float>(&v)) return std::isfinite(f->value) ? f->value : 0.0F;
  return 0.0F;
}

std::optional<std::string> text(const formats::Entry& e, std::size_t i) {
  if (i >= e.values.size()) return std::nullopt;
  const auto* s = std::get_if<formats::cfgbin::Str>(&e.values[i]);
  if (!s || !s->bytes) return std::nullopt;
  return std::string(s->bytes->begin(), s->bytes->end());
}

// One number serves both axes, and an entry without values gives 0, 0; for a tile size that later
// drops the layer.
std::pair<float, float> pair_of(const formats::Entry& e) {
  const auto a = number(e, 0);
  if (!a) return {0.0F, 0.0F};
  return {*a, number(e, 1).value_or(*a)};
}

std::uint32_t clamped(float v, float hi) { return core::saturating_cast<std::uint32_t>(std::clamp(v, 0.0F, hi)); }

// The count starts from the present intensity, so a fade turned round midway goes on without a
// jump: Out from 31 starts at 90, Out from 15 at 15 / 31 * 90, cut to 43.
void begin_fade(MapFx& fx, Fade fade, bool first) {
  const auto from = static_cast<float>(fade == Fade::Out ? fx.intensity : FULL - fx.intensity);
  fx.fade_counter = static_cast<std::uint8_t>(clamped(from / FULL * FADE_STEPS, 255.0F));
  // The first frame on a map shows the effect's state at once.
  if (first) fx.fade_counter = 1;
  if (fx.fade_counter != 0) fx.fade = fade;
}

// Brings v into 0 up to but not including length: -10 with length 64 gives 54. The last test
// catches a tiny negative remainder that rounds up to length itself.
float wrap(float v, float length) {
  if (!(length > 0.0F) || !std::isfinite(v)) return 0.0F;
  float r = std::fmod(v, length);
  if (r < 0.0F) r += length;
  return r >= length ? 0.0F : r;
}

}  // namespace

MapFx with_settings(std::vector<std::string> model_names, std::span<const formats::Entry> settings) {
  MapFx fx;
  // The model number is the place in model_names, which stays right when layers are copied or
  // dropped later.
  for (std::size_t i = 0; i < model_names.size(); ++i)
    fx.layers.push_back(Layer{.name = std::move(model_names[i]), .model = i});
  // An index rather than a pointer, because entry 105 can grow the vector and move its layers. It
  // stays empty after a 102 with an unknown name, so the settings that follow are skipped until a
  // known one comes.
  std::optional<std::size_t> current;
  const auto named = [&](const std::string& name) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < fx.layers.size(); ++i)
      if (fx.layers[i].name == name) return i;
    return std::nullopt;
  };
  for (const formats::Entry& e : settings) {
    if (e.id == 102) {
      const auto name = text(e, 0);
      current = name ? named(*name) : std::nullopt;
      continue;
    }
    if (e.id == 105) {
      const auto from = text(e, 0), to = text(e, 1);
      if (!from || !to) continue;
      // The copy takes over the model but none of the settings, and does not become the current
      // layer; a later 102 must name it first.
      if (const auto at = named(*from)) fx.layers.push_back(Layer{.name = *to, .model = fx.layers[*at].model});
      continue;
    }
    if (e.id == 109) {
      for (std::size_t i = 0; i < e.values.size(); ++i) {
        fx.phases = static_cast<std::uint8_t>((fx.phases | clamped(number(e, i).value_or(0.0F), 255.0F)) & 0xFU);
      }
      continue;
    }
    if (!current) continue;
    Layer& l = fx.layers[*current];
    switch (e.id) {
      case 100: l.speed = pair_of(e); break;
      case 104: l.offset = pair_of(e); break;
      case 108: l.tile = pair_of(e); break;
      case 101:
      case 103:
        for (std::size_t i = 0; i < e.values.size(); ++i) {
          const std::uint32_t f = clamped(number(e, i).value_or(0.0F), 65535.0F);
          // Entry 101 may set values below 9 and entry 103 those from 9 up; a value under the
          // wrong entry is ignored. The accepted values are joined as bits.
          if ((e.id == 101) == (f < 9)) l.flags = static_cast<std::uint16_t>(l.flags | f);
        }
        break;
      case 106: l.zoom = number(e, 0).value_or(1.0F); break;
      case 107:
        l.level = e.values.empty() ? FULL : static_cast<std::uint8_t>(clamped(number(e, 0).value_or(0.0F), 31.0F));
        break;
      default: break;
    }
  }
  // Dropping waits until the whole table is read, since a later entry may still change a zoom or
  // tile. It also keeps zeros out of the divisions in update.
  std::erase_if(fx.layers,
                [](const Layer& l) { return !(l.zoom > 0.0F && l.tile.first > 0.0F && l.tile.second > 0.0F); });
  return fx;
}

std::optional<Source> find(const Assets& assets, std::string_view code) {
  const auto parsed = [&](std::string_view path) -> std::optional<formats::CfgBin> {
    const auto bytes = assets.read(path);
    if (!bytes) return std::nullopt;
    auto table = formats::CfgBin::parse(*bytes);
    if (!table) return std::nullopt;
    return std::move(*table);
  };
  std::optional<std::string> name;
  for (const std::string& file : assets.files_in(fmt::format("data/map/{}.ambl", code))) {
    if (!file.ends_with(".dat")) continue;
    const auto table = parsed(file);
    if (!table) continue;
    // In these tables entry 109 holds the effect's name, while in the settings table the same id
    // holds the phase bits. A file that fails to parse or has no string there is passed over for
    // the next.
    const auto entry = std::ranges::find_if(table->entries, [](const formats::Entry& e) { return e.id == 109; });
    if (entry == table->entries.end() || entry->values.empty()) continue;
    const auto* s = std::get_if<formats::cfgbin::Str>(&entry->values[0]);
    if (!s || !s->bytes) continue;
    name = core::utf8_lossy(std::span<const std::uint8_t>(*s->bytes));
    break;
  }
  if (!name) return std::nullopt;
  const std::string folder = fmt::format("data/map/{}.mse", *name);
  const auto files = assets.files_in(folder);
  const auto bmed = std::ranges::find_if(files, [](const std::string& f) { return f.ends_with(".bmed"); });
  if (bmed == files.end()) return std::nullopt;
  auto settings = parsed(*bmed);
  if (!settings) return std::nullopt;
  const auto dirs = assets.dirs_in(folder);
  const auto cmed = std::ranges::find_if(dirs, [](const std::string& d) { return d.ends_with(".cmed"); });
  if (cmed == dirs.end()) return std::nullopt;
  Source out{*name, std::move(settings->entries), {}};
  const std::string models = fmt::format("{}/{}", folder, *cmed);
  for (const std::string& d : assets.dirs_in(models)) {
    if (d.ends_with(".chr")) out.model_dirs.push_back(fmt::format("{}/{}", models, d));
  }
  return out;
}

MapFx load_layers(const Assets& assets, std::string_view code) {
  auto source = find(assets, code);
  if (!source) return {};
  std::vector<std::string> names;
  // Cuts the path to its last part, ".chr" included, so that is the form entries 102 and 105 must
  // use to match a layer.
  for (const std::string& dir : source->model_dirs) names.push_back(dir.substr(dir.rfind('/') + 1));
  return with_settings(std::move(names), source->settings);
}

bool ground_flag(const formats::Ground& ground) { return ground.landing() == 2; }

void update(MapFx& fx, float dt, std::uint32_t phase, bool ground) {
  if (fx.layers.empty()) return;
  bool first = fx.first;
  if (fx.phases != 0 && (first || static_cast<std::int32_t>(phase) != fx.last_phase)) {
    // The phase is taken modulo 4: with phases 4, phase 2 tests (4 >> 2) & 1 = 1 and fades out.
    begin_fade(fx, ((static_cast<std::uint32_t>(fx.phases) >> (phase & 3U)) & 1U) != 0 ? Fade::Out : Fade::In, first);
    fx.last_phase = static_cast<std::int32_t>(phase);
    // With the first frame settled by the phase, the ground starts a fade below only if it differs
    // from last_ground.
    first = false;
  }
  if (first || ground != fx.last_ground) {
    begin_fade(fx, ground ? Fade::Out : Fade::In, first);
    fx.last_ground = ground;
  }
  fx.first = false;

  const float x = (std::isfinite(dt) && dt > 0.0F ? dt : 0.0F) * 30.0F + fx.remainder;
  const std::uint32_t steps = std::min(core::saturating_cast<std::uint32_t>(std::floor(x)), MAX_STEPS);
  // The unused fraction carries over: 0.05 s gives x = 1.5, one step and 0.5 left. After a capped
  // stall the clamp keeps at most one step of the excess.
  fx.remainder = std::clamp(x - static_cast<float>(steps), 0.0F, 1.0F);
  for (std::uint32_t s = 0; s < steps; ++s) {
    if (fx.fade != Fade::None) {
      const std::uint8_t before = fx.fade_counter;
      fx.fade_counter = before > 0 ? static_cast<std::uint8_t>(before - 1) : 0;
      // The counter runs down in both directions, so fading in shows its complement: 45 left of 90
      // gives 45 / 90 * 31, cut to 15, either way.
      const float shown = fx.fade == Fade::Out ? fx.fade_counter : static_cast<float>(FADE_STEPS - fx.fade_counter);
      fx.intensity = static_cast<std::uint8_t>(clamped(shown / FADE_STEPS * FULL, 255.0F));
      if (before < 2) fx.fade = Fade::None;
    }
    for (Layer& l : fx.layers) {
      if ((l.flags & 0xCU) != 0) {
        // The shift per step grows with the screen-to-tile ratio: zoom 1, speed 1 and tile 64 move
        // 256 / 64 = 4 pixels. Wrapping at one tile is unseen because the pattern repeats there.
        l.scroll.first = wrap(l.scroll.first + SCREEN_W / l.zoom * l.speed.first / l.tile.first, l.tile.first);
      }
      if ((l.flags & 0x3U) != 0) {
        l.scroll.second = wrap(l.scroll.second + SCREEN_H / l.zoom * l.speed.second / l.tile.second, l.tile.second);
      }
    }
  }
}

std::vector<Tile> layout(const MapFx& fx, const Layer& layer) {
  if (layer.level == 0 || fx.intensity == 0) return {};
  if (!(layer.zoom > 0.0F) || !(layer.tile.first > 0.0F) || !(layer.tile.second > 0.0F)) return {};
  const double sw = SCREEN_W / static_cast<double>(layer.zoom), sh = SCREEN_H / static_cast<double>(layer.zoom);
  const double tw = layer.tile.first, th = layer.tile.second;
  // A scrolling axis gets one tile more to cover the gap the shift opens: 256 over 64 gives 5
  // columns at rest and 6 when scrolling.
  const double cols = std::floor(sw / tw) + 1.0 + ((layer.flags & 0xCU) != 0 ? 1.0 : 0.0);
  const double rows = std::floor(sh / th) + 2.0 - ((layer.flags & 0x3U) == 0 ? 1.0 : 0.0);
  // This must come before the casts to int, which a huge count would overflow; the negated form
  // also refuses NaN.
  if (!(cols <= MAX_TILES && rows <= MAX_TILES) || rows < 1.0) return {};
  // With neither bit set the offset counts for nothing; with both, the as_given bit wins.
  const auto sign = [](std::uint16_t flags, std::uint16_t as_given, std::uint16_t negated) {
    if ((flags & as_given) != 0) return 1.0;
    if ((flags & negated) != 0) return -1.0;
    return 0.0;
  };
  const double ox = sign(layer.flags, 0x40, 0x80) * layer.offset.first / 100.0 * sw;
  const double oy = sign(layer.flags, 0x10, 0x20) * layer.offset.second / 100.0 * sh;
  // Half the surplus width hangs over the left edge. With no offset, 6 columns of 64 start at -64,
  // and a scroll near 64 brings that near -128, where the right end still reaches 256.
  const double x0 = ox - std::max(cols * tw - sw, 0.0) / 2.0 - layer.scroll.first;
  const double y0 = oy - std::max(rows * th - sh, 0.0) / 2.0 - layer.scroll.second;
  std::vector<Tile> out;
  const auto nc = static_cast<int>(cols), nr = static_cast<int>(rows);
  out.reserve(static_cast<std::size_t>(nc * nr));
  for (int r = 0; r < nr; ++r) {
    for (int c = 0; c < nc; ++c) {
      double x = x0 + c * tw, y = y0 + r * th;
      // Mirroring turns the direction round: the scroll moves x0 left, so the mirrored tiles move
      // right. A tile at -64 lands at 256 + 64 - 64 = 256.
      if ((layer.flags & 0x4U) != 0) x = sw - x - tw;
      if ((layer.flags & 0x1U) != 0) y = sh - y - th;
      out.push_back({static_cast<float>(x), static_cast<float>(y)});
    }
  }
  return out;
}

}  // namespace lumo::field::mapfx
