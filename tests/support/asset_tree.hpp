// Writes the extracted game files that the asset store reads, in either form:
// the folder <root>/<game path> or the single pack <root>.pak.
//
//   write_assets(dir / "assets", AssetMode::Pack, {{"data/a.bin", {1, 2}}});
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::test {

enum class AssetMode { Folder, Pack };

void write_assets(const std::filesystem::path& root, AssetMode mode,
                  const std::map<std::string, std::vector<std::uint8_t>>& files);

// The text as bytes, for fixtures.
inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace lumo::test
