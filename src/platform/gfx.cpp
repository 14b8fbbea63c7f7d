/*
 * Draws frames with OpenGL 3.3 core into a texture of its own, then copies that texture to the
 * window or reads it back for a capture. `init` makes the context and the shared objects; `render`
 * runs `draw`, the overlay, then either the capture or `present`. `draw` uses a multisampled
 * target when there is one and resolves it into the single-sampled one, so the later steps read
 * the same texture either way. Mesh programs and the multisampled target are made on first need.
 * The code shares GL's global state, so each pass sets the state it relies on.
 */
#include "platform/gfx.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include <SDL.h>
#include <epoxy/gl.h>
#include <fmt/format.h>

#include "core/try.hpp"
#include "platform/shader_source.hpp"
#include "runtime/gfx/capture.hpp"

namespace lumo::platform {

namespace {

using gfx::Faces;
using gfx::GpuHandle;

// Slots 0 to 3 of `programs_` are the mesh programs that `pipeline_state` picks; the sprites'
// comes after them.
constexpr std::size_t kProgramSprite = 4;

// The state of each of the twelve mesh pipelines.
struct PipelineState {
  std::size_t program;
  bool blend;
  GLenum cull;  // 0: none
};

// The index packs fog × 6 + blend × 3 + faces. Index 10 has fog (10 >= 6), blends (10 % 6 = 4) and
// has faces 1 (10 % 3), which gives program 2 + 1 = 3.
PipelineState pipeline_state(std::uint8_t index) {
  const bool fog = index >= 6;
  const bool blend = index % 6 >= 3;
  const std::uint8_t faces = index % 3;
  const std::size_t program = (fog ? std::size_t{2} : 0) + (blend ? std::size_t{1} : 0);
  // GL is told what to leave out: to show front faces the back ones are culled, and the reverse.
  const GLenum cull = faces == Faces::kFront ? GL_BACK : faces == Faces::kBack ? GL_FRONT : 0;
  return {program, blend, cull};
}

// A handle carries two 32-bit GL names or numbers. A mesh has its vertex array in the high half
// and its buffer in the low one; a texture has its sampler key plus one in the high half and its
// name in the low one.
GLuint low(GpuHandle h) { return static_cast<GLuint>(h & 0xFFFFFFFFu); }
GLuint high(GpuHandle h) { return static_cast<GLuint>(h >> 32); }
// The high part is widened before the shift, so no bit is lost: pack(3, 7) is 0x300000007.
GpuHandle pack(GLuint hi, GLuint lo) { return GpuHandle{hi} << 32 | lo; }

GLint wrap_mode(gfx::AddressMode m) {
  switch (m) {
    case gfx::AddressMode::kRepeat: return GL_REPEAT;
    case gfx::AddressMode::kMirroredRepeat: return GL_MIRRORED_REPEAT;
    case gfx::AddressMode::kClamp: break;
  }
  // Reached by kClamp and by any value outside the enum, since `sampler_for` casts raw key bits.
  return GL_CLAMP_TO_EDGE;
}

// The compiler's or linker's message about a shader or program.
template <typename GetLog>
std::string info_log(GLuint object, GetLog get_log) {
  // A longer message is cut to this size by GL.
  std::string log(4096, '\0');
  GLsizei len = 0;
  get_log(object, static_cast<GLsizei>(log.size()), &len, log.data());
  log.resize(static_cast<std::size_t>(std::clamp<GLsizei>(len, 0, static_cast<GLsizei>(log.size()))));
  return log;
}

// The caller owns the shader returned. On failure the log is read first, because it goes with the
// shader.
core::Result<GLuint> compile(GLenum stage, const std::string& text, std::string_view what) {
  const GLuint shader = glCreateShader(stage);
  const char* src = text.c_str();
  glShaderSource(shader, 1, &src, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == 0) {
    const std::string log = info_log(shader, glGetShaderInfoLog);
    glDeleteShader(shader);
    return std::unexpected(core::Error::format("OpenGL : nuanceur {} : {}", what, log));
  }
  return shader;
}

// The program of two stages' texts; `what` names it in the errors.
core::Result<GLuint> link_stages(const std::string& vertex, const std::string& fragment, std::string_view what) {
  LUMO_TRY_ASSIGN(const GLuint vs, compile(GL_VERTEX_SHADER, vertex, what));
  auto fs = compile(GL_FRAGMENT_SHADER, fragment, what);
  // Unpacked by hand and not with the macro: the vertex shader exists by now and has to be deleted
  // on this way out.
  if (!fs) {
    glDeleteShader(vs);
    return std::unexpected(fs.error());
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, *fs);
  glLinkProgram(program);
  // GL keeps an attached shader until its program is deleted, so the program alone needs tracking
  // from here on.
  glDeleteShader(vs);
  glDeleteShader(*fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok == 0) {
    const std::string log = info_log(program, glGetProgramInfoLog);
    glDeleteProgram(program);
    return std::unexpected(core::Error::format("OpenGL : liaison du nuanceur {} : {}", what, log));
  }
  return program;
}

// One entry of the program's own shader, with its uniform block.
core::Result<GLuint> link(const std::string& vertex_defines, const std::string& fragment_defines) {
  // GLSL wants the version line before any code, so it leads, then the defines that choose the
  // stage and entry out of the one shared source.
  const std::string version = "#version 330 core\n";
  LUMO_TRY_ASSIGN(const GLuint program, link_stages(version + "#define VERTEX\n" + vertex_defines + kShaderSource,
                                                    version + "#define FRAGMENT\n" + fragment_defines + kShaderSource,
                                                    fmt::format("lumo ({})", fragment_defines)));
  const GLuint block = glGetUniformBlockIndex(program, "Uniforms");
  GLint block_size = 0;
  if (block != GL_INVALID_INDEX) glGetActiveUniformBlockiv(program, block, GL_UNIFORM_BLOCK_DATA_SIZE, &block_size);
  // The shader's block must be as large as the bytes `draw` uploads, or its fields would be read
  // at the wrong places. A block that is not found is reported as 0 bytes.
  if (block == GL_INVALID_INDEX || block_size != static_cast<GLint>(gfx::kUniformsSize)) {
    glDeleteProgram(program);
    return std::unexpected(
        core::Error::format("OpenGL : bloc d'uniformes de {} octets au lieu de {}", block_size, gfx::kUniformsSize));
  }
  // Binding point 0 is where `init` and `draw` attach the uniform buffer.
  glUniformBlockBinding(program, block, 0);
  // glUniform1i writes to the program in use, hence the switch around it.
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "tex"), 0);  // GLSL 330 has no layout(binding)
  glUseProgram(0);
  return program;
}

