/*
 * Lays a test's files over the sample cartridge and runs the field on the result. A start opens
 * the assets, loads the field from them, then sets up the exploration state that each frame
 * advances. It must succeed before a frame runs, because the field exists only from then on.
 */
#include "support/sample_field.hpp"

#include <fmt/format.h>

#include "support/asset_tree.hpp"
#include "support/cfgbin_writer.hpp"

namespace lumo::test {

void add_line(Files& files, std::uint32_t character, std::string_view line) {
  for (const std::string_view lang : {"de", "en", "es", "fr", "it"}) {
    CfgBinWriter w;
    w.entry(1, {raw_int(0xFFFFFFFFU), raw_int(0), raw_int(0), raw_str(w.string(line))});
    // Character 1 in French gives "001_fr.bin"; a second line for the same character replaces the
    // first.
    files[fmt::format("data/scenario/M01A0.gp2/{:03}_{}.bin", character, lang)] = w.build();
  }
}

::testing::AssertionResult SampleField::start(const Files& mods, field::FieldEnv env,
                                              std::optional<field::FieldStart> how) {
  // The counter gives each start its own folder (mods1, mods2), so files from an earlier start
  // don't carry over.
  const auto folder = mods_.path() / fmt::format("mods{}", ++starts_);
  write_assets(folder, AssetMode::Folder, mods);
  // Dropped before the assets it was loaded from are replaced; a failed start therefore leaves no
  // field.
  field_.reset();
  auto opened = open_sample(folder);
  if (!opened) return ::testing::AssertionFailure() << opened.error().to_string();
  assets_.emplace(std::move(*opened));
  auto made = field::Field::load(*assets_, maps, hero, env, how.value_or(loaded()));
  if (!made) return ::testing::AssertionFailure() << made.error().to_string();
  field_.emplace(std::move(*made));
  explore_ = field::start_explore(*field_, [](std::string_view) { return std::optional<std::string>{}; });
  field::arrive_explore(explore_, *field_, *assets_);
  return ::testing::AssertionSuccess();
}

std::vector<scene::Sound> SampleField::frame(const field::FrameInput& in, float dt, const field::RecruiterKit* kit) {
  // Emptied first, so that the result holds this frame's sounds alone.
  field_->outbox().sounds.clear();
  field::world_frame(*field_, explore_, in, dt, kit);
  return field_->outbox().sounds;
}

}  // namespace lumo::test
