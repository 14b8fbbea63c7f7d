// An asset store over game files written for one test, in folder mode, in a
// folder removed at the end:
//
//   TableStore store({{"data/prm/a.nat", bytes}});
//   numbered_texts(store.assets(), "data/prm/a.nat");
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/assets.hpp"
#include "support/asset_tree.hpp"
#include "support/temp_dir.hpp"

namespace lumo::test {

class TableStore {
 public:
  using Files = std::map<std::string, std::vector<std::uint8_t>>;

  explicit TableStore(const Files& files, AssetMode mode = AssetMode::Folder) {
    write_assets(dir_ / "assets", mode, files);
    auto opened = Assets::open_root(dir_ / "assets", dir_ / "mods");
    EXPECT_TRUE(opened) << opened.error().to_string();
    if (opened) assets_.emplace(std::move(*opened));
  }

  const Assets& assets() const { return *assets_; }

  // Writes a game file anew (folder mode: every read sees it at once).
  void replace(const std::string& path, const std::vector<std::uint8_t>& bytes) const {
    std::vector<std::uint8_t> copy = bytes;
    write_assets(dir_ / "assets", AssetMode::Folder, {{path, std::move(copy)}});
  }

 private:
  TempDir dir_;
  std::optional<Assets> assets_;
};

}  // namespace lumo::test