// The present: one triangle over the window that reads the frame's sRGB
// bytes as they are (the sampler skips the decode) and writes them unchanged,
// stretched with the nearest texel where the window's size differs.
constexpr const char* kPresentVertex = R"(#version 330 core
void main() {
  vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  gl_Position = vec4(corner, 0.0, 1.0);
}
)";
// Both the frame and the window have their origin at the bottom left, so the division gives the
// texture coordinate with no flip: the centre pixel reads the centre texel.
constexpr const char* kPresentFragment = R"(#version 330 core
uniform sampler2D frame;
uniform vec2 window_size;
out vec4 out_color;
void main() { out_color = texture(frame, gl_FragCoord.xy / window_size); }
)";

// The resolve of the multisampled frame: one triangle over the target that
// averages each pixel's samples. The samples are read decoded from sRGB and
// the sum is encoded again on its write, so that the resolve runs in linear
// light. A program of its own rather than a blit: the software renderer keeps
// it in its shader cache from one run to the next, where the blit's resolve
// is compiled again at each start, with the first frame waiting on it.
constexpr const char* kResolveFragment = R"(#version 330 core
uniform sampler2DMS frame;
uniform int samples;
out vec4 out_color;
void main() {
  ivec2 at = ivec2(gl_FragCoord.xy);
  vec4 sum = vec4(0.0);
  for (int i = 0; i < samples; ++i) sum += texelFetch(frame, at, i);
  out_color = sum / float(samples);
}
)";

const char* gl_string(GLenum name) {
  const auto* s = reinterpret_cast<const char*>(glGetString(name));
  // GL may return null here, which could not be formatted as text.
  return s != nullptr ? s : "?";
}

// Empties GL's error queue, so that a later check does not report this step's errors. The last
// code read decides, and an exhausted memory is the one code turned into an error; the others are
// dropped.
core::Result<void> gl_status(const char* what) {
  GLenum last = GL_NO_ERROR;
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) last = e;
  if (last == GL_OUT_OF_MEMORY) return std::unexpected(core::Error::format("OpenGL : mémoire épuisée ({})", what));
  return {};
}

}  // namespace

core::Result<std::unique_ptr<Gfx>> Gfx::create(SDL_Window* window, GfxOptions options) {
  std::unique_ptr<Gfx> gfx(new Gfx());
  // The object exists before its set-up, so a failure halfway destroys it and the destructor frees
  // what had been made.
  LUMO_TRY(gfx->init(window, options));
  return gfx;
}

