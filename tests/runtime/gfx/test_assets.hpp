// An asset store over game files written for one test.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/assets.hpp"
#include "support/asset_tree.hpp"
#include "support/temp_dir.hpp"

namespace lumo::gfx::test_support {

// Members are built in declaration order and destroyed in reverse, so dir has to come before
// assets: open needs the folder, and it must outlast the store that reads from it.
struct TestAssets {
  lumo::test::TempDir dir;
  Assets assets;

  explicit TestAssets(const std::map<std::string, std::vector<std::uint8_t>>& files) : assets(open(dir, files)) {}

 private:
  // Writes the files first, because open_root is then pointed at the folder they are in.
  static Assets open(const lumo::test::TempDir& dir, const std::map<std::string, std::vector<std::uint8_t>>& files) {
    lumo::test::write_assets(dir / "assets", lumo::test::AssetMode::Folder, files);
    auto assets = Assets::open_root(dir / "assets", dir / "mods");
    if (!assets) ADD_FAILURE() << assets.error().to_string();
    return std::move(assets).value();
  }
};

}  // namespace lumo::gfx::test_support
