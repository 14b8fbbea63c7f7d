// A field for grotto runs: scripted answers to what a run asks, and a record
// of what it asked for (maps, arrivals, battles, sounds, scenes, warps).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/grotto/grotto_run.hpp"

namespace lumo::grotto::test {

class FakeGrottoServices : public GrottoServices {
 public:
  explicit FakeGrottoServices(const Assets& assets) : assets_(assets) {}

  const Assets& assets() const override { return assets_; }
  HeroPlace hero() const override { return hero_place; }
  double playtime() const override { return seconds; }
  std::optional<std::string> map_code(std::int32_t map_id) const override;
  std::optional<std::int64_t> map_value(std::int32_t map_id, std::size_t n) const override;

  core::Result<map::MapData> load_map(std::string_view code, float cell) override;
  core::Result<GrottoMap> build_floor(const GrottoInfo& grotto, std::uint8_t floor) override;
  void replace_map(map::MapData map) override;
  core::Result<void> arrive(glm::vec3 pos, float yaw) override;
  void start_roaming(std::uint32_t code, map::GrottoPaths paths) override;
  void clear_roaming() override { roaming.reset(); }

  bool load_boss_model(std::uint16_t monster) override;
  void pose_boss(glm::vec3 pos, float yaw) override { boss_poses.push_back({pos, yaw}); }
  void show_marker(glm::vec3 pos) override { marker = pos; }
  void hide_marker() override { marker.reset(); }
  std::optional<gfx::TexId> picture(std::string_view path) override;

  core::Result<void> start_battle(const GrottoBattle& battle) override;
  void sound(std::uint32_t archive, std::uint32_t index) override { sounds.emplace_back(archive, index); }
  void play_scene(std::int32_t scene) override { scenes.push_back(scene); }
  void warp(map::Warp w) override { warps.push_back(std::move(w)); }
  void close_menu() override { ++menus_closed; }

  bool has_global(std::int32_t flag) const override { return global.contains(flag); }
  void add_global(std::int32_t flag) override { global.insert(flag); }
  std::optional<std::uint32_t> quest_bits(std::int32_t quest) const override;

  // The scripted answers.
  HeroPlace hero_place;
  double seconds = 0.0;
  std::map<std::int32_t, std::string> codes;  // map number → code
  std::map<std::pair<std::int32_t, std::size_t>, std::int64_t> values;
  // Floors come from `build_grotto_floor` over the assets unless this says otherwise.
  std::function<core::Result<GrottoMap>(const GrottoInfo&, std::uint8_t)> floors;
  std::function<core::Result<map::MapData>(std::string_view)> maps;
  bool boss_model = true;
  bool battles_fail = false;
  bool arrival_fails = false;
  std::set<std::int32_t> global;
  std::map<std::int32_t, std::uint32_t> quests;

  // What the run asked for.
  std::optional<std::string> current_map;  // the code of the map last handed over
  std::vector<std::string> loaded;         // map files and floors asked for, in order
  std::vector<std::pair<glm::vec3, float>> arrivals;
  std::optional<std::uint32_t> roaming;
  std::vector<std::pair<glm::vec3, float>> boss_poses;
  std::optional<glm::vec3> marker;
  std::vector<std::string> pictures;  // one entry per picture made
  std::vector<GrottoBattle> battles;  // asked for, built or not
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sounds;
  std::vector<std::int32_t> scenes;
  std::vector<map::Warp> warps;
  int menus_closed = 0;

 private:
  const Assets& assets_;
};

}  // namespace lumo::grotto::test