core::Result<void> Gfx::init(SDL_Window* window, GfxOptions options) {
  window_ = window;
  capture_behind_ = options.capture_behind;
  // SDL reads these attributes when it creates the context, so they come first.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  context_ = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
  // Also the way out for a null window. With `context_` null the destructor makes no GL call.
  if (context_ == nullptr) {
    std::fputs("lumo : aucun adaptateur pour OpenGL 3.3 core\n", stdout);
    std::fflush(stdout);
    return std::unexpected(core::Error("aucun adaptateur graphique compatible"));
  }
  SDL_GL_MakeCurrent(window, context_);
  std::fputs(fmt::format("lumo : carte graphique {} (OpenGL, pilote {} {})\n", gl_string(GL_RENDERER),
                         gl_string(GL_VENDOR), gl_string(GL_VERSION))
                 .c_str(),
             stdout);
  std::fflush(stdout);
  // The swap waits for the screen's refresh, which paces the frames that are presented.
  SDL_GL_SetSwapInterval(1);

  std::string common;
  // Depth is meant to run from 0 to 1 in clip space, where GL's default is -1 to 1. Clip control
  // came with 4.5 or this extension; without it the define tells the shader.
  if (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control")) {
    glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  } else {
    common = "#define NO_CLIP_CONTROL\n";
  }
  GLint max_tex = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_tex);
  // At least 1, since `resize` limits sizes to this value and a target cannot have size zero.
  max_texture_size_ = static_cast<std::uint32_t>(std::max(max_tex, 1));

  int w = 0;
  int h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  // A window may report an empty drawable; one pixel keeps the targets valid until a real size
  // comes.
  size_ = {static_cast<std::uint32_t>(std::max(w, 1)), static_cast<std::uint32_t>(std::max(h, 1))};

  // The sprites' program now, the meshes' with the first frame that draws
  // one (see program): the logos and the title draw sprites alone, and each
  // program linked costs the start some milliseconds on a software renderer.
  shader_common_ = std::move(common);
  // `shader_common_` has to be set before this. `draw` then uses the sprite program without
  // checking it, which is why its failure ends the set-up.
  LUMO_TRY(program(kProgramSprite));

  // Without the extension, or if the program does not link, `present_program_` stays 0 and
  // `present` falls back to a blit.
  if (epoxy_has_gl_extension("GL_EXT_texture_sRGB_decode")) {
    if (auto present = link_stages(kPresentVertex, kPresentFragment, "de présentation")) {
      present_program_ = *present;
      glUseProgram(present_program_);
      glUniform1i(glGetUniformLocation(present_program_, "frame"), 0);
      present_size_ = glGetUniformLocation(present_program_, "window_size");
      glUseProgram(0);
      glGenSamplers(1, &present_sampler_);
      glSamplerParameteri(present_sampler_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glSamplerParameteri(present_sampler_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glSamplerParameteri(present_sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glSamplerParameteri(present_sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      // Set on the sampler, not on the texture: the sampler overrides the texture's own state
      // while bound, so the skipped decode applies to the present alone.
      glSamplerParameteri(present_sampler_, GL_TEXTURE_SRGB_DECODE_EXT, GL_SKIP_DECODE_EXT);
    }
  }

  glGenBuffers(1, &ubo_);
  glBindBuffer(GL_UNIFORM_BUFFER, ubo_);
  glBufferData(GL_UNIFORM_BUFFER, gfx::kUniformsSize, nullptr, GL_DYNAMIC_DRAW);
  glBindBufferBase(GL_UNIFORM_BUFFER, 0, ubo_);

  glGenVertexArrays(1, &sprite_vao_);
  glGenBuffers(1, &sprite_vbo_);
  glBindVertexArray(sprite_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, sprite_vbo_);
  // Counted in sprites; the buffer holds six vertices, two triangles, for each.
  sprite_capacity_ = gfx::kInitialSpriteCapacity;
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sprite_capacity_ * 6 * sizeof(gfx::SpriteVertex)), nullptr,
               GL_DYNAMIC_DRAW);
  constexpr GLsizei kSpriteStride = sizeof(gfx::SpriteVertex);
  glEnableVertexAttribArray(0);
  // The offsets 0, 8 and 16 follow SpriteVertex: two floats, two floats, then four. A change to
  // that struct must be repeated here.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, kSpriteStride, reinterpret_cast<const void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kSpriteStride, reinterpret_cast<const void*>(8));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, kSpriteStride, reinterpret_cast<const void*>(16));
  glBindVertexArray(0);

  // 4× when the driver has it and the target is complete, else one sample.
  // The multisampled target is made with the first frame that draws
  // something: a launcher that draws only its GUI never needs it.
  GLint max_samples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
  // Settled before `make_targets`, which gives the single-sampled target a depth buffer when this
  // is 1.
  samples_ = options.max_samples >= 4 && max_samples >= 4 ? 4 : 1;
  LUMO_TRY(make_targets());

  glFrontFace(GL_CCW);
  // Colour blends by the source's alpha, but alpha itself adds the source whole: 0.5 over an
  // opaque 1 gives 0.5 + 1 × 0.5 = 1. With the colour's factors it would fall to 0.75 and the
  // target would lose its opacity.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Negative values pull a surface towards the viewer. They take effect while `bind_pipeline` has
  // the offset enabled, for blended meshes.
  glPolygonOffset(-1.0f, -4.0f);

  static constexpr std::array<std::uint8_t, 4> kWhite{255, 255, 255, 255};
  white_ = create_texture(1, 1, kWhite, gfx::Sampler::nearest());
  return gl_status("création");
}

Gfx::~Gfx() {
  // A capture may still be writing its file on another thread; it is waited for even when there is
  // no context.
  if (capture_written_.valid()) capture_written_.wait();
  if (context_ == nullptr) return;
  // GL deletes objects from the current context, so ours must be current first.
  SDL_GL_MakeCurrent(window_, context_);
  free_targets();
  for (GLuint p : programs_)
    if (p != 0) glDeleteProgram(p);
  if (present_program_ != 0) glDeleteProgram(present_program_);
  if (resolve_program_ != 0) glDeleteProgram(resolve_program_);
  if (present_sampler_ != 0) glDeleteSamplers(1, &present_sampler_);
  for (const auto& [key, sampler] : samplers_) glDeleteSamplers(1, &sampler);
  glDeleteBuffers(1, &ubo_);
  glDeleteBuffers(1, &sprite_vbo_);
  glDeleteVertexArrays(1, &sprite_vao_);
  const GLuint white = low(white_.handle);
  // Deleted here because `release_texture` deliberately leaves this one alone.
  glDeleteTextures(1, &white);
  SDL_GL_DeleteContext(context_);
}

// Makes the single-sampled target that the overlay, the captures and the present use. The
// multisampled one waits for `draw`.
core::Result<void> Gfx::make_targets() {
  const auto w = static_cast<GLsizei>(size_.width);
  const auto h = static_cast<GLsizei>(size_.height);
  Targets& t = targets_;
  glGenTextures(1, &t.color);
  glBindTexture(GL_TEXTURE_2D, t.color);
  // Declares a single level, so that GL does not treat the texture as incomplete for want of
  // mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
  // With several samples the depth test happens in the multisampled target, so this one needs no
  // depth of its own.
  if (samples_ == 1) {
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32F, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
  }
  // The status is that of the bound framebuffer, so it is asked before unbinding.
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  LUMO_TRY(gl_status("cibles de rendu"));
  if (status != GL_FRAMEBUFFER_COMPLETE)
    return std::unexpected(core::Error::format("OpenGL : cible de rendu incomplète (0x{:x})", status));
  return {};
}

// Called by `draw` for the first frame with something in it, and again after a resize has freed
// the targets. Failure to get the target is no error: the renderer goes down to one sample.
core::Result<void> Gfx::make_multisampled_targets() {
  const auto w = static_cast<GLsizei>(size_.width);
  const auto h = static_cast<GLsizei>(size_.height);
  const auto s = static_cast<GLsizei>(samples_);
  Targets& t = targets_;
  // Kept across resizes. If it does not link it stays 0, and `resolve` blits instead.
  if (resolve_program_ == 0) {
    if (auto resolve = link_stages(kPresentVertex, kResolveFragment, "de résolution")) {
      resolve_program_ = *resolve;
      glUseProgram(resolve_program_);
      glUniform1i(glGetUniformLocation(resolve_program_, "frame"), 0);
      resolve_samples_ = glGetUniformLocation(resolve_program_, "samples");
      glUseProgram(0);
    }
  }
  // The colour is a texture, read by the resolve's program; its samples sit
  // where the depth's do, as a target of the two needs.
  glGenTextures(1, &t.msaa_color);
  glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, t.msaa_color);
  glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, s, GL_SRGB8_ALPHA8, w, h, GL_TRUE);
  glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
  glGenRenderbuffers(1, &t.msaa_depth);
  glBindRenderbuffer(GL_RENDERBUFFER, t.msaa_depth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH_COMPONENT32F, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glGenFramebuffers(1, &t.msaa_fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.msaa_fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE, t.msaa_color, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.msaa_depth);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // An exhausted memory leads to the single-sampled way below instead of ending the program.
  if (gl_status("cibles de rendu") && status == GL_FRAMEBUFFER_COMPLETE) return {};
  // The driver cannot give this target: one sample from now on, with the
  // single-sampled target's own depth.
  glDeleteFramebuffers(1, &t.msaa_fbo);
  glDeleteTextures(1, &t.msaa_color);
  glDeleteRenderbuffers(1, &t.msaa_depth);
  // The zero framebuffer sends `draw` to the single-sampled target, and the sample count of 1
  // stops it from trying again at each frame.
  t.msaa_fbo = t.msaa_color = t.msaa_depth = 0;
  samples_ = 1;
  // `make_targets` left this depth out because several samples were still planned; without it
  // meshes would be drawn with no depth test.
  glGenRenderbuffers(1, &t.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32F, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return gl_status("cibles de rendu");
}

// GL ignores the name 0 in its deletes, so this serves whichever targets exist. Resetting the
// names lets `draw` see that the multisampled target has to be made again.
void Gfx::free_targets() {
  Targets& t = targets_;
  glDeleteFramebuffers(1, &t.msaa_fbo);
  glDeleteFramebuffers(1, &t.fbo);
  glDeleteTextures(1, &t.msaa_color);
  glDeleteRenderbuffers(1, &t.msaa_depth);
  glDeleteRenderbuffers(1, &t.depth);
  glDeleteTextures(1, &t.color);
  t = {};
}

core::Result<void> Gfx::resize(std::uint32_t width, std::uint32_t height) {
  // A minimised window can have no size; the old targets stay for when it returns.
  if (width == 0 || height == 0) return {};
  const std::uint32_t limit = max_texture_size_;
  // With a limit of 16384, a width of 20000 becomes 16384, and `present` stretches the result over
  // the window.
  const gfx::Extent size{std::min(width, limit), std::min(height, limit)};
  // The targets of that size are already there (the window's first size, made
  // with the context): allocating them again would only cost time.
  if (size == size_ && targets_.fbo != 0) return {};
  size_ = size;
  free_targets();
  return make_targets();
}

// The key's lowest byte is the filter, the next the horizontal wrap, the third the vertical one.
// Textures with equal keys share one sampler; `samplers_` owns it until the destructor.
std::uint32_t Gfx::sampler_for(std::uint32_t key) {
  if (auto it = samplers_.find(key); it != samplers_.end()) return it->second;
  GLuint s = 0;
  glGenSamplers(1, &s);
  const GLint filter = (key & 0xFF) == static_cast<std::uint32_t>(gfx::Filter::kLinear) ? GL_LINEAR : GL_NEAREST;
  glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, filter);
  glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, filter);
  glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap_mode(static_cast<gfx::AddressMode>(key >> 8 & 0xFF)));
  glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap_mode(static_cast<gfx::AddressMode>(key >> 16 & 0xFF)));
  glSamplerParameteri(s, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  samplers_.emplace(key, s);
  return s;
}

