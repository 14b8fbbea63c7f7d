#include "runtime/movie/convert.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <system_error>

#include <fmt/format.h>
#include <tbb/parallel_pipeline.h>

#include "core/file.hpp"
#include "core/png.hpp"
#include "core/try.hpp"

namespace lumo::movie {
namespace {

namespace fs = std::filesystem;

// The fixed point of a MODS rate.
constexpr std::uint32_t RATE_ONE = 1u << 24;

// Pictures in flight between the decoder and the writers, a few per core:
// enough to keep every core busy, few enough to bound the memory.
constexpr std::size_t PICTURES_IN_FLIGHT = 16;

// Rounded to the nearest (halves away from zero) and clamped to 0..255; for
// v ≥ 0 the truncation of v + 0.5 is that rounding, without a library call.
std::uint8_t clamp_byte(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 254.5) return 255;
  return static_cast<std::uint8_t>(v + 0.5);
}

std::uint8_t clamp_byte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

bool plane_fits(const Plane& p) {
  if (p.width == 0 || p.height == 0) return false;
  if (p.stride < p.width) return false;
  return std::uint64_t{p.stride} * (p.height - 1) + p.width <= p.bytes.size();
}

core::Error io_error(const fs::path& path, const std::error_code& ec) {
  return core::Error::format("{} : {}", path.string(), ec.message());
}

// Removes a folder and all it holds; a missing one is no error.
core::Result<void> remove_folder(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  if (ec) return std::unexpected(io_error(path, ec));
  return {};
}

// Puts the complete folder `tmp` in the place of `folder`.
core::Result<void> swap_in(const fs::path& tmp, const fs::path& folder) {
  std::error_code ec;
  fs::path old = folder;
  old += ".old";
  LUMO_TRY(remove_folder(old));
  if (fs::exists(folder, ec)) {
    fs::rename(folder, old, ec);
    if (ec) return std::unexpected(io_error(folder, ec));
  }
  fs::rename(tmp, folder, ec);
  if (ec) {
    // The earlier conversion goes back in its place.
    const core::Error error = io_error(folder, ec);
    std::error_code back;
    if (fs::exists(old, back)) fs::rename(old, folder, back);
    return std::unexpected(error);
  }
  return remove_folder(old);
}

struct Job {
  std::size_t number = 0;  // from 1
  YuvPicture picture;
};

}  // namespace

std::string_view colour_mode_name(bool ycgco) { return ycgco ? "YCgCo" : "BT.601"; }

std::vector<std::uint8_t> yuv_to_rgba(const YuvPicture& picture) {
  const Plane& luma = picture.planes[0];
  const Plane& cu = picture.planes[1];
  const Plane& cv = picture.planes[2];
  if (!plane_fits(luma) || !plane_fits(cu) || !plane_fits(cv)) return {};
  std::vector<std::uint8_t> out(std::size_t{luma.width} * luma.height * 4);
  std::size_t o = 0;
  for (std::uint32_t y = 0; y < luma.height; ++y) {
    const std::uint32_t uy = std::min(y / 2, cu.height - 1);
    const std::uint32_t vy = std::min(y / 2, cv.height - 1);
    for (std::uint32_t x = 0; x < luma.width; ++x) {
      const int l = luma.bytes[std::size_t{y} * luma.stride + x];
      const int u = cu.bytes[std::size_t{uy} * cu.stride + std::min(x / 2, cu.width - 1)] - 128;
      const int v = cv.bytes[std::size_t{vy} * cv.stride + std::min(x / 2, cv.width - 1)] - 128;
      if (picture.ycgco) {
        out[o] = clamp_byte(l - u + v);
        out[o + 1] = clamp_byte(l + u);
        out[o + 2] = clamp_byte(l - u - v);
      } else {
        const double s = 1.164 * (l - 16);
        out[o] = clamp_byte(s + 1.596 * v);
        out[o + 1] = clamp_byte(s - 0.392 * u - 0.813 * v);
        out[o + 2] = clamp_byte(s + 2.017 * u);
      }
      out[o + 3] = 255;
      o += 4;
    }
  }
  return out;
}

core::Result<std::string> fps_fraction(std::uint32_t rate) {
  if (rate == 0) return std::unexpected(core::Error("MODS : cadence d'images nulle"));
  const std::uint32_t g = std::gcd(rate, RATE_ONE);
  return fmt::format("{}/{}", rate / g, RATE_ONE / g);
}

bool is_mods_name(std::string_view name) {
  return name.size() > MODS_EXTENSION.size() && name.ends_with(MODS_EXTENSION);
}

std::string frame_file_name(std::uint64_t number) { return fmt::format("frame_{:05}.png", number); }

fs::path movies_dir(const Assets& assets) { return (assets.root() / ".." / ".." / "movies").lexically_normal(); }

core::Result<ModsSource> ModsSource::open(formats::Bytes data) {
  LUMO_TRY_ASSIGN(formats::Mods mods, formats::Mods::parse(data));
  LUMO_TRY_ASSIGN(formats::MobiclipDecoder decoder, formats::MobiclipDecoder::create(mods.width, mods.height));
  return ModsSource(std::move(mods), std::move(decoder));
}

core::Result<bool> ModsSource::next(YuvPicture& out) {
  if (next_ >= mods_.packets.size()) return false;
  const std::size_t n = next_++;
  auto decoded = decoder_.decode(mods_.packets[n]);
  if (!decoded) return std::unexpected(core::Error(decoded.error()).context(fmt::format("image {}", n + 1)));
  const formats::DecodedPicture& pic = *decoded;
  for (std::size_t p = 0; p < 3; ++p) {
    const std::uint32_t w = p == 0 ? pic.width : pic.width / 2;
    const std::uint32_t h = p == 0 ? pic.height : pic.height / 2;
    out.planes[p].bytes.assign(pic.planes[p].begin(), pic.planes[p].end());
    out.planes[p].width = w;
    out.planes[p].height = h;
    out.planes[p].stride = w;
  }
  out.ycgco = pic.ycgco;
  return true;
}

