#include "runtime/movie/convert.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <semaphore>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fmt/format.h>
#include <tbb/concurrent_queue.h>
#include <tbb/global_control.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "core/file.hpp"
#include "core/system_error.hpp"
#include "core/try.hpp"
#include "runtime/movie/frame_png.hpp"

namespace lumo::movie {
namespace {

namespace fs = std::filesystem;

// The fixed point of a MODS rate.
constexpr std::uint32_t RATE_ONE = 1u << 24;

// Pictures in flight between the decoder and the writers: about three times
// what the writers hold at once while they keep up, so that a writer that
// falls behind for a while never stops the decoder, and few enough that the
// pictures stay in the shared cache beside the decoder's own.
constexpr std::size_t PICTURES_IN_FLIGHT = 16;

// The fewest threads with which the source decodes on two of them.
constexpr std::size_t SPLIT_THREADS = 7;

// How long a writer with nothing to do watches the queue before it sleeps:
// several pictures' decoding, so that a watcher is there for the next one
// while the decoder runs, and a stalled decoder costs at most this much
// spinning before the writers sleep.
constexpr auto WATCH_TIME = std::chrono::microseconds(1000);

// How long the decoding thread watches for a free job before it writes a
// waiting picture itself.
constexpr auto FREE_WATCH_TIME = std::chrono::microseconds(500);

// A short wait inside a spinning loop.
inline void spin_pause() {
#if defined(__SSE2__)
  _mm_pause();
#endif
}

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
  return core::Error::format("{} : {}", path.string(), core::system_text(ec));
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

// BT.601's products of every byte value, each the same double that the
// formula computes, so that a table look-up gives the same bytes.
struct Bt601Tables {
  std::array<double, 256> y{};      // 1.164 (Y − 16)
  std::array<double, 256> v_red{};  // 1.596 V
  std::array<double, 256> u_green{};
  std::array<double, 256> v_green{};
  std::array<double, 256> u_blue{};
  // Red and blue depend on two bytes each: their clamped bytes for every
  // pair, [Y][V] and [Y][U], computed once from the same doubles.
  std::array<std::array<std::uint8_t, 256>, 256> red{};
  std::array<std::array<std::uint8_t, 256>, 256> blue{};
};

const Bt601Tables& bt601_tables() {
  static const auto tables = [] {
    auto t = std::make_unique<Bt601Tables>();
    for (int i = 0; i < 256; ++i) {
      const auto k = static_cast<std::size_t>(i);
      t->y[k] = 1.164 * (i - 16);
      t->v_red[k] = 1.596 * (i - 128);
      t->u_green[k] = 0.392 * (i - 128);
      t->v_green[k] = 0.813 * (i - 128);
      t->u_blue[k] = 2.017 * (i - 128);
    }
    for (std::size_t l = 0; l < 256; ++l)
      for (std::size_t c = 0; c < 256; ++c) {
        t->red[l][c] = clamp_byte(t->y[l] + t->v_red[c]);
        t->blue[l][c] = clamp_byte(t->y[l] + t->u_blue[c]);
      }
    return t;
  }();
  return *tables;
}

// `pixels` pixels of one row from its luma bytes and the chroma rows, whose
// byte x / 2 is pixel x's.
void bt601_row(const std::uint8_t* luma, const std::uint8_t* cu, const std::uint8_t* cv, std::size_t pixels,
               std::uint8_t* out) {
  const Bt601Tables& t = bt601_tables();
  for (std::size_t x = 0; x < pixels; ++x) {
    const std::size_t l = luma[x];
    const std::size_t u = cu[x / 2];
    const std::size_t v = cv[x / 2];
    out[0] = t.red[l][v];
    out[1] = clamp_byte(t.y[l] - t.u_green[u] - t.v_green[v]);
    out[2] = t.blue[l][u];
    out[3] = 255;
    out += 4;
  }
}

// The same in YCgCo, whose sums of bytes fit 16 bits: sixteen pixels at a
// time where SSE2 is at hand, clamped by the saturating pack.
void ycgco_row(const std::uint8_t* luma, const std::uint8_t* cu, const std::uint8_t* cv, std::size_t pixels,
               std::uint8_t* out) {
  std::size_t x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i offset = _mm_set1_epi16(128);
  const __m128i opaque = _mm_set1_epi8(-1);
  for (; x + 16 <= pixels; x += 16, out += 64) {
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + x));
    const __m128i u8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cu + x / 2));
    const __m128i v8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cv + x / 2));
    const __m128i u = _mm_unpacklo_epi8(u8, u8);
    const __m128i v = _mm_unpacklo_epi8(v8, v8);
    const auto channels = [&](__m128i l16, __m128i u16, __m128i v16, __m128i& r, __m128i& g, __m128i& b) {
      u16 = _mm_sub_epi16(u16, offset);
      v16 = _mm_sub_epi16(v16, offset);
      const __m128i l_u = _mm_sub_epi16(l16, u16);
      r = _mm_add_epi16(l_u, v16);
      g = _mm_add_epi16(l16, u16);
      b = _mm_sub_epi16(l_u, v16);
    };
    __m128i r0, g0, b0, r1, g1, b1;
    channels(_mm_unpacklo_epi8(l, zero), _mm_unpacklo_epi8(u, zero), _mm_unpacklo_epi8(v, zero), r0, g0, b0);
    channels(_mm_unpackhi_epi8(l, zero), _mm_unpackhi_epi8(u, zero), _mm_unpackhi_epi8(v, zero), r1, g1, b1);
    const __m128i red = _mm_packus_epi16(r0, r1);
    const __m128i green = _mm_packus_epi16(g0, g1);
    const __m128i blue = _mm_packus_epi16(b0, b1);
    const __m128i rg_low = _mm_unpacklo_epi8(red, green);
    const __m128i rg_high = _mm_unpackhi_epi8(red, green);
    const __m128i ba_low = _mm_unpacklo_epi8(blue, opaque);
    const __m128i ba_high = _mm_unpackhi_epi8(blue, opaque);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(rg_low, ba_low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(rg_low, ba_low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_unpacklo_epi16(rg_high, ba_high));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48), _mm_unpackhi_epi16(rg_high, ba_high));
  }
