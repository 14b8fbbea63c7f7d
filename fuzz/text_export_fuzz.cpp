// Any bytes as the packed assets file: a store that opens lists its files in
// byte order, and the export of its French texts either fails or writes as many
// documents as it counts, every one of them inside the export folder.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <unistd.h>

#include "config/language.hpp"
#include "core/file.hpp"
#include "fuzz/support/seeds.hpp"
#include "runtime/assets.hpp"
#include "runtime/text_export.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/nat_writer.hpp"
#include "support/pak_writer.hpp"

namespace {

namespace fs = std::filesystem;

std::vector<std::vector<std::uint8_t>> seeds() {
  using namespace lumo::test;
  const std::string texts("Bonjour\0Au revoir\0", 18);
  CfgBinWriter menu;
  const std::uint32_t at = menu.string("Attaquer");
  menu.entry(10, {raw_int(1), raw_str(at)});
  menu.entry(11, {raw_int(2), raw_float(0.25f)});
  return {PakWriter()
              .file("data/msg/talk_fr.nat", nat_file(nat_header(2, 18), {1, 0, 2, 8}, texts))
              .file("data/menu/menu_fr.bin", menu.build())
              .file("data/menu/menu_de.bin", menu.build())
              .file("data/readme.txt", {1, 2})
              .build()};
}

// A folder of this process's own, removed at exit.
struct Workspace {
  fs::path dir = fs::temp_directory_path() / fmt::format("lumo-text-export-fuzz-{}", static_cast<long>(::getpid()));
  Workspace() {
    fs::create_directories(dir);
    lumo::config::apply_language(lumo::config::Language::builtin(lumo::config::Lang::Fr));
  }
  ~Workspace() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

std::size_t files_below(const fs::path& dir) {
  std::size_t n = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file()) ++n;
  return n;
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Workspace space;
  const fs::path& dir = space.dir;
  std::error_code ec;
  fs::remove_all(dir / "out", ec);
  if (!lumo::core::write_file(dir / "assets.pak", std::span<const std::uint8_t>(data, size))) std::abort();
  const auto assets = lumo::Assets::open_root(dir / "assets", dir / "mods");
  if (!assets) return 0;
  const std::vector<std::string> files = assets->all_files();
  if (!std::is_sorted(files.begin(), files.end())) std::abort();
  const auto count = lumo::export_texts(*assets, dir / "out");
  if (count && files_below(dir / "out") != *count) std::abort();
  // Nothing but the pack and the export folder in the workspace.
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name != "assets.pak" && name != "out") std::abort();
  }
  return 0;
}
