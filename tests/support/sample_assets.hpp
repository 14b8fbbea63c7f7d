// The sample cartridge (with its tables) extracted into a test's folder and
// its assets opened, for the headless tests that read the game's own files:
//
//   test::TempDir dir;
//   const auto assets = test::extract_sample(dir);
//   ASSERT_TRUE(assets) << assets.error().to_string();
#pragma once

#include <filesystem>

#include "core/error.hpp"
#include "runtime/assets.hpp"

namespace lumo::test {

// Extracts the sample into `dir`/out, as a pack when `pack` is set (else as a
// folder), and opens out/assets with `dir`/mods over it; the extraction's or
// the opening's error when either fails.
core::Result<Assets> extract_sample(const std::filesystem::path& dir, bool pack = false);

}  // namespace lumo::test
