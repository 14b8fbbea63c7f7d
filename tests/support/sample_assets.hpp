// The sample cartridge (with its tables) extracted into a test's folder and
// its assets opened, for the headless tests that read the game's own files:
//
//   test::TempDir dir;
//   const auto assets = test::extract_sample(dir);
//   ASSERT_TRUE(assets) << assets.error().to_string();
#pragma once

#include <filesystem>
#include <optional>

#include "core/error.hpp"
#include "runtime/assets.hpp"

namespace lumo::test {

// The assets folder of the sample cartridge extracted once for the test
// program; none, with the failure recorded, when the extraction failed.
const std::optional<std::filesystem::path>& sample_assets();

// Those assets opened with `mods` over them; an error when the extraction or
// the opening failed.
core::Result<Assets> open_sample(const std::filesystem::path& mods);

// Extracts the sample into `dir`/out, as a pack when `pack` is set (else as a
// folder), and opens out/assets with `dir`/mods over it; the extraction's or
// the opening's error when either fails.
core::Result<Assets> extract_sample(const std::filesystem::path& dir, bool pack = false);

}  // namespace lumo::test