gfx::GpuTexture Gfx::create_texture(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba,
                                    gfx::Sampler sampler) {
  // A size the pixels cannot back, an empty one or one beyond the driver's
  // limit would make GL read out of bounds or fail: such a texture is drawn white.
  if (width == 0 || height == 0 || width > max_texture_size_ || height > max_texture_size_ ||
      rgba.size() != std::uint64_t{width} * height * 4) {
    if (white_.handle != 0) return white_;
  }
  const std::uint32_t key = sampler.key();
  // Made now so that the first draw with this texture finds its sampler ready.
  const GLuint s = sampler_for(key);
  (void)s;
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The sRGB format has GL decode the colours to linear when the shader samples them.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, rgba.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  // The caller gets the shared white texture, which is not counted in `textures_`.
  if (!gl_status("texture") && white_.handle != 0) {
    glDeleteTextures(1, &tex);
    return white_;
  }
  ++textures_;
  // The key is stored plus one so that 0 can mean that no key is present; `bind_texture` takes the
  // one off again.
  return gfx::GpuTexture{width, height, false, pack(key + 1, tex)};
}

bool Gfx::update_texture(const gfx::GpuTexture& texture, std::span<const std::uint8_t> rgba) {
  // The white texture is refused because it is shared: writing to it would change whatever else
  // falls back on it. A span of another size would make GL read past its end. In these cases the
  // texture keeps its pixels and the answer is false.
  if (texture.handle == 0 || texture.handle == white_.handle ||
      rgba.size() != std::uint64_t{texture.width} * texture.height * 4)
    return false;
  const GLuint tex = low(texture.handle);
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(texture.width), static_cast<GLsizei>(texture.height),
                  GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return gl_status("texture").has_value();
}

