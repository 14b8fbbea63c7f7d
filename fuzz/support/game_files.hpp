// A fuzz input read as several game files, and an asset store that serves
// them, for targets whose loaders read through `Assets`:
//
//   chunk  1 byte   which file (an index into the target's list of paths)
//          4 bytes  its length, most significant byte first (cut at the input's end)
//          ...      its bytes
//
// A path named twice takes its last chunk. `join_files` writes a set of files
// back in this form, for the seeds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "core/file.hpp"
#include "fuzz/support/byte_reader.hpp"
#include "fuzz/support/scratch.hpp"
#include "runtime/assets.hpp"
#include "support/pak_writer.hpp"

namespace lumo::fuzz {

using GameFiles = std::map<std::string, std::vector<std::uint8_t>>;

inline GameFiles split_files(const std::uint8_t* data, std::size_t size, std::span<const std::string> paths) {
  GameFiles out;
  std::size_t at = 0;
  while (at < size && !paths.empty()) {
    const std::string& path = paths[data[at] % paths.size()];
    ByteReader length(data + at + 1, std::min<std::size_t>(4, size - at - 1));
    const std::size_t start = std::min(size, at + 5);
    const std::size_t n = std::min<std::size_t>(length.u32(), size - start);
    out[path] = std::vector<std::uint8_t>(data + start, data + start + n);
    at = start + n;
  }
  return out;
}

inline std::vector<std::uint8_t> join_files(const GameFiles& files, std::span<const std::string> paths) {
  std::vector<std::uint8_t> out;
  for (const auto& [path, bytes] : files) {
    const auto it = std::find(paths.begin(), paths.end(), path);
    if (it == paths.end()) continue;
    out.push_back(static_cast<std::uint8_t>(it - paths.begin()));
    const auto n = static_cast<std::uint32_t>(bytes.size());
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(n >> shift));
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

// A store in pack mode over `files` (written as one assets.pak in the scratch
// folder, the mods folder empty beside it).
inline Assets packed_assets(Scratch& scratch, const GameFiles& files) {
  test::PakWriter pak;
  for (const auto& [path, bytes] : files) pak.file(path, bytes);
  const auto& dir = scratch.fresh();
  if (!core::write_file(dir / "assets.pak", pak.build())) std::abort();
  auto assets = Assets::open_root(dir / "assets", dir / "mods");
  if (!assets) std::abort();  // a pack the writer made always opens
  return std::move(*assets);
}

}  // namespace lumo::fuzz
