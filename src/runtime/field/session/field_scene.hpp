// The field as the game session runs it: loading the game, map changes by
// map-list number, the map's music and the outbox of each frame.
#pragma once

#include <memory>

#include "core/error.hpp"
#include "runtime/battle/draw/battle_screen.hpp"
#include "runtime/battle/draw/battle_stage.hpp"
#include "runtime/battle/draw/stage_map.hpp"
#include "runtime/battle/flow/flow.hpp"
#include "runtime/field/encounter/encounters.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/grotto/field_grotto.hpp"
#include "runtime/field/menu/field_menu_host.hpp"
#include "runtime/field/menu/field_menu_preview.hpp"
#include "runtime/field/online/online.hpp"
#include "runtime/field/online/online_fight.hpp"
#include "runtime/field/scenes/field_scenes.hpp"
#include "runtime/field/session/field_scene_draw.hpp"
#include "runtime/field/session/field_tricks.hpp"
#include "runtime/field/session/online_draw.hpp"
#include "runtime/field/walk/field_frame.hpp"
#include "runtime/gfx/anchored_sprites.hpp"
#include "runtime/map/map_load.hpp"
#include "runtime/party/gear/item_data.hpp"
#include "runtime/session/scenes.hpp"

namespace lumo::field {

// The hero's body until his model is loaded by the field: his standing height.
class StandingHero final : public HeroLoader {
 public:
  core::Result<HeroBody> load(const Assets&, const Appearance&) override { return HeroBody{}; }
};

class FieldSceneImpl final : public session::FieldScene {
 public:
  // The frame's records start from the loaded game; `env` gives the traces.
  FieldSceneImpl(Field field, Assets assets, const EnvLookup& env, FieldDrawing drawing);

  std::optional<session::Warp> update(gfx::GpuDevice& gpu, gfx::Textures& textures, const input::Input& input,
                                      float dt) override;
  bool take_quit() override { return std::exchange(field_.outbox().quit, false); }
  std::optional<std::uint32_t> take_movie() override;
  std::vector<scene::Sound> take_sounds() override { return std::exchange(field_.outbox().sounds, {}); }
  core::Result<void> enter(gfx::GpuDevice& gpu, gfx::Textures& textures, const session::Warp& warp) override;
  std::optional<std::uint32_t> map_bgm() const override { return field_.map_bgm(); }
  bool menu_open() const override { return menu_.open(); }
  std::uint64_t input_screen() const override;
  session::CreationDrawing* creation() const override;
  std::array<double, 3> clear_color() const override;
  void draw(gfx::Frame& frame, float w, float h, gfx::Textures& textures, gfx::Sprites& sprites) override;
  // The save pen while a scene performs the end-of-game save.
  gfx::Sprites overlay_sprites(float w, float h) override {
    return drawing_.save_icon_sprites(w, h, running_stage(), explore_.time);
  }

  Field& field() { return field_; }
  map::MapTextures& textures_cache() { return cache_; }
  const Explore& explore() const { return explore_; }
  // Tag mode's sockets; the own card is offered to the players nearby at once.
  void set_tag(std::shared_ptr<net::TagNet> tag);
  // Online play: the network rooms open on, then `LUMO_NET`'s request (and the
  // traffic's trace with `LUMO_DEBUG_NET`).
  void start_online(std::shared_ptr<net::NetStarter> net, const EnvLookup& env);
  const Online& online() const { return online_; }
  const FieldDrawing& drawing() const { return drawing_; }
  FieldDrawing& drawing() { return drawing_; }
  // The text the screen draws this frame: a counter's, else the message window's.
  std::optional<DialogueView> dialogue_view() const {
    if (auto scene = scene_dialogue_view(scenes_)) return scene;
    // The express conductor's page, with its question's cursor.
    if (field_.express) {
      if (const auto page = field_.express->text())
        return DialogueView{.choice = field_.express->yes_no(), .text = page->first, .shown = page->second};
    }
    // The royal lift's question over its list.
    if (field_.lift)
      return DialogueView{.choice = std::nullopt, .text = field_.lift->question, .shown = field_.lift->question.size()};
    return field_dialogue_view(explore_.talk);
  }
  const FieldScenes& scenes() const { return scenes_; }
  const Encounters& encounters() const { return encounters_; }
  Encounters& encounters() { return encounters_; }
  // The grotto run's models (the marker or the boss), once a frame has run.
  const GpuGrottoModels* grotto_models() const { return grotto_models_.get(); }
  std::optional<session::MessageView> message_view() const override;
  std::optional<battle::BattleScreen> battle_screen() const override;
  // The battle being fought, when one runs, and the stage map it is fought on.
  const battle::Battle* running_battle() const;
  // The running scene's stage; none without a scene.
  const scene::Stage* running_stage() const;
  // What the field's drawing shows of a running scene with this stage.
  draw::SceneView scene_view_of(const scene::Stage& stage) const;
  const battle::StageMap& battle_stage_map() const { return stage_map_; }
  std::optional<session::FieldMenuView> menu_view() const override;
  void draw_story_map(gfx::Sprites& sprites, gfx::Rect rect) const override;
  const MenuHost& menu() const { return menu_; }
  std::optional<session::CounterListView> counter_list() const override;
  std::optional<std::array<std::uint32_t, 4>> attitude_band() const override;

