// Any bytes as a cartridge file: decompression, archives inside archives and
// member naming end in records and warnings, never in a crash or a path that
// leaves the archive's folder.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "core/safe_path.hpp"
#include "extract/unpack.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/compression_writer.hpp"
#include "support/rom_writer.hpp"

LUMO_FUZZ_SEEDS([] {
  using lumo::test::ByteVec;
  const ByteVec inner = lumo::test::Gpc2Writer().file("a.bin", {1, 2}).file("..\\b.bin", {3}).build();
  const ByteVec narc = lumo::test::NarcWriter().file("x/in.gpc", inner).file("..", {4}).build();
  const ByteVec gpc1 = lumo::test::Gpc1Writer().file("m.cfg", {5, 6, 7}).build();
  return std::vector<ByteVec>{
      narc,
      lumo::test::nintendo_file(lumo::formats::compression::NintendoKind::Lz10, narc),
      lumo::test::corvan_file(lumo::formats::compression::CorvanMethod::Lz10, gpc1),
  };
})

namespace {

// Whether a stored path stays inside the output folder: relative, and every
// component a plain name once empty and "." components are passed over (a
// member name of plain components is kept as the archive gives it).
bool inside(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != "." && !lumo::core::safe_path_component(part)) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto sink = lumo::extract::AssetSink::pack();
  const auto unpacked =
      lumo::extract::unpack_file(sink, {data, size}, {"f.bin", 0, 0, static_cast<std::uint32_t>(size)});
  auto map = sink.take_pack();
  if (!map) __builtin_trap();
  for (const auto& [path, bytes] : *map)
    if (!inside(path)) __builtin_trap();
  (void)unpacked;
  return 0;
}