void Gfx::release_texture(gfx::GpuTexture& texture) {
  // Textures that fell back to white all carry its handle, so releasing one of them must not
  // delete it for the others.
  if (texture.handle != 0 && texture.handle != white_.handle) {
    const GLuint tex = low(texture.handle);
    glDeleteTextures(1, &tex);
    if (textures_ > 0) --textures_;
  }
  // With the handle at zero a second release does nothing, and `bind_texture` uses white.
  texture.handle = 0;
}

gfx::Mesh Gfx::make_mesh(std::span<const gfx::MeshVertex> vertices, Faces faces) {
  GLuint vao = 0;
  GLuint vbo = 0;
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  // The vertex array records the attributes along with the buffer bound at that moment, so a draw
  // binds the array alone.
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size_bytes()), vertices.data(), GL_DYNAMIC_DRAW);
  constexpr GLsizei kStride = sizeof(gfx::MeshVertex);
  struct Attribute {
    GLint size;
    std::size_t offset;
  };
  // An entry's rank is its attribute location in the shader: the order must match the shader's
  // inputs, while the offsets follow the struct.
  static constexpr std::array<Attribute, 7> kAttributes{{
      {3, offsetof(gfx::MeshVertex, position)},
      {3, offsetof(gfx::MeshVertex, normal)},
      {2, offsetof(gfx::MeshVertex, uv)},
      {4, offsetof(gfx::MeshVertex, color)},
      {4, offsetof(gfx::MeshVertex, pivot)},
      {3, offsetof(gfx::MeshVertex, offset)},
      {3, offsetof(gfx::MeshVertex, axis)},
  }};
  for (GLuint i = 0; i < kAttributes.size(); ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, kAttributes[i].size, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const void*>(kAttributes[i].offset));
  }
  glBindVertexArray(0);
  ++mesh_buffers_;
  // Kept in the stats as well, since a mesh may be made between two frames.
  stats_.mesh_buffers = mesh_buffers_;
  gfx::Mesh m;
  m.handle = pack(vao, vbo);
  m.capacity = vertices.size();
  m.count = static_cast<std::uint32_t>(vertices.size());
  m.faces = faces;
  return m;
}

