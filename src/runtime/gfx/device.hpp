// The renderer as the game sees it: it creates textures and meshes and says
// the surface size. Texture pixels are sRGB, while vertex and sprite colours
// are linear: the renderer samples textures as sRGB and writes an sRGB
// framebuffer, so that the colours the drawing code linearises come out as
// their bytes. The GL implementation lives in src/platform; the tests
// use a fake that records every call.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "runtime/gfx/frame.hpp"

namespace lumo::gfx {

enum class Filter : std::uint8_t { kNearest = 0, kLinear = 1 };
enum class AddressMode : std::uint8_t { kClamp = 0, kRepeat = 1, kMirroredRepeat = 2 };

// How a texture is sampled: one filter for magnification and minification,
// an address mode per axis.
struct Sampler {
  Filter filter = Filter::kNearest;
  AddressMode u = AddressMode::kClamp;
  AddressMode v = AddressMode::kClamp;

  // The renderer's sampler key: byte 0 the filter, byte 1 the u mode, byte 2 the v mode.
  constexpr std::uint32_t key() const {
    return static_cast<std::uint32_t>(filter) | static_cast<std::uint32_t>(u) << 8 |
           static_cast<std::uint32_t>(v) << 16;
  }
  static constexpr Sampler nearest() { return {}; }
  static constexpr Sampler linear() { return {Filter::kLinear, AddressMode::kClamp, AddressMode::kClamp}; }

  friend bool operator==(const Sampler&, const Sampler&) = default;
};

struct Extent {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Extent&, const Extent&) = default;
};

class GpuDevice {
 public:
  virtual ~GpuDevice() = default;

  // A texture of width × height pixels from `rgba` (width × height × 4 bytes,
  // rows from the top); its `fog` is false. Callers pass 1 ≤ width, height ≤
  // max_texture_size().
  virtual GpuTexture create_texture(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba,
                                    Sampler sampler) = 0;
  // Writes new pixels over a whole texture: `rgba` holds exactly its width ×
  // height × 4 bytes. False, with nothing written, for any other size or a
  // texture that is none (handle 0, or the stand-in of a failed creation).
  virtual bool update_texture(const GpuTexture& texture, std::span<const std::uint8_t> rgba) = 0;
  // Releases a texture that will not be drawn again. A texture whose handle
  // is 0 draws nothing.
  virtual void release_texture(GpuTexture& texture) = 0;
  // The largest side a texture may have.
  virtual std::uint32_t max_texture_size() const = 0;

  // A buffer holding exactly `vertices` (capacity = count), faces both, no fog.
  virtual Mesh mesh(std::span<const MeshVertex> vertices) = 0;
  virtual Mesh faced_mesh(std::span<const MeshVertex> vertices, Faces faces) = 0;
  // Writes `vertices` at the start of the mesh's buffer when they fit its
  // capacity, else replaces the buffer; faces and fog are kept.
  virtual void update_mesh(Mesh& mesh, std::span<const MeshVertex> vertices) = 0;
  // Releases a mesh that will not be drawn again: its buffer goes and the
  // mesh is left empty (handle 0, nothing to draw). A mesh whose handle is 0
  // is left alone.
  virtual void release_mesh(Mesh& mesh) = 0;

  // The current surface size in pixels.
  virtual Extent size() const = 0;
  // Asks that the next rendered frame be written as a PNG at `path`.
  virtual void request_capture(const std::filesystem::path& path) = 0;
};

}  // namespace lumo::gfx