 private:
  Field field_;
  Assets assets_;
  Explore explore_;
  Online online_;
  RemoteModels remote_models_;
  float tag_clock_ = 0.0F;               // the own card is offered again every few seconds
  bool fight_trace_ = false;             // LUMO_FIGHT: the shared battles' fingerprints traced
  std::optional<FightHook> fight_hook_;  // LUMO_FIGHT's value: "open", "join" or "leave"
  FieldScenes scenes_;
  FieldDrawing drawing_;
  map::MapTextures cache_;
  map::NitroModels models_;
  // The party's tables and the battles built from them; boxed, so that the
  // battles keep their tables where they are.
  std::unique_ptr<party::AssetTables> tables_;
  std::unique_ptr<TableBattles> battles_;
  Encounters encounters_;
  RecruiterKit recruiter_kit_;
  // The renderer and textures of the running frame, which a recruit's creation screen is made with.
  gfx::GpuDevice* frame_gpu_ = nullptr;
  gfx::Textures* frame_textures_ = nullptr;
  // The item icons' sheets read for the pickups.
  gfx::SheetCache icon_sheets_;
  // The running battle's drawing: its fighters, the number sprites (read at
  // the first battle) and where on the map its stage stands.
  battle::BattleStage stage_;
  std::vector<battle::NumberStyle> number_styles_;
  bool number_styles_read_ = false;
  std::optional<battle::Vec3> stage_origin_;
  // The battle's own stage map; without it the battle is fought on the field's map.
  battle::StageMap stage_map_;
  void prepare_battle(gfx::GpuDevice& gpu, gfx::Textures& textures, float dt);
  // The hero's and the companions' models, for the battle's stage.
  battle::PartyModels battle_party();
  // The field menu; the field stands still while it is open.
  MenuHost menu_;
  // One frame of the menu loop when nothing else holds the field; true when
  // it took the frame. With `start_waits` Start opens no menu yet (Enter:
  // Confirm is asked first).
  bool menu_frame(const input::Input& input, float dt, bool start_waits);
  // The top screen's party panels follow the party's HP and MP and the menu.
  void update_top_panels(float dt);
  // A battle, its transition, a window, a counter, a map change or a zoom holds the field.
  bool busy();
  // On every frame, whatever holds the field: the map's moved pieces, its
  // animations and its screen effect, laid out for the window.
  void map_frame(gfx::GpuDevice& gpu, float dt);
  // The party's group tricks, played on the hero's model.
  FieldTricks tricks_;
  // The equipment screen's preview model, and the field time it is posed at.
  std::optional<EquipModel> equip_model_;
  bool equip_page_ = false;  // the open menu shows the equipment page
  double preview_time_ = 0.0;
  void preview_frame(gfx::GpuDevice& gpu, gfx::Textures& textures, float dt);
  // The grotto run on the field, made with the renderer of the first frame.
  std::unique_ptr<GpuGrottoModels> grotto_models_;
  std::unique_ptr<FieldGrotto> grotto_;
  void grotto_frame_start(gfx::GpuDevice& gpu, gfx::Textures& textures);
  // A pending warp to the run's next floor, entered here; true when it was one.
  bool grotto_floor(gfx::GpuDevice& gpu, gfx::Textures& textures);
};

// The session's `load_field`: the game of `load` on the cartridge's maps,
// with the test variables of the process environment.
core::Result<std::unique_ptr<session::FieldScene>> load_field_scene(const session::FieldLoad& load);

}  // namespace lumo::field