gfx::Mesh Gfx::mesh(std::span<const gfx::MeshVertex> vertices) { return make_mesh(vertices, Faces{}); }

gfx::Mesh Gfx::faced_mesh(std::span<const gfx::MeshVertex> vertices, Faces faces) { return make_mesh(vertices, faces); }

// Vertices that fit overwrite the buffer in place: with room for 300, an update to 120 sets
// `count` to 120 and leaves `capacity` at 300. More than the capacity replaces the buffer, so the
// handle changes.
void Gfx::update_mesh(gfx::Mesh& mesh, std::span<const gfx::MeshVertex> vertices) {
  if (mesh.handle != 0 && vertices.size() <= mesh.capacity) {
    glBindBuffer(GL_ARRAY_BUFFER, low(mesh.handle));
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices.size_bytes()), vertices.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    mesh.count = static_cast<std::uint32_t>(vertices.size());
    return;
  }
  // Saved first because the whole mesh is replaced below. `make_mesh` takes the faces but not the
  // fog, which is put back by hand.
  const Faces faces = mesh.faces;
  const bool fog = mesh.fog;
  release_mesh(mesh);
  mesh = make_mesh(vertices, faces);
  mesh.fog = fog;
}

void Gfx::release_mesh(gfx::Mesh& mesh) {
  if (mesh.handle != 0) {
    const GLuint vao = high(mesh.handle);
    const GLuint vbo = low(mesh.handle);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    if (mesh_buffers_ > 0) --mesh_buffers_;
    stats_.mesh_buffers = mesh_buffers_;
  }
  // Cleared so that the mesh can be released again, or refilled by `update_mesh`, which then makes
  // a new buffer.
  mesh.handle = 0;
  mesh.capacity = 0;
  mesh.count = 0;
}

// Links a program the first time it is asked for and keeps it. On failure the error goes to the
// caller.
core::Result<GLuint> Gfx::program(std::size_t index) {
  // The first entry is the vertex stage, the second the fragment stage.
  static constexpr std::array<std::pair<const char*, const char*>, 5> kEntries{{
      {"#define MESH\n", "#define OPAQUE\n"},
      {"#define MESH\n", "#define BLEND\n"},
      {"#define MESH\n", "#define OPAQUE_FOG\n"},
      {"#define MESH\n", "#define BLEND_FOG\n"},
      {"#define SPRITE\n", "#define SPRITE\n"},
  }};
  static_assert(kEntries.size() == std::tuple_size_v<decltype(programs_)>);
  if (programs_[index] == 0) {
    LUMO_TRY_ASSIGN(programs_[index],
                    link(shader_common_ + kEntries[index].first, shader_common_ + kEntries[index].second));
  }
  return programs_[index];
}

// Both branches set the same list of states, so a pipeline does not depend on the one bound before
// it.
core::Result<void> Gfx::bind_pipeline(std::uint8_t index) {
  const PipelineState s = pipeline_state(index);
  LUMO_TRY_ASSIGN(const GLuint linked, program(s.program));
  glUseProgram(linked);
  if (s.blend) {
    glEnable(GL_BLEND);
    // Blended surfaces are tested against the depth but do not write it, so they do not hide what
    // is drawn later behind them. The looser test and the offset let one that lies flat on an
    // opaque surface show without flicker.
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_POLYGON_OFFSET_FILL);
  } else {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
  if (s.cull != 0) {
    glEnable(GL_CULL_FACE);
    glCullFace(s.cull);
  } else {
    glDisable(GL_CULL_FACE);
  }
  return {};
}

void Gfx::bind_texture(const gfx::GpuTexture& texture) {
  // A texture released or never made is drawn white.
  const gfx::GpuTexture& t = texture.handle != 0 ? texture : white_;
  glBindTexture(GL_TEXTURE_2D, low(t.handle));
  const GLuint key_plus_one = high(t.handle);
  // The filter and wrap come from this sampler, which overrides the texture's own parameters on
  // unit 0.
  glBindSampler(0, key_plus_one != 0 ? sampler_for(key_plus_one - 1) : sampler_for(0));
}

