/*
 * Writes one disk file per map entry, or gathers the entries into one archive first. A failed
 * write ends only this function, so the calling test goes on.
 */
#include "support/asset_tree.hpp"

#include <gtest/gtest.h>

#include "core/file.hpp"
#include "support/pak_writer.hpp"

namespace lumo::test {

void write_assets(const std::filesystem::path& root, AssetMode mode,
                  const std::map<std::string, std::vector<std::uint8_t>>& files) {
  if (mode == AssetMode::Folder) {
    std::filesystem::create_directories(root / "data");
    for (const auto& [path, bytes] : files) ASSERT_TRUE(core::write_file(root / path, bytes)) << path;
    return;
  }
  PakWriter pack;
  for (const auto& [path, bytes] : files) pack.file(path, bytes);
  auto file = root;
  // replace_extension drops an existing extension: "assets.v2" becomes "assets.pak".
  file.replace_extension("pak");
  ASSERT_TRUE(core::write_file(file, pack.build()));
}

}  // namespace lumo::test
