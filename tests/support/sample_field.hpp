// The running field on the sample cartridge for tests: the cartridge is
// extracted once per test program, the test's own files are laid over it in
// a mods folder, and the field is loaded on its first map M01 with the frame
// records free exploration needs.
//
//   test::SampleField s;
//   test::Files mods;
//   test::add_line(mods, 1, "Bienvenue.<BANK>");
//   ASSERT_TRUE(s.start(mods));
//   s.frame({.confirm = true});
//
// A test that loads fields of its own takes what loading needs from a FieldRig:
//
//   test::FieldRig rig;
//   auto field = field::Field::load(assets, rig.maps, rig.hero, {}, rig.new_game());
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/field/game/field.hpp"
#include "runtime/field/session/gpu_maps.hpp"
#include "runtime/field/walk/field_frame.hpp"
#include "runtime/gfx/textures.hpp"
#include "support/fake_gpu.hpp"
#include "support/fake_hero.hpp"
#include "support/sample_assets.hpp"
#include "support/temp_dir.hpp"

namespace lumo::test {

using Files = std::map<std::string, std::vector<std::uint8_t>>;

// Character `character` of M01 says `line`, in every language.
void add_line(Files& files, std::uint32_t character, std::string_view line);

// What loading a field needs beside its assets: maps built on a fake GPU,
// the hero's body, and the hero "Ayla" in the first look.
struct FieldRig {
  FieldRig() = default;
  FieldRig(const FieldRig&) = delete;
  FieldRig& operator=(const FieldRig&) = delete;

  // A new game, or a loaded one, of this hero.
  field::FieldStart new_game() const { return {.new_game = true, .look = &look, .name = &name}; }
  field::FieldStart loaded() const { return {.new_game = false, .look = &look, .name = &name}; }

  lumo::testing::FakeGpu gpu;
  gfx::Textures textures;
  map::MapTextures cache;
  map::NitroModels models;
  field::GpuMaps maps{gpu, textures, cache, models};
  FakeHero hero{1.0F};
  const field::Appearance look = field::Appearance::initial();
  const std::string name = "Ayla";
};

class SampleField : public FieldRig {
 public:
  // Opens the assets with `mods` over them and loads the field; a loaded
  // game (not a new one) by default, the hero "Ayla" in the first look.
  // Each start replaces the field of the one before.
  ::testing::AssertionResult start(const Files& mods = {}, field::FieldEnv env = {},
                                   std::optional<field::FieldStart> how = std::nullopt);

  // One frame of the running field; the sounds it made.
  std::vector<scene::Sound> frame(const field::FrameInput& in = {}, float dt = 1.0F / 60.0F,
                                  const field::RecruiterKit* kit = nullptr);

  Assets& assets() { return *assets_; }
  field::Field& field() { return *field_; }
  field::Explore& explore() { return explore_; }

 private:
  TempDir mods_;
  int starts_ = 0;
  std::optional<Assets> assets_;
  std::optional<field::Field> field_;
  field::Explore explore_;
};

}  // namespace lumo::test
