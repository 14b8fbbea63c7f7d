// Any bytes as a cartridge file: decompression, archives inside archives and
// member naming end in records and warnings, never in a crash or a path that
// leaves the archive's folder.
#include <cstdint>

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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto sink = lumo::extract::AssetSink::pack();
  const auto unpacked =
      lumo::extract::unpack_file(sink, {data, size}, {"f.bin", 0, 0, static_cast<std::uint32_t>(size)});
  auto map = sink.take_pack();
  if (!map) __builtin_trap();
  for (const auto& [path, bytes] : *map)
    if (!lumo::core::safe_relative_path(path)) __builtin_trap();
  (void)unpacked;
  return 0;
}
