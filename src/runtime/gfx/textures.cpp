/*
 * Keeps textures in numbered slots, where a handle is simply the slot's index. Every creation
 * passes through `push`, which refills a released slot before it grows the list. Two maps sit on
 * top: one finds text textures by content and ages them with a frame counter, the other finds
 * material textures by a string key and keeps them. Releasing blanks the slot and queues its index
 * in `free_`, so an index must enter that queue only once. `end_frame` has to run once per frame
 * for the ageing to work.
 */
#include "runtime/gfx/textures.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "core/try.hpp"
#include "formats/nitro/bmd0.hpp"
#include "formats/pac.hpp"
#include "runtime/assets.hpp"

namespace lumo::gfx {

namespace {

constexpr Rgb kWhite{255, 255, 255};

// An image the renderer can take: a size of at least one pixel, no side over
// the renderer's limit, and exactly four bytes a pixel.
bool drawable(const Image& image, std::uint32_t max_side) {
  if (image.width == 0 || image.height == 0 || image.width > max_side || image.height > max_side) return false;
  // Widening to 64 bits keeps the product from wrapping for large sides.
  return image.rgba.size() == std::uint64_t{image.width} * image.height * 4;
}

}  // namespace

std::size_t TextKeyHash::operator()(const TextKey& key) const noexcept {
  std::size_t h = std::hash<std::string>{}(key.text);
  // The colour fills the low 24 bits, the size starts at bit 24 and the kind at bit 56, so the
  // fields do not overlap in a 64-bit word. Size 12 with colour (255, 0, 16) packs to 0x0CFF0010.
  const std::size_t rest = std::size_t{key.size} << 24 | std::size_t{key.color[0]} << 16 |
                           std::size_t{key.color[1]} << 8 | key.color[2] | std::size_t{key.kind} << 56;
  return h ^ (std::hash<std::size_t>{}(rest) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

Sampler material_sampler(std::uint32_t teximage_param) {
  const auto axis = [&](int repeat_bit, int mirror_bit) {
    // For 0x50000, bits 16 and 18 are set: u is a mirrored repeat and v is clamped.
    if ((teximage_param >> repeat_bit & 1) == 0) return AddressMode::kClamp;
    return (teximage_param >> mirror_bit & 1) != 0 ? AddressMode::kMirroredRepeat : AddressMode::kRepeat;
  };
  return Sampler{Filter::kNearest, axis(16, 18), axis(17, 19)};
}

TexId Textures::push(GpuDevice& gpu, const Image& image, Sampler sampler, bool fog) {
  GpuTexture texture;
  if (drawable(image, gpu.max_texture_size())) {
    texture = gpu.create_texture(image.width, image.height, image.rgba, sampler);
  } else {
    // A picture the renderer cannot take becomes one transparent pixel, so
    // that its handle stays usable and draws nothing.
    if (image.width > gpu.max_texture_size() || image.height > gpu.max_texture_size())
      std::fputs(
          fmt::format("image {} × {} refusée (taille maximale {})\n", image.width, image.height, gpu.max_texture_size())
              .c_str(),
          stderr);
    static constexpr std::uint8_t kClear[4] = {0, 0, 0, 0};
    texture = gpu.create_texture(1, 1, kClear, sampler);
  }
  texture.fog = fog;
  // The slot released last is taken first. From here on, an old copy of that handle names the new
  // picture.
  if (!free_.empty()) {
    const TexId id = free_.back();
    free_.pop_back();
    list_[id] = texture;
    return id;
  }
  list_.push_back(texture);
  return list_.size() - 1;
}

TexId Textures::add(GpuDevice& gpu, Image image, bool linear) {
  return push(gpu, image, linear ? Sampler::linear() : Sampler::nearest(), false);
}

TexId Textures::add_material(GpuDevice& gpu, Image image, const formats::nitro::bmd0::Material& material) {
  return push(gpu, image, material_sampler(material.teximage_param), (material.polygon_attr >> 15 & 1) != 0);
}

TexId Textures::add_material_once(GpuDevice& gpu, const std::string& key, Image image,
                                  const formats::nitro::bmd0::Material& material) {
  // On a hit the image and material passed in are ignored, so the key must capture everything that
  // changes the result.
  if (const auto hit = materials_.find(key); hit != materials_.end()) return hit->second;
  const TexId id = add_material(gpu, std::move(image), material);
  materials_.emplace(key, id);
  return id;
}

TexId Textures::add_sprite(GpuDevice& gpu, Image image) { return push(gpu, image, Sampler::nearest(), true); }

TexId Textures::cached(GpuDevice& gpu, const TextKey& key, Sampler sampler, const std::function<Image()>& render,
                       bool pinned) {
  // A hit renews the age, which is what keeps a text drawn in each frame alive. The sampler and
  // the font are not part of the key: the first request settles both until the entry is released.
  if (auto it = texts_.find(key); it != texts_.end()) {
    it->second.used = frame_;
    return it->second.id;
  }
  const Image image = render();
  const TexId id = push(gpu, image, sampler, false);
  texts_.emplace(key, CachedText{id, frame_, pinned});
  return id;
}

TexId Textures::text(GpuDevice& gpu, const Font& font, std::string_view text, std::uint32_t size, Rgb color) {
  const Sampler sampler = font.is_bitmap() ? Sampler::nearest() : Sampler::linear();
  TextKey key{std::string(text), size, color};
  // An empty white text of size 0 has the same key as the white texture. Sent through `cached`
  // here, it could take that key with an unpinned entry.
  const bool white_key = key == TextKey{{}, 0, kWhite};
  if (white_key) return white(gpu);
  return cached(
      gpu, key, sampler, [&] { return font.render(text, static_cast<float>(size), color); }, false);
}

TexId Textures::text_image(GpuDevice& gpu, const TextKey& key, Sampler sampler, const std::function<Image()>& render) {
  if (key == TextKey{{}, 0, kWhite}) return white(gpu);
  return cached(gpu, key, sampler, render, false);
}

TexId Textures::white(GpuDevice& gpu) {
  return cached(
      gpu, TextKey{{}, 0, kWhite}, Sampler::nearest(),
      [] {
        return Image{1, 1, {255, 255, 255, 255}};
      },
      true);
}

const GpuTexture& Textures::get(TexId id) const {
  if (id >= list_.size()) [[unlikely]] {
    std::fputs(fmt::format("texture {} inconnue ({} textures)\n", id, list_.size()).c_str(), stderr);
    std::abort();
  }
  return list_[id];
}

void Textures::end_frame(GpuDevice& gpu) {
  ++frame_;
  // Sweeps run only on multiples of 600, so a text goes after 600 to 1199 idle frames. One last
  // used at frame 1 has age 599 at the first sweep and stays until frame 1200.
  if (frame_ % kTextIdleFrames == 0) sweep(gpu);
}

void Textures::sweep(GpuDevice& gpu) { release_texts(gpu, kTextIdleFrames); }

// With an idle limit of 0 any age qualifies, and only pinned entries survive.
void Textures::forget_texts(GpuDevice& gpu) { release_texts(gpu, 0); }

void Textures::release_texts(GpuDevice& gpu, std::uint64_t idle) {
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (!it->second.pinned && frame_ - it->second.used >= idle) {
      // The slot is released, blanked and queued before the erase, because the erase destroys the
      // entry that holds its index.
      gpu.release_texture(list_[it->second.id]);
      list_[it->second.id] = GpuTexture{};
      free_.push_back(it->second.id);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
}

void Textures::release(GpuDevice& gpu, std::span<const TexId> ids) {
  // Starts with the handles that must not be released here. Each released handle joins the set
  // too, so for {5, 5} the second 5 is skipped; queued twice, slot 5 would be given to two later
  // textures.
  std::unordered_set<TexId> kept;
  for (const auto& [key, text] : texts_) kept.insert(text.id);
  for (const auto& [key, id] : materials_) kept.insert(id);
  kept.insert(free_.begin(), free_.end());
  for (const TexId id : ids) {
    if (id >= list_.size() || !kept.insert(id).second) continue;
    gpu.release_texture(list_[id]);
    list_[id] = GpuTexture{};
    free_.push_back(id);
  }
}

void append_sprites(Frame& frame, const Textures& textures, std::span<const Sprite> sprites) {
  // Grown geometrically: a frame filled by many small lists must not copy
  // its sprites once per list.
  const std::size_t needed = frame.sprites.size() + sprites.size();
  // With 90 sprites in a capacity of 100, adding 20 reserves 200 rather than 110.
  if (needed > frame.sprites.capacity()) frame.sprites.reserve(std::max(needed, 2 * frame.sprites.capacity()));
  // The draw points at the registry's own record, so releasing that texture before the frame is
  // drawn would blank it under the draw.
  for (const Sprite& s : sprites) frame.sprites.push_back(SpriteDraw{&textures.get(s.tex), s.rect, s.color, s.uv});
}

std::vector<TexId> textures_from_images(GpuDevice& gpu, Textures& textures, std::vector<Image> images) {
  std::vector<TexId> ids;
  ids.reserve(images.size());
  // An image that cannot be drawn still yields a handle, so position i of the result always
  // matches image i.
  for (auto& image : images) ids.push_back(textures.add(gpu, std::move(image), false));
  return ids;
}

core::Result<Image> read_pac_file(const Assets& assets, std::string_view path, std::string_view screen) {
  LUMO_TRY_ASSIGN(const Bytes bytes, assets.read(path));
  auto picture = formats::pac::screen(bytes, screen);
  if (!picture) return std::unexpected(core::Error(picture.error().message()).context(std::string(path)));
  return Image{picture->width, picture->height, std::move(picture->rgba)};
}

bool arrow_mask(Arrow arrow, int x, int y) {
  if (x < 0 || y < 0 || x > 7 || y > 7) return false;
  // Gives 0, 1, 2, 3, 2, 1, 0 for n from 0 to 6, the profile of a triangle. The right arrow thus
  // covers only x 2 in row 0 and x 2 to 5 in row 3; the other two use the same profile by column.
  const auto h = [](int n) { return n < 3 ? n : 6 - n; };
  switch (arrow) {
    case Arrow::kRight: return x >= 2 && y <= 6 && x - 2 <= h(y);
    case Arrow::kDown: return y >= 2 && y <= 5 && x <= 6 && y - 2 <= h(x);
    case Arrow::kUp: return y >= 1 && y <= 5 && x <= 6 && 5 - y <= h(x);
  }
  return false;
}

Image arrow_image(Arrow arrow) {
  Image image{8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 0)};
  for (int i = 0; i < 64; ++i) {
    if (!arrow_mask(arrow, i % 8, i / 8)) continue;
    for (int c = 0; c < 4; ++c) image.rgba[static_cast<std::size_t>(i * 4 + c)] = 255;
  }
  return image;
}

}  // namespace lumo::gfx
