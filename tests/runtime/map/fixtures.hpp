// An asset store over files written for one test.
#pragma once

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/assets.hpp"
#include "support/asset_tree.hpp"

namespace lumo::map::test {

// The files are copied before data/.keep is added, so the caller's map stays unchanged, and
// emplace leaves an entry of that name already given by the test as it is.
inline Assets assets_with(const std::filesystem::path& dir,
                          const std::map<std::string, std::vector<std::uint8_t>>& files) {
  auto all = files;
  all.emplace("data/.keep", std::vector<std::uint8_t>{});
  lumo::test::write_assets(dir / "assets", lumo::test::AssetMode::Folder, all);
  auto assets = Assets::open_root(dir / "assets", dir / "mods");
  // An unopened store throws here, so the test fails with the store's own message.
  if (!assets) throw std::runtime_error(assets.error().to_string());
  return std::move(*assets);
}

}  // namespace lumo::map::test