core::Result<void> Gfx::draw(const gfx::Frame& frame) {
  // SDL's current context may have changed since the last frame.
  SDL_GL_MakeCurrent(window_, context_);
  stats_ = {};
  const gfx::UniformBytes uniforms = gfx::pack_uniforms(frame);
  glBindBuffer(GL_UNIFORM_BUFFER, ubo_);
  glBufferSubData(GL_UNIFORM_BUFFER, 0, gfx::kUniformsSize, uniforms.data());
  glBindBufferBase(GL_UNIFORM_BUFFER, 0, ubo_);

  const std::size_t wanted = gfx::sprite_capacity(sprite_capacity_, frame.sprites.size());
  glBindBuffer(GL_ARRAY_BUFFER, sprite_vbo_);
  // New storage loses the old contents, which does not matter: the frame's sprites are written
  // just after.
  if (wanted != sprite_capacity_) {
    sprite_capacity_ = wanted;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sprite_capacity_ * 6 * sizeof(gfx::SpriteVertex)), nullptr,
                 GL_DYNAMIC_DRAW);
  }
  if (!frame.sprites.empty()) {
    gfx::sprite_vertices(frame.sprites, size_, sprite_scratch_);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sprite_scratch_.size() * sizeof(gfx::SpriteVertex)),
                    sprite_scratch_.data());
  }

  gfx::plan_meshes(frame, plan_scratch_);
  // A frame with nothing to draw is its clear colour alone: it is cleared
  // straight into the resolved target. Samples of one colour resolve to that
  // colour, so the pixels are the same, without the multisampled clear and
  // its resolve, which a software renderer pays dearly for.
  const bool nothing = plan_scratch_.empty() && frame.sprites.empty();
  // This call can fall back to one sample and leave the framebuffer at 0, so the next line tests
  // the framebuffer and not the sample count.
  if (!nothing && samples_ > 1 && targets_.msaa_fbo == 0) LUMO_TRY(make_multisampled_targets());
  const bool multisampled = targets_.msaa_fbo != 0 && !nothing;
  const GLuint target = multisampled ? targets_.msaa_fbo : targets_.fbo;
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, static_cast<GLsizei>(size_.width), static_cast<GLsizei>(size_.height));
  // The clear colour is linear, like every colour the frame holds: with sRGB
  // writes on, GL encodes it, and blending and the resolve run in linear light.
  glEnable(GL_FRAMEBUFFER_SRGB);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Depth clears obey the depth mask, so it has to be on, whatever the last pass left.
  glDepthMask(GL_TRUE);
  const std::array<GLfloat, 4> clear{static_cast<float>(frame.clear[0]), static_cast<float>(frame.clear[1]),
                                     static_cast<float>(frame.clear[2]), 1.0f};
  glClearBufferfv(GL_COLOR, 0, clear.data());
  const GLfloat depth_one = 1.0f;
  glClearBufferfv(GL_DEPTH, 0, &depth_one);
  glEnable(GL_DEPTH_TEST);
  glActiveTexture(GL_TEXTURE0);

  for (const gfx::PlannedDraw& d : plan_scratch_) {
    // The plan marks where the pipeline changes, so its order must be kept: an unmarked draw uses
    // the state of the one before it.
    if (d.switch_pipeline) {
      LUMO_TRY(bind_pipeline(d.pipeline));
      ++stats_.pipeline_switches;
    }
    bind_texture(*d.texture);
    glBindVertexArray(high(d.mesh->handle));
    // Limits the draw to the vertices the buffer has room for.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(std::min<std::size_t>(d.mesh->count, d.mesh->capacity)));
    ++stats_.draws;
  }

  if (!frame.sprites.empty()) {
    // Linked by `init`, so it needs no check here.
    glUseProgram(programs_[kProgramSprite]);
    glEnable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_FALSE);
    // Sprites ignore the depth: they cover the meshes, and a later sprite covers an earlier one.
    glDepthFunc(GL_ALWAYS);
    glBindVertexArray(sprite_vao_);
    for (std::size_t i = 0; i < frame.sprites.size(); ++i) {
      const gfx::GpuTexture* t = frame.sprites[i].texture;
      // A sprite without a texture is skipped here, not drawn white as a mesh is. Its vertices
      // stay in the buffer, so sprite 2 still starts at vertex 12.
      if (t == nullptr || t->handle == 0) continue;
      bind_texture(*t);
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(6 * i), 6);
      ++stats_.draws;
    }
  }
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);

  // Runs while sRGB writes are still on, so that the average is encoded as it is stored.
  if (multisampled) resolve();
  glDisable(GL_FRAMEBUFFER_SRGB);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  stats_.sprite_capacity = sprite_capacity_;
  stats_.mesh_buffers = mesh_buffers_;
  return gl_status("image");
}

