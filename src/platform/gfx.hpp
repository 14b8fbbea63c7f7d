// The GL device: draws the frames of the game into an sRGB target of its own
// (4× multisampled where the driver can) through OpenGL 3.3 core, presents
// them in the window, and captures them on request.
//
// GL objects are owned by this object together with the context they live
// in: the context is deleted last, so every object goes while it is current.
// Handles given out: a texture's handle holds its GL name in the low 32 bits
// and 1 + its sampler key above; a mesh's holds its vertex array and buffer.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/error.hpp"
#include "runtime/gfx/device.hpp"
#include "runtime/gfx/image.hpp"
#include "runtime/gfx/render_plan.hpp"

struct SDL_Window;

namespace lumo::platform {

struct GfxOptions {
  // The most samples a pixel may have: 4 where the driver allows it, else 1.
  std::uint32_t max_samples = 4;
  // A capture's PNG is encoded and written on a thread of its own while the
  // program goes on (see finish_capture); otherwise within `render`.
  bool capture_behind = false;
};

// What the last frame cost.
struct GfxStats {
  std::uint32_t draws = 0;              // mesh and sprite draw calls
  std::uint32_t pipeline_switches = 0;  // mesh pipelines selected
  std::size_t sprite_capacity = 0;      // sprites the sprite buffer holds
  std::size_t mesh_buffers = 0;         // live mesh vertex buffers
  std::size_t textures = 0;             // live textures, the white stand-in among them
};

class Gfx final : public gfx::GpuDevice {
 public:
  // Creates the context on `window` (made with SDL_WINDOW_OPENGL, which must
  // outlive the device) and everything drawing needs. Prints the adapter line.
  static core::Result<std::unique_ptr<Gfx>> create(SDL_Window* window, GfxOptions options = {});
  ~Gfx() override;
  Gfx(const Gfx&) = delete;
  Gfx& operator=(const Gfx&) = delete;

  // Draws over a finished frame with GL of its own (the launcher window's
  // GUI): called with the frame's single-sample target bound, the whole
  // surface as viewport and sRGB writes off, so 8-bit colours land as given.
  using Overlay = std::function<void()>;

  // Draws the frame, then the overlay, and presents it; with a pending
  // capture request, writes the PNG instead of presenting.
  core::Result<void> render(const gfx::Frame& frame, const Overlay& overlay = {});
  // Waits for the capture being written behind, if any: its result.
  core::Result<void> finish_capture();
  // Draws the frame and returns its pixels (rows from the top, opaque)
  // without presenting it.
  core::Result<gfx::Image> render_image(const gfx::Frame& frame);
  // A new surface size; ignored when either side is 0.
  core::Result<void> resize(std::uint32_t width, std::uint32_t height);
  // Nothing to rebuild: a desktop GL context outlives a suspension.
  core::Result<void> resume() { return {}; }

  gfx::GpuTexture create_texture(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba,
                                 gfx::Sampler sampler) override;
  bool update_texture(const gfx::GpuTexture& texture, std::span<const std::uint8_t> rgba) override;
  void release_texture(gfx::GpuTexture& texture) override;
  std::uint32_t max_texture_size() const override { return max_texture_size_; }
  gfx::Mesh mesh(std::span<const gfx::MeshVertex> vertices) override;
  gfx::Mesh faced_mesh(std::span<const gfx::MeshVertex> vertices, gfx::Faces faces) override;
  void update_mesh(gfx::Mesh& mesh, std::span<const gfx::MeshVertex> vertices) override;
  void release_mesh(gfx::Mesh& mesh) override;
  gfx::Extent size() const override { return size_; }
  void request_capture(const std::filesystem::path& path) override { capture_ = path; }

  // The window and its GL context, for a GUI drawn over the frames.
  SDL_Window* window() const { return window_; }
  void* context() const { return context_; }

  // What the last frame cost; the live buffers and textures as they are now.
  GfxStats stats() const {
    GfxStats s = stats_;
    s.mesh_buffers = mesh_buffers_;
    s.textures = textures_;
    return s;
  }
  std::uint32_t samples() const { return samples_; }
  // The texture drawn where creating one failed: 1 × 1 opaque white.
  const gfx::GpuTexture& white() const { return white_; }

 private:
  struct Targets {
    std::uint32_t msaa_fbo = 0, msaa_color = 0, msaa_depth = 0;
    std::uint32_t fbo = 0, color = 0, depth = 0;  // single-sample, read by captures and the present
  };

  Gfx() = default;
  core::Result<void> init(SDL_Window* window, GfxOptions options);
  // The single-sampled target (with its depth when it is drawn into).
  core::Result<void> make_targets();
  // The multisampled target; where the driver cannot make it, one sample
  // from then on.
  core::Result<void> make_multisampled_targets();
  void free_targets();
  core::Result<void> draw(const gfx::Frame& frame);
  core::Result<gfx::Image> read_back();
  std::uint32_t sampler_for(std::uint32_t key);
  core::Result<void> bind_pipeline(std::uint8_t index);
  // The program of that index (see programs_), linked at its first use.
  core::Result<std::uint32_t> program(std::size_t index);
  void bind_texture(const gfx::GpuTexture& texture);
  void present();
  // The multisampled target's pixels into the single-sampled one.
  void resolve();
  gfx::Mesh make_mesh(std::span<const gfx::MeshVertex> vertices, gfx::Faces faces);

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  std::uint32_t samples_ = 1;
  std::uint32_t max_texture_size_ = 0;
  gfx::Extent size_{};
  Targets targets_;
  std::uint32_t ubo_ = 0;
  std::array<std::uint32_t, 5> programs_{};  // opaque, blend, opaque fog, blend fog, sprite; 0 not yet linked
  std::string shader_common_;                // the text every program's stages begin with
  std::uint32_t sprite_vao_ = 0, sprite_vbo_ = 0;
  // The present's program and its sampler; none where the driver cannot read
  // sRGB bytes undecoded, and the frame is then blitted into the window.
  std::uint32_t present_program_ = 0, present_sampler_ = 0;
  std::int32_t present_size_ = -1;  // the window size's uniform
  // The resolve's program (none where it does not link: the target is then
  // blitted) and its uniform of the sample count.
  std::uint32_t resolve_program_ = 0;
  std::int32_t resolve_samples_ = -1;
  std::size_t sprite_capacity_ = 0;
  std::unordered_map<std::uint32_t, std::uint32_t> samplers_;  // sampler key → GL sampler
  std::size_t mesh_buffers_ = 0;
  std::size_t textures_ = 0;  // live textures made by create_texture
  gfx::GpuTexture white_;
  std::optional<std::filesystem::path> capture_;
  bool capture_behind_ = false;
  std::future<core::Result<void>> capture_written_;  // the capture being written behind
  GfxStats stats_;
  std::vector<gfx::SpriteVertex> sprite_scratch_;
  std::vector<gfx::PlannedDraw> plan_scratch_;
  std::vector<std::uint8_t> read_scratch_;
};

}  // namespace lumo::platform