core::Result<MovieStats> convert_movie(FrameSource& source, const fs::path& folder,
                                       const std::function<void(std::size_t)>& progress) {
  MovieStats stats;
  LUMO_TRY_ASSIGN(stats.fps, fps_fraction(source.rate()));
  fs::path tmp = folder;
  tmp += ".tmp";
  LUMO_TRY(remove_folder(tmp));
  std::error_code ec;
  fs::create_directories(tmp, ec);
  if (ec) return std::unexpected(io_error(tmp, ec));

  // The first error of the pipeline; once set, every stage lets its work go.
  std::atomic<bool> failed{false};
  std::optional<core::Error> decode_error;
  std::optional<core::Error> write_error;
  std::mutex write_error_lock;
  std::atomic<std::size_t> done{0};
  std::size_t decoded = 0;

  tbb::parallel_pipeline(
      PICTURES_IN_FLIGHT,
      tbb::make_filter<void, std::shared_ptr<Job>>(tbb::filter_mode::serial_in_order,
                                                   [&](tbb::flow_control& fc) -> std::shared_ptr<Job> {
                                                     if (failed.load()) {
                                                       fc.stop();
                                                       return nullptr;
                                                     }
                                                     auto job = std::make_shared<Job>();
                                                     auto more = source.next(job->picture);
                                                     if (!more) {
                                                       decode_error = std::move(more).error();
                                                       failed = true;
                                                       fc.stop();
                                                       return nullptr;
                                                     }
                                                     if (!*more) {
                                                       fc.stop();
                                                       return nullptr;
                                                     }
                                                     if (decoded == 0) stats.ycgco = job->picture.ycgco;
                                                     job->number = ++decoded;
                                                     return job;
                                                   }) &
          tbb::make_filter<std::shared_ptr<Job>, void>(
              tbb::filter_mode::parallel, [&](const std::shared_ptr<Job>& job) {
                if (!job || failed.load()) return;
                const Plane& luma = job->picture.planes[0];
                const std::vector<std::uint8_t> rgba = yuv_to_rgba(job->picture);
                auto written = [&]() -> core::Result<void> {
                  if (rgba.empty())
                    return std::unexpected(core::Error::format("image {} : plans trop petits", job->number));
                  LUMO_TRY_ASSIGN(const auto png,
                                  core::encode_png(luma.width, luma.height, rgba, core::PngEffort::Fast));
                  return core::write_plain_file(tmp / frame_file_name(job->number), png);
                }();
                if (!written) {
                  const std::lock_guard lock(write_error_lock);
                  if (!write_error) write_error = std::move(written).error();
                  failed = true;
                  return;
                }
                const std::size_t now = ++done;
                if (progress) progress(now);
              }));

  auto fail = [&](core::Error e) -> core::Result<MovieStats> {
    std::error_code ignored;
    fs::remove_all(tmp, ignored);
    return std::unexpected(std::move(e));
  };
  if (decode_error) return fail(std::move(*decode_error));
  if (write_error) return fail(std::move(*write_error));
  stats.frames = decoded;
  const std::string& fps = stats.fps;
  if (auto w = core::write_plain_file(tmp / "fps.txt",
                                      std::span(reinterpret_cast<const std::uint8_t*>(fps.data()), fps.size()));
      !w)
    return fail(std::move(w).error());
  if (auto s = swap_in(tmp, folder); !s) return fail(std::move(s).error());
  return stats;
}

core::Result<void> convert_movies(const Assets& assets, bool overwrite, extract::Reporter& report) {
  const fs::path out = movies_dir(assets);
  std::vector<std::string> files;
  for (const std::string& path : assets.files_in(MOVIE_DIR)) {
    const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
    if (is_mods_name(name)) files.push_back(path);
  }
  const std::size_t total = files.size();
  for (std::size_t i = 0; i < total; ++i) {
    const std::string& path = files[i];
    const std::string name =
        path.substr(path.rfind('/') + 1, path.size() - path.rfind('/') - 1 - MODS_EXTENSION.size());
    const fs::path folder = out / name;
    std::error_code ec;
    if (!overwrite && fs::exists(folder / "fps.txt", ec)) {
      report.line(fmt::format("[{}/{}] {} : déjà convertie", i + 1, total, name));
      report.progress(static_cast<float>(i + 1) / static_cast<float>(total));
      continue;
    }
    auto converted = [&]() -> core::Result<MovieStats> {
      LUMO_TRY_ASSIGN(const Bytes bytes, assets.read(path));
      LUMO_TRY_ASSIGN(ModsSource source, ModsSource::open(bytes));
      const std::size_t count = std::max<std::size_t>(source.count(), 1);
      return convert_movie(source, folder, [&](std::size_t done) {
        const double share = (static_cast<double>(i) + static_cast<double>(done) / static_cast<double>(count)) /
                             static_cast<double>(total);
        report.progress(static_cast<float>(share));
      });
    }();
    if (!converted) return std::unexpected(std::move(converted).error().context(fmt::format("\rdécodage de {}", name)));
    report.line(fmt::format("[{}/{}] {} : {} images, {} images/s, {}", i + 1, total, name, converted->frames,
                            converted->fps, colour_mode_name(converted->ycgco)));
  }
  report.line(fmt::format("Vidéos converties dans {}", out.string()));
  return {};
}

}  // namespace lumo::movie