void Gfx::resolve() {
  const auto w = static_cast<GLint>(size_.width);
  const auto h = static_cast<GLint>(size_.height);
  if (resolve_program_ == 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, targets_.msaa_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targets_.fbo);
    // The same rectangle on both sides: GL does not scale while it resolves a multisampled blit.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, targets_.fbo);
  glViewport(0, 0, w, h);
  // The sprite pass leaves blending on, which would mix the average with the target's old
  // contents.
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_FALSE);
  glUseProgram(resolve_program_);
  glUniform1i(resolve_samples_, static_cast<GLint>(samples_));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, targets_.msaa_color);
  // The triangle's corners come from gl_VertexID, but a core profile refuses to draw without a
  // vertex array; the sprites' serves.
  glBindVertexArray(sprite_vao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
  glDepthMask(GL_TRUE);
}

// Reads the resolved target, not the window, so the picture has the renderer's size and does not
// depend on what is on screen.
core::Result<gfx::Image> Gfx::read_back() {
  const std::uint32_t w = size_.width;
  const std::uint32_t h = size_.height;
  if (w == 0 || h == 0) return std::unexpected(core::Error("capture : image vide"));
  read_scratch_.resize(std::size_t{w} * h * 4);
  // Every draw of the frame is finished before its pixels are read: the
  // software renderer was seen to hand back a frame cleared straight into
  // this target before the GUI drawn over it had landed (the clear alone, or
  // some of its tiles) when the read came right after.
  glFinish();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, targets_.fbo);
  // Rows are packed with no padding, matching the row length of w × 4 passed on below.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA, GL_UNSIGNED_BYTE, read_scratch_.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  LUMO_TRY(gl_status("capture"));
  // GL reads the bottom row first.
  return gfx::pack_capture(read_scratch_, std::size_t{w} * 4, w, h, true, false);
}

// Waits for the capture being written and returns its outcome. Taking the result empties the
// future, so an error is reported once and a second call succeeds at once.
core::Result<void> Gfx::finish_capture() {
  if (!capture_written_.valid()) return {};
  return capture_written_.get();
}

// Nothing is shown in the window, and the overlay is not part of the image.
core::Result<gfx::Image> Gfx::render_image(const gfx::Frame& frame) {
  LUMO_TRY(draw(frame));
  return read_back();
}

void Gfx::present() {
  // The present is a raw copy of the sRGB bytes into the window.
  int ww = 0;
  int wh = 0;
  // Asked anew at each present, since the window can differ in size from the targets.
  SDL_GL_GetDrawableSize(window_, &ww, &wh);
  if (present_program_ == 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, targets_.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, static_cast<GLint>(size_.width), static_cast<GLint>(size_.height), 0, 0, ww, wh,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return;
  }
  // A draw of the program's own, not a blit: the software renderer keeps the
  // compiled draw in its shader cache from one run to the next, where the
  // blit between the two formats is compiled again at each start.
  if (ww <= 0 || wh <= 0) return;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, ww, wh);
  // The texels arrive still encoded, so encoding on the write would apply the curve twice and
  // brighten the picture.
  glDisable(GL_FRAMEBUFFER_SRGB);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glUseProgram(present_program_);
  glUniform2f(present_size_, static_cast<float>(ww), static_cast<float>(wh));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, targets_.color);
  glBindSampler(0, present_sampler_);
  glBindVertexArray(sprite_vao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  // Left bound, this sampler would override the settings of the next texture drawn on unit 0, such
  // as one of the overlay's.
  glBindSampler(0, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
}

core::Result<void> Gfx::render(const gfx::Frame& frame, const Overlay& overlay) {
  // The request is taken before anything can fail, so a frame that fails does not leave it for the
  // next one.
  std::optional<std::filesystem::path> capture = std::move(capture_);
  // A moved-from optional still holds a value; without the reset the following frame would capture
  // too.
  capture_.reset();
  LUMO_TRY(draw(frame));
  if (overlay) {
    // `draw` ends with the window's framebuffer bound. The overlay has to go into the resolved
    // target to appear in both the captures and the present.
    glBindFramebuffer(GL_FRAMEBUFFER, targets_.fbo);
    glViewport(0, 0, static_cast<GLsizei>(size_.width), static_cast<GLsizei>(size_.height));
    overlay();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    LUMO_TRY(gl_status("surimpression"));
  }
  if (capture) {
    // A captured frame is not presented: both ways out of this branch return before the swap.
    LUMO_TRY_ASSIGN(gfx::Image image, read_back());
    if (!capture_behind_) return gfx::write_png(*capture, image);
    // An earlier capture is finished first: one file at a time.
    LUMO_TRY(finish_capture());
    // The path and the pixels move into the task, which makes no GL call and so needs no context
    // on its thread. A failed write shows up later, through `finish_capture`.
    capture_written_ = std::async(std::launch::async, [path = std::move(*capture), image = std::move(image)] {
      return gfx::write_png(path, image);
    });
    return {};
  }
  present();
  SDL_GL_SwapWindow(window_);
  return gl_status("présentation");
}

}  // namespace lumo::platform