#endif
  for (; x < pixels; ++x) {
    const int l = luma[x];
    const int u = cu[x / 2] - 128;
    const int v = cv[x / 2] - 128;
    out[0] = clamp_byte(l - u + v);
    out[1] = clamp_byte(l + u);
    out[2] = clamp_byte(l - u - v);
    out[3] = 255;
    out += 4;
  }
}

// A decoded plane into a picture on its way to a writer. The writer reads it
// on another core: where SSE2 is at hand, the bytes go past this core's cache
// (no line of the target is read first, and the decoder's reference pictures
// stay in the cache).
void copy_plane(std::span<const std::uint8_t> from, std::vector<std::uint8_t>& to) {
  to.resize(from.size());
  std::size_t i = 0;
#if defined(__SSE2__)
  std::uint8_t* out = to.data();
  const std::size_t skew = (16 - reinterpret_cast<std::uintptr_t>(out) % 16) % 16;
  if (from.size() >= 64 + skew) {
    std::memcpy(out, from.data(), skew);
    for (i = skew; i + 16 <= from.size(); i += 16)
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + i),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(from.data() + i)));
    _mm_sfence();
  }
#endif
  if (i < from.size()) std::memcpy(to.data() + i, from.data() + i, from.size() - i);
}

}  // namespace

namespace {

bool planes_fit(const YuvPicture& picture) {
  return plane_fits(picture.planes[0]) && plane_fits(picture.planes[1]) && plane_fits(picture.planes[2]);
}

// Row `y` of a picture whose planes fit, as luma.width RGBA pixels at `out`.
void rgba_row(const YuvPicture& picture, std::uint32_t y, std::uint8_t* out) {
  const Plane& luma = picture.planes[0];
  const Plane& cu = picture.planes[1];
  const Plane& cv = picture.planes[2];
  // Pixels whose chroma lies inside both chroma planes' widths read it
  // straight; the rest (past a plane's last column) read that last column.
  const std::size_t direct = std::min<std::size_t>(luma.width, 2 * std::size_t{std::min(cu.width, cv.width)});
  const auto row = picture.ycgco ? ycgco_row : bt601_row;
  const std::uint8_t* l = luma.bytes.data() + std::size_t{y} * luma.stride;
  const std::uint8_t* u = cu.bytes.data() + std::size_t{std::min(y / 2, cu.height - 1)} * cu.stride;
  const std::uint8_t* v = cv.bytes.data() + std::size_t{std::min(y / 2, cv.height - 1)} * cv.stride;
  row(l, u, v, direct, out);
  for (std::size_t x = direct; x < luma.width; ++x) {
    const std::uint8_t uu = u[std::min<std::size_t>(x / 2, cu.width - 1)];
    const std::uint8_t vv = v[std::min<std::size_t>(x / 2, cv.width - 1)];
    row(l + x, &uu, &vv, 1, out + x * 4);
  }
}

}  // namespace

