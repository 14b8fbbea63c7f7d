// A converted movie from outside bytes: its fps.txt and its numbered PNG
// frames (a player may have put any file in the movies folder), opened and
// played through by the movie player: it opens or fails naming the movie,
// and plays to its end, without a fault and within bounded memory.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/file.hpp"
#include "fuzz/support/game_files.hpp"
#include "fuzz/support/scratch.hpp"
#include "fuzz/support/seeds.hpp"
#include "runtime/movie/frame_png.hpp"
#include "runtime/movie/player.hpp"
#include "support/fake_gpu.hpp"

namespace {

const std::vector<std::string>& paths() {
  static const std::vector<std::string> list{"fps.txt", "0000.png", "0001.png", "0002.png"};
  return list;
}

std::vector<std::uint8_t> frame(std::uint32_t width, std::uint32_t height, std::uint8_t shade) {
  std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4, shade);
  lumo::movie::FramePngEncoder encoder;
  const auto png = encoder.encode(width, height, rgba);
  if (!png) std::abort();
  return {png->begin(), png->end()};
}

std::vector<std::vector<std::uint8_t>> seeds() {
  const std::string fps = "30000/1001";
  return {lumo::fuzz::join_files({{"fps.txt", {fps.begin(), fps.end()}},
                                  {"0000.png", frame(8, 6, 10)},
                                  {"0001.png", frame(8, 6, 200)},
                                  {"0002.png", frame(4, 4, 90)}},
                                 paths())};
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static lumo::fuzz::Scratch scratch("movie-frames");
  const auto files = lumo::fuzz::split_files(data, size, paths());
  const auto& movies = scratch.fresh();
  for (const auto& [name, bytes] : files)
    if (!lumo::core::write_file(movies / "m" / name, bytes)) std::abort();
  if (const auto it = files.find("fps.txt"); it != files.end()) {
    const float fps =
        lumo::movie::parse_fps(std::string_view(reinterpret_cast<const char*>(it->second.data()), it->second.size()));
    if (!std::isfinite(fps) || fps <= 0.0f) std::abort();
  }
  lumo::testing::FakeGpu gpu;
  const std::string_view names[] = {"m"};
  auto player = lumo::movie::FramePlayer::open(gpu, movies, names);
  if (!player) return 0;
  // At most a minute of the movie, whatever its rate says.
  for (int step = 0; step < 60 * 30; ++step)
    if ((*player)->update(gpu, 1.0f / 30.0f)) break;
  return 0;
}
