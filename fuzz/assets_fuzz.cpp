// The asset store on outside bytes. Mode 0: an archive mounted in memory, whose
// every mounted path must lie under the archive's own path and pass the path
// check. Mode 1: the bytes as assets.pak, which either fails to open or gives a
// store whose every listed file reads.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/file.hpp"
#include "core/safe_path.hpp"
#include "fuzz/support/seeds.hpp"
#include "runtime/assets.hpp"
#include "support/pak_writer.hpp"
#include "support/rom_writer.hpp"

namespace {

std::vector<std::uint8_t> with_mode(std::uint8_t mode, const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> out{mode};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<std::vector<std::uint8_t>> seeds() {
  const auto inner = lumo::test::Gpc2Writer().file("b.bin", {1, 2}).build();
  const auto narc = lumo::test::NarcWriter().file("a/x.bin", {3}).file("in.gpc", inner).build();
  const auto pack = lumo::test::PakWriter().file("data/a/b.bin", {1, 2, 3}).file("data/c.bin", {4}).build();
  return {with_mode(0, narc), with_mode(1, pack)};
}

// A folder of this process for the pack, removed at exit.
struct Folder {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("lumo-assets-fuzz-" + std::to_string(::getpid()));
  Folder() { std::filesystem::create_directories(path); }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

const std::filesystem::path& folder() {
  static const Folder dir;
  return dir.path;
}

void walk(const lumo::Assets& assets, const std::string& dir, int depth) {
  for (const auto& file : assets.files_in(dir))
    if (!assets.read_untranslated(file)) std::abort();
  if (depth > 8) return;
  for (const auto& sub : assets.dirs_in(dir)) walk(assets, dir.empty() ? sub : dir + "/" + sub, depth + 1);
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> body(data + 1, size - 1);
  if (data[0] % 2 == 0) {
    for (const auto& [path, bytes] : lumo::expand_archive("data/a.narc", body)) {
      if (path != "data/a.narc" && !path.starts_with("data/a.narc/")) std::abort();
      if (!lumo::core::safe_relative_path(path)) std::abort();
    }
    return 0;
  }
  const auto root = folder() / "assets";
  if (!lumo::core::write_file(folder() / "assets.pak", body, lumo::core::Sync::No)) return 0;
  const auto assets = lumo::Assets::open_root(root, folder() / "mods");
  if (assets) walk(*assets, "", 0);
  return 0;
}