bool yuv_to_rgba_into(const YuvPicture& picture, std::vector<std::uint8_t>& out) {
  if (!planes_fit(picture)) return false;
  const Plane& luma = picture.planes[0];
  out.resize(std::size_t{luma.width} * luma.height * 4);
  for (std::uint32_t y = 0; y < luma.height; ++y) rgba_row(picture, y, out.data() + std::size_t{y} * luma.width * 4);
  return true;
}

core::Result<std::span<const std::uint8_t>> encode_picture(const YuvPicture& picture, FramePngEncoder& encoder) {
  if (!planes_fit(picture)) return std::unexpected(core::Error("plans trop petits"));
  const Plane& luma = picture.planes[0];
  return encoder.encode_rows(luma.width, luma.height,
                             [&](std::uint32_t y, std::uint8_t* row) { rgba_row(picture, y, row); });
}

namespace {

// A picture on its way from the decoder to a writer. Jobs are used again,
// so that their planes keep their memory from one picture to the next.
struct Job {
  std::size_t number = 0;  // from 1
  YuvPicture picture;
};

// The decoded pictures on their way to the writers. Waking a sleeping
// writer costs a system call and, in a virtual machine, tens of microseconds
// for the interrupt to the other processor, which the decoding thread (that
// every picture waits for) should not pay. So one writer with nothing to do
// watches the queue for a while (WATCH_TIME) and takes the next picture
// without being woken; the others sleep. The decoding thread wakes one only
// when no writer watches and either none is awake or pictures pile up; a
// writer that takes a picture wakes the next one while more wait.
class Handoff {
 public:
  // Without `watch`, idle writers only sleep: on a machine of few cores a
  // watching writer would take a processor from the decoding thread.
  explicit Handoff(bool watch) : watch_(watch) {}

  void put(Job* job) {
    waiting_.push(job);
    const std::size_t queued = ++queued_;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // A writer counts itself asleep before it stops counting itself awake.
    // Pictures that pile up wake another writer too: the awake ones may have
    // lost their processors for a while.
    if (asleep_.load() > 0 && watching_.load() == 0 && (awake_.load() == 0 || queued >= 2)) wake_.release();
  }
  // The next picture without waiting, or null.
  Job* try_take() {
    Job* job = nullptr;
    if (!waiting_.try_pop(job)) return nullptr;
    --queued_;
    return job;
  }
  // Takes pictures for `write` until closed and empty.
  template <typename F>
  void serve(F&& write) {
    ++awake_;
    while (true) {
      if (Job* job = try_take()) {
        if (!waiting_.empty() && asleep_.load() > 0) wake_.release();
        write(job);
        continue;
      }
      if (closed_.load()) break;
      if (watch()) continue;
      ++asleep_;
      --awake_;
      std::atomic_thread_fence(std::memory_order_seq_cst);
      // A picture put before this writer went to sleep is seen here; one put
      // after finds no writer awake and wakes one.
      if (waiting_.empty() && !closed_.load()) wake_.acquire();
      ++awake_;
      --asleep_;
    }
    --awake_;
  }
  // One writer at a time, finding nothing to do, watches the queue for a
  // while before it sleeps, so that the next picture is taken without the
  // decoding thread waking anyone. True when a picture came (or the queue
  // closed) while it watched.
  bool watch() {
    std::size_t none = 0;
    if (!watch_ || !watching_.compare_exchange_strong(none, 1)) return false;
    const auto until = std::chrono::steady_clock::now() + WATCH_TIME;
    bool seen = false;
    for (unsigned spin = 0;; ++spin) {
      if (!waiting_.empty() || closed_.load()) {
        seen = true;
        break;
      }
      spin_pause();
      if (spin % 64 == 63 && std::chrono::steady_clock::now() >= until) break;
    }
    watching_ = 0;
    return seen;
  }
  // Wakes every writer to take what is left, then to end.
  void close(std::size_t writers) {
    closed_ = true;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    wake_.release(static_cast<std::ptrdiff_t>(writers));
  }

