// The registry of every texture the game draws with. Drawing code holds
// `TexId` handles and resolves them here when it fills a frame.
//
// Handles stay valid as long as the registry lives, with two exceptions:
// text textures (`text`, `text_image`) that no frame asked for during
// `kTextIdleFrames` frames are released, and a screen may release the
// pictures it added when it closes (`release`). Released handles are reused
// for later textures. Callers therefore ask for a text's handle in every
// frame that draws it and keep none across frames.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/error.hpp"
#include "runtime/gfx/device.hpp"
#include "runtime/gfx/font.hpp"
#include "runtime/gfx/image.hpp"
#include "runtime/gfx/sprite.hpp"

namespace lumo {
class Assets;
}

namespace lumo::formats::nitro::bmd0 {
struct Material;
}

namespace lumo::gfx {

// What a cached text texture is made of.
struct TextKey {
  std::string text;
  std::uint32_t size = 0;
  Rgb color{};
  // Which renderer made it: 0 the font's own, 1 the line with inline symbols.
  std::uint8_t kind = 0;
  friend bool operator==(const TextKey&, const TextKey&) = default;
};

struct TextKeyHash {
  std::size_t operator()(const TextKey& key) const noexcept;
};

// Material sampler: bit 16 repeat in u, 17 repeat in v, 18 mirror in u, 19
// mirror in v (a mirror bit without its repeat bit does nothing); always nearest.
Sampler material_sampler(std::uint32_t teximage_param);

class Textures {
 public:
  // Text textures unused for this many frames are released.
  static constexpr std::uint64_t kTextIdleFrames = 600;

  // Filter linear when `linear`, else nearest; both axes clamped; no fog.
  TexId add(GpuDevice& gpu, Image image, bool linear);
  // The material's sampler, and fog from bit 15 of its polygon attributes.
  TexId add_material(GpuDevice& gpu, Image image, const formats::nitro::bmd0::Material& material);
  // `add_material` once per key: a model loaded again (an equipment change, a
  // party rebuild, the figurine of character creation) reuses the texture
  // made for the same file, material and recolouring instead of adding one.
  TexId add_material_once(GpuDevice& gpu, const std::string& key, Image image,
                          const formats::nitro::bmd0::Material& material);
  std::size_t material_keys() const { return materials_.size(); }
  // Nearest, clamped, fogged.
  TexId add_sprite(GpuDevice& gpu, Image image);
  // The text rendered by `font` at `size` pixels in `color`, cached by
  // (text, size, colour); linear for a scalable font, nearest for the bitmap font.
  TexId text(GpuDevice& gpu, const Font& font, std::string_view text, std::uint32_t size, Rgb color);
  // A text texture rendered some other way (texts with inline symbols),
  // cached and recycled like `text`; `render` runs only on a miss.
  TexId text_image(GpuDevice& gpu, const TextKey& key, Sampler sampler, const std::function<Image()>& render);
  // The 1 × 1 opaque white texture, created once; cached under the key
  // (empty text, size 0, white), which `text` shares.
  TexId white(GpuDevice& gpu);

  // The texture of a handle this registry returned; aborts on any other. The
  // record stays where it is while textures are added, so a frame may point
  // at it.
  const GpuTexture& get(TexId id) const;
  std::size_t size() const { return list_.size(); }

  // Ends a frame: advances the clock that ages text textures, and releases
  // the idle ones.
  void end_frame(GpuDevice& gpu);
  // Releases every cached text texture but the white one (their font changed).
  void forget_texts(GpuDevice& gpu);
  // Releases textures a screen added and no longer draws (its pictures when
  // it closes); their handles are reused by later textures. Text, material
  // and white handles, handles already released and unknown ones are left alone.
  void release(GpuDevice& gpu, std::span<const TexId> ids);

 private:
  struct CachedText {
    TexId id = 0;
    std::uint64_t used = 0;  // frame of the last request
    bool pinned = false;     // the white texture
  };

  TexId push(GpuDevice& gpu, const Image& image, Sampler sampler, bool fog);
  TexId cached(GpuDevice& gpu, const TextKey& key, Sampler sampler, const std::function<Image()>& render, bool pinned);
  void sweep(GpuDevice& gpu);
  void release_texts(GpuDevice& gpu, std::uint64_t idle);

  std::deque<GpuTexture> list_;  // a deque: adding moves no record
  std::unordered_map<TextKey, CachedText, TextKeyHash> texts_;
  std::vector<TexId> free_;  // released slots, reused before the list grows
  std::unordered_map<std::string, TexId> materials_;
  std::uint64_t frame_ = 0;
};

// The sprites as the renderer draws them, their handles resolved through the
// registry, appended to the frame's sprite list.
void append_sprites(Frame& frame, const Textures& textures, std::span<const Sprite> sprites);

// One texture per image, nearest, in order; their handles in the same order.
std::vector<TexId> textures_from_images(GpuDevice& gpu, Textures& textures, std::vector<Image> images);

// The named screen of the PAC file at `path`, through the asset store.
core::Result<Image> read_pac_file(const Assets& assets, std::string_view path, std::string_view screen);

// The three 8 × 8 arrow cursors: opaque white where the shape holds.
enum class Arrow : std::uint8_t { kRight, kDown, kUp };
bool arrow_mask(Arrow arrow, int x, int y);
Image arrow_image(Arrow arrow);

}  // namespace lumo::gfx