 private:
  tbb::concurrent_queue<Job*> waiting_;
  std::atomic<std::size_t> queued_{0};
  std::atomic<std::size_t> awake_{0};
  std::atomic<std::size_t> asleep_{0};
  std::atomic<std::size_t> watching_{0};
  std::atomic<bool> closed_{false};
  std::counting_semaphore<> wake_{0};
  const bool watch_;
};

// The threads a conversion may use, the decoding one included: as many as
// the pool would run.
std::size_t allowed_threads() {
  const auto arena = static_cast<std::size_t>(std::max(1, tbb::this_task_arena::max_concurrency()));
  return std::min(arena, tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism));
}

}  // namespace

std::string_view colour_mode_name(bool ycgco) { return ycgco ? "YCgCo" : "BT.601"; }

std::vector<std::uint8_t> yuv_to_rgba(const YuvPicture& picture) {
  std::vector<std::uint8_t> out;
  if (!yuv_to_rgba_into(picture, out)) return {};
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

// The chroma planes made ahead on the source's second thread, in a ring of
// AHEAD pictures that the thread fills and next empties: deep enough that
// either thread may lose its processor for a while (on a loaded machine)
// without stopping the other at once. Each side watches the other's count
// only briefly before it sleeps on it, since a long watch takes a processor
// from the other threads when they are short of them. The chroma's decoding
// costs less than the luma's, so the thread is mostly ahead: from
// SPARE_AHEAD pictures ahead it takes a piece of the caller's spare work
// before its next picture, and again while it waits at AHEAD. Closer than
// that, a piece (a picture's PNG, some eight pictures' luma decoding) could
// make the luma's thread wait for it.
struct ModsSource::Chroma {
  static constexpr std::size_t AHEAD = 24;
  static constexpr std::size_t SPARE_AHEAD = 12;
  // In `made`: the thread makes no more pictures (the movie's end, or a
  // picture that failed, which the luma's decoder fails on too). In `taken`:
  // the thread is to stop.
  static constexpr std::uint64_t DONE = std::uint64_t{1} << 62;

  Chroma(formats::MobiclipDecoder d, std::vector<formats::Bytes> p) : decoder(std::move(d)), packets(std::move(p)) {}
  Chroma(const Chroma&) = delete;
  Chroma& operator=(const Chroma&) = delete;
  ~Chroma() {
    taken.fetch_or(DONE);
    taken.notify_all();
    if (thread.joinable()) thread.join();
  }

  void run() {
    for (std::size_t n = 0; n < packets.size(); ++n) {
      std::uint64_t t = taken.load();
      // Far enough ahead, a piece of spare work first.
      if ((t & DONE) == 0 && n - t >= SPARE_AHEAD) do_spare_work();
      t = taken.load();
      for (unsigned spin = 0; (t & DONE) == 0 && n - t >= AHEAD; ++spin) {
        if (do_spare_work())
          spin = 0;
        else if (spin < 16)
          spin_pause();
        else
          taken.wait(t);
        t = taken.load();
      }
      if ((t & DONE) != 0) break;
      auto decoded = decoder.decode(packets[n]);
      if (!decoded) break;
      auto& slot = slots[n % AHEAD];
      copy_plane(decoded->planes[1], slot[0]);
      copy_plane(decoded->planes[2], slot[1]);
      made.store(n + 1);
      made.notify_one();
    }
    made.fetch_or(DONE);
    made.notify_one();
  }

  // One piece of the caller's spare work, while it is given.
  bool do_spare_work() {
    const std::lock_guard lock(spare_lock);
    return spare && spare();
  }

  // Swaps the chroma planes of picture n (from 0) into `first` and `second`;
  // false when the thread made no such picture.
  bool take(std::size_t n, std::vector<std::uint8_t>& first, std::vector<std::uint8_t>& second) {
    std::uint64_t m = made.load();
    for (unsigned spin = 0; (m & ~DONE) <= n && (m & DONE) == 0; ++spin) {
      if (spin < 64)
        spin_pause();
      else
        made.wait(m);
      m = made.load();
    }
    if ((m & ~DONE) <= n) return false;
    auto& slot = slots[n % AHEAD];
    first.swap(slot[0]);
    second.swap(slot[1]);
    taken.store(n + 1);
    taken.notify_one();
    return true;
  }

  formats::MobiclipDecoder decoder;
  std::vector<formats::Bytes> packets;
  std::array<std::array<std::vector<std::uint8_t>, 2>, AHEAD> slots;
  std::atomic<std::uint64_t> made{0};
  std::atomic<std::uint64_t> taken{0};
  std::mutex spare_lock;
  SpareWork spare;
  std::thread thread;
};

bool ModsSource::use_second_thread(SpareWork spare) {
  if (chroma_) {
    // Already on two threads: the spare work given now replaces the earlier.
    const std::lock_guard lock(chroma_->spare_lock);
    chroma_->spare = std::move(spare);
    return true;
  }
  if (next_ != 0) return false;
  auto second = formats::MobiclipDecoder::create(mods_.width, mods_.height);
  if (!second) return false;
  second->draw_planes(6);
  auto chroma = std::make_shared<Chroma>(std::move(*second), mods_.packets);
  chroma->spare = std::move(spare);
  try {
    chroma->thread = std::thread([c = chroma.get()] { c->run(); });
  } catch (const std::system_error&) {
    return false;  // no thread to be had: one decoder makes everything
  }
  chroma_ = std::move(chroma);
  decoder_.draw_planes(1);
  return true;
}

void ModsSource::end_spare_work() {
  if (!chroma_) return;
  const std::lock_guard lock(chroma_->spare_lock);
  chroma_->spare = nullptr;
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
    if (p == 0 || !chroma_) copy_plane(pic.planes[p], out.planes[p].bytes);
    out.planes[p].width = w;
    out.planes[p].height = h;
    out.planes[p].stride = w;
  }
  if (chroma_ && !chroma_->take(n, out.planes[1].bytes, out.planes[2].bytes))
    return std::unexpected(core::Error::format("image {} : chrominance non décodée", n + 1));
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

  // The first error; once set, every stage lets its work go.
  std::atomic<bool> failed{false};
  std::optional<core::Error> decode_error;
  std::optional<core::Error> write_error;
  // What the source's thread threw while it wrote a picture, thrown again
  // here once every writer is done, as the pool does with its writers'.
  std::exception_ptr spare_exception;
  std::mutex write_error_lock;
  std::mutex progress_lock;
  std::size_t done = 0;
  std::size_t decoded = 0;

  // Converts and writes one picture, then gives its job back.
  std::vector<Job> jobs(PICTURES_IN_FLIGHT);
  tbb::concurrent_bounded_queue<Job*> free;
  for (Job& job : jobs) free.push(&job);
  const auto write = [&](Job* job, FramePngEncoder& encoder) {
    if (failed.load()) {
      free.push(job);
      return;
    }
    auto written = [&]() -> core::Result<void> {
      if (!planes_fit(job->picture))
        return std::unexpected(core::Error::format("image {} : plans trop petits", job->number));
      LUMO_TRY_ASSIGN(const auto png, encode_picture(job->picture, encoder));
      return core::write_plain_file(tmp / frame_file_name(job->number), png);
    }();
    free.push(job);
    if (!written) {
      const std::lock_guard lock(write_error_lock);
      if (!write_error) write_error = std::move(written).error();
      failed = true;
      return;
    }
    // The callers' progress sinks are not thread-safe: one writer at a time
    // counts and reports, so the counts also arrive in order.
    const std::lock_guard lock(progress_lock);
    ++done;
    if (progress) progress(done);
  };

  // This thread only decodes, so that the decoder's reference pictures stay
  // in one core's cache; the pool's other threads write, each for the whole
  // movie (asleep, not spinning, while no picture waits). A free job is
  // waited for, which bounds the pictures in memory; while none is free and
  // pictures wait, this thread writes one itself (so that it never waits on
  // writers the pool cannot run, and with one thread allowed it writes them
  // all). With two decoding threads the writers' share no longer sets the
  // pace alone, and a picture written here would stop the decoding that all
  // the writers wait on: a free job is first watched for a while
  // (FREE_WATCH_TIME, several times a writer's time for a picture shared
  // among the writers).
  std::size_t threads = allowed_threads();
  // With enough threads the source decodes on two of them. A picture's PNG
  // and its file cost some five times its decoding, so the second decoding
  // thread pays only while five writers or more remain: with fewer, the
  // writers' share sets the pace. The second thread, faster than the first,
  // writes pictures too whenever it is far enough ahead.
  const bool split = threads >= SPLIT_THREADS;
  // With three writers or more, one may watch for the next picture.
  Handoff ready(threads - (split ? 2 : 1) >= 3);
  FramePngEncoder spare_encoder;
  const bool two_decoders = split && source.use_second_thread([&] {
    Job* job = ready.try_take();
    if (job == nullptr) return false;
    try {
      write(job, spare_encoder);
    } catch (...) {
      const std::lock_guard lock(write_error_lock);
      if (!spare_exception) spare_exception = std::current_exception();
      failed = true;
    }
    return true;
  });
  // The source's thread stops taking pictures before what it writes with
  // goes away.
  struct EndSpareWork {
    FrameSource& source;
    ~EndSpareWork() { source.end_spare_work(); }
  } const end_spare_work{source};
  std::size_t writers = threads - (two_decoders ? 2 : 1);
  tbb::task_group pool;
  const auto start_writer = [&] {
    pool.run([&] {
      FramePngEncoder encoder;
      ready.serve([&](Job* job) { write(job, encoder); });
    });
  };
  for (std::size_t i = 0; i < writers; ++i) start_writer();
  FramePngEncoder own;
  while (!failed.load()) {
    Job* job = nullptr;
    if (two_decoders && !free.try_pop(job)) {
      const auto until = std::chrono::steady_clock::now() + FREE_WATCH_TIME;
      for (unsigned spin = 0; !free.try_pop(job); ++spin) {
        spin_pause();
        if (spin % 64 == 63 && std::chrono::steady_clock::now() >= until) break;
      }
    }
    while (job == nullptr && !free.try_pop(job)) {
      if (Job* waiting = ready.try_take()) {
        write(waiting, own);
      } else {
        free.pop(job);
        break;
      }
    }
    auto more = source.next(job->picture);
    if (!more) {
      decode_error = std::move(more).error();
      failed = true;
    }
    if (!more || !*more) {
      free.push(job);
      break;
    }
    // The whole movie takes the colour mode of its first picture.
    if (decoded == 0) stats.ycgco = job->picture.ycgco;
    job->picture.ycgco = stats.ycgco;
    job->number = ++decoded;
    ready.put(job);
  }
  // The second decoding thread has made its last picture: a writer of the
  // pool takes its place for what is left.
  source.end_spare_work();
  if (two_decoders && !failed.load()) {
    start_writer();
    ++writers;
  }
  ready.close(writers);
  // Pictures that no writer took (none ran) are written here.
  while (Job* job = ready.try_take()) write(job, own);
  pool.wait();
  if (spare_exception) std::rethrow_exception(spare_exception);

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

core::Result<void> convert_movies(const Assets& assets, bool overwrite, extract::Reporter& report,
                                  const FrameProgressSink& frames) {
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
      const std::size_t pictures = source.count();
      const std::size_t count = std::max<std::size_t>(pictures, 1);
      // The writers report from their threads, not always in order: the
      // frame counts go out one at a time and never backwards.
      std::mutex frames_lock;
      std::size_t shown = 0;
      return convert_movie(source, folder, [&](std::size_t done) {
        const double share = (static_cast<double>(i) + static_cast<double>(done) / static_cast<double>(count)) /
                             static_cast<double>(total);
        report.progress(static_cast<float>(share));
        if (!frames) return;
        const std::lock_guard lock(frames_lock);
        if (done <= shown || (done * 100 / count == shown * 100 / count && done != pictures)) return;
        shown = done;
        frames(FrameProgress{i + 1, total, name, done, pictures});
      });
    }();
    if (!converted) return std::unexpected(std::move(converted).error().context(fmt::format("\rdécodage de {}", name)));
    report.line(fmt::format("[{}/{}] {} : {} images, {} images/s, {}", i + 1, total, name, converted->frames,
                            converted->fps, colour_mode_name(converted->ycgco)));
  }
  report.line(fmt::format("Vidéos converties dans {}", out.string()));
  return {};
}

std::string frame_progress_text(const FrameProgress& progress) {
  return fmt::format("[{}/{}] {} : {}/{} images", progress.movie, progress.movies, progress.name, progress.done,
                     progress.total);
}

void print_frame_progress(const FrameProgress& progress) {
  const std::string text = frame_progress_text(progress);
  if (progress.done >= progress.total)
    fmt::print("\r{:{}}\r", "", text.size());
  else
    fmt::print("\r{}", text);
  std::fflush(stdout);
}

}  // namespace lumo::movie
