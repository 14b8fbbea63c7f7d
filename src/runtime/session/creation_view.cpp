/*
 * Runs a character creation: each update steps the flow, refreshes the backdrop and poses the
 * figurine, and view and draw_3d then draw the state this leaves. The figurine holds its stand
 * motion until the finale phase, whose first posed frame loads the wings, the effect and, for a
 * figurine without a start motion of its own, one borrowed from another skeleton. The two scene
 * classes at the end each wrap a run and translate its result into their own step values.
 */
#include "runtime/session/creation_view.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include "config/language.hpp"
#include "core/try.hpp"
#include "runtime/app/screen_state.hpp"
#include "runtime/party/draw/creation_view.hpp"
#include "runtime/party/town/finale.hpp"

namespace lumo::session {

namespace {

using party::charamake::MakeResult;
using party::charamake::Phase;

constexpr std::string_view kFigureDir = "data/pack_crv/chara_pd.gp2";

// The rest height of the bone named "waist".
std::optional<float> waist(std::span<const formats::nitro::bmd0::Object> objects) {
  // The first match wins; a skeleton without this bone gives none, and height_ratio receives that
  // as it is.
  for (const auto& o : objects)
    if (o.name == "waist") return o.translation.y;
  return std::nullopt;
}

// Keeps the objects' order, so an index into the result is also an index into the skeleton.
std::vector<std::string> names(std::span<const formats::nitro::bmd0::Object> objects) {
  std::vector<std::string> out;
  out.reserve(objects.size());
  for (const auto& o : objects) out.push_back(o.name);
  return out;
}

std::vector<party::finale::RestBone> rests(std::span<const formats::nitro::bmd0::Object> objects) {
  std::vector<party::finale::RestBone> out;
  out.reserve(objects.size());
  for (const auto& o : objects) out.push_back(party::finale::rest_of(o));
  return out;
}

// The `start` motion of the skeleton "d_b000" for the figurine's bones; none
// when the model or its animation cannot be read.
std::optional<StartMotion> load_start_motion(const Assets& assets, const hero::Hero& figurine, bool female) {
  // Both sexes share the skeleton model and differ in the motion file: md0200119_start for a
  // female figurine, md0200109_start otherwise.
  const int n = female ? 119 : 109;
  // Just the model's bones are kept, so an empty texture library is enough.
  auto models = gfx::load_models(assets, fmt::format("{}/d_b000.nsbmd", kFigureDir), gfx::TextureLibrary{});
  if (!models || models->empty()) return std::nullopt;
  const auto file = assets.read(fmt::format("{0}/md0200{1}_start.chr/md0200{1}_start.nsbca", kFigureDir, n));
  if (!file) return std::nullopt;
  auto anims = formats::nitro::bca0::parse(*file);
  if (!anims || anims->empty()) return std::nullopt;
  StartMotion m;
  m.skeleton = std::move(models->front().model.objects);
  m.start = std::move(anims->front());
  const auto body = figurine.body_objects();
  m.bones = party::finale::bone_map(names(body), names(m.skeleton));
  m.ratio = party::finale::height_ratio(waist(body), waist(m.skeleton));
  return m;
}

}  // namespace

std::string creation_language() {
  const std::uint8_t lang = config::current_language();
  return lang < config::ALL_LANGS.size() ? std::string(config::lang_code(config::ALL_LANGS[lang])) : "fr";
}

core::Result<void> CreationFigure::rebuild(const field::Appearance& look) {
  // The new model is complete before it replaces the old one: a failed load returns its error and
  // leaves the former figurine and the count as they were.
  LUMO_TRY_ASSIGN(hero::Hero made, hero::Hero::load_figure(*gpu_, *assets_, *textures_, look));
  model = std::move(made);
  ++loads;
  return {};
}

// Replaces the model under the same rule as rebuild, but takes the field's body from Hero::load.
core::Result<void> CreationFigure::load_body(const field::Appearance& look) {
  LUMO_TRY_ASSIGN(hero::Hero made, hero::Hero::load(*gpu_, *assets_, *textures_, look));
  model = std::move(made);
  ++loads;
  return {};
}

core::Result<std::unique_ptr<CreationRun>> CreationRun::make(gfx::GpuDevice& gpu, const Assets& assets,
                                                             gfx::Textures& textures, const CreationStart& start) {
  // The run lives on the heap from the start because figure_ keeps a pointer to the run's own
  // assets_, which a move would leave dangling.
  std::unique_ptr<CreationRun> run(new CreationRun(gpu, assets, textures));
  LUMO_TRY_ASSIGN(run->creation_, party::make_creation(gpu, run->assets_, textures, run->figure_, start.recruit,
                                                       start.vocation, start.female, start.name, creation_language()));
  run->plain_ = textures.white(gpu);
  // Gives the figurine a pose before the first update, so that a draw in between has one to show.
  run->pose();
  return run;
}

// Also runs when make fails, and then works on a creation that was never filled in.
CreationRun::~CreationRun() { textures_->release(*gpu_, party::texture_ids(creation_.screens)); }

party::charamake::Window CreationRun::window() const {
  const gfx::Extent size = gpu_->size();
  return {static_cast<float>(size.width), static_cast<float>(size.height), std::max(app::touch_insets().right, 0.0F)};
}

MakeResult CreationRun::update(const input::Input& in, float dt) {
  // The flow goes first: it receives figure_ as its source of models and sets the phase and clocks
  // that pose reads afterwards.
  const MakeResult result = creation_.flow.update(in, dt, window(), &figure_);
  party::refresh_backdrop(creation_, *gpu_);
  pose();
  return result;
}

void CreationRun::pose() {
  // Without a model there is nothing to pose, and the finale's pieces are not loaded either.
  if (!figure_.model) return;
  hero::Hero& h = *figure_.model;
  const auto& f = creation_.flow;
  const float scale = hero::hero_scale();
  const glm::mat4 place =
      glm::scale(glm::rotate(glm::mat4(1.0F), f.yaw, glm::vec3(0, 1, 0)), glm::vec3(scale, scale, scale));
  const float clock = party::finale::frames_of(f.clock);
  if (f.phase != Phase::Finale) {
    h.pose(*gpu_, "stand", h.motion_speed("stand") * clock, true, place);
    return;
  }
  // Testing finale_ itself rather than its pieces keeps a failed load from being tried again on
  // every frame.
  if (!finale_) {
    // Loaded once, at the finale's first frame; a piece that does not load stays absent.
    finale_.emplace();
    const int n = f.female ? 119 : 109;
    scene::PuppetLoader loader{assets_, *gpu_, *textures_, puppets_};
    finale_->wings = scene::Puppet::load_with(loader, fmt::format("pack_crv/chara_pd.gp2/d_hane_{}.chr", n),
                                              std::string_view("pack_crv/chara_pd.gp2/d_hane.nsbmd"));
    finale_->effect = scene::Puppet::load_with(loader, "effect/ev999993000.chr", std::nullopt);
    if (!h.motions()->contains("start")) finale_->start = load_start_motion(assets_, h, f.female);
  }
  const float frames = party::finale::frames_of(f.phase_time);
  // The choices in order: the figurine's own start motion, the borrowed one, and last the stand
  // motion at a fixed speed of 0.1. The first two follow phase_time, the last the flow's clock.
  if (h.motions()->contains("start")) {
    h.pose(*gpu_, "start", h.motion_speed("start") * frames, false, place);
  } else if (finale_->start) {
    const StartMotion& m = *finale_->start;
    // The moment falls between two whole frames: the other skeleton is sampled at both with the
    // fraction between them, and the result is then carried over to the figurine's bones using the
    // rest poses of both bodies.
    const auto pick = party::finale::start_frames(m.start.frames, frames);
    const auto sampled = m.start.locals_between(m.skeleton, static_cast<std::uint32_t>(pick.first),
                                                static_cast<std::uint32_t>(pick.second), pick.fraction);
    const auto body = h.body_objects();
    h.pose_locals(*gpu_, party::finale::retarget(rests(body), rests(m.skeleton), sampled, m.bones, m.ratio), place);
  } else {
    h.pose(*gpu_, "stand", 0.1F * clock, true, place);
  }
  pose_finale(place);
}

// Poses the wings and the effect, either of which may be absent, and puts their groups in that
// order into meshes kept from frame to frame.
void CreationRun::pose_finale(const glm::mat4& place) {
  const float frames = party::finale::frames_of(creation_.flow.phase_time);
  const auto speed = [](const scene::Puppet& p, std::string_view name) {
    const auto m = p.motions->find(name);
    // A puppet without a motion of this name gets the speed 0.18.
    return m != p.motions->end() ? m->second.speed : 0.18F;
  };
  std::vector<scene::Posed> groups;
  if (finale_->wings) {
    const auto [sxz, sy] = party::finale::wings_scale(creation_.flow.look.build);
    // The build's factors apply in the wings' own space, before the figurine's turn and scale in
    // place.
    const glm::mat4 at = glm::scale(place, glm::vec3(sxz, sy, sxz));
    for (auto& g : finale_->wings->posed("start", speed(*finale_->wings, "start") * frames, false, at))
      groups.push_back(std::move(g));
  }
  if (finale_->effect)
    for (auto& g : finale_->effect->posed("0", speed(*finale_->effect, "0") * frames, false, place))
      groups.push_back(std::move(g));
  // Mesh i is rewritten in place from frame to frame; new pieces get new meshes.
  finale_->parts.clear();
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (i < finale_->meshes.size()) {
      gpu_->update_mesh(finale_->meshes[i], groups[i].vertices);
      finale_->meshes[i].faces = groups[i].faces;
    } else {
      finale_->meshes.push_back(gpu_->faced_mesh(groups[i].vertices, groups[i].faces));
    }
  }
  // Parts point into meshes, so they are filled once that vector has stopped growing: a push_back
  // above may move its elements. With fewer groups than meshes, the surplus meshes are kept but no
  // part shows them.
  for (std::size_t i = 0; i < groups.size(); ++i)
    finale_->parts.push_back({&finale_->meshes[i], groups[i].texture, groups[i].blend});
}

void CreationRun::view(gfx::GpuDevice& gpu, const gfx::Font& font, gfx::Textures& textures, gfx::TexId black,
                       gfx::Sprites& sprites) {
  const auto w = window();
  party::creation_view(creation_, gpu, font, textures, black, {w.width, w.height, w.pad}, sprites);
}

void CreationRun::draw_3d(gfx::Frame& frame, float w, float h) {
  const auto& f = creation_.flow;
  gfx::FigurineView v;
  v.phase = static_cast<int>(f.phase);
  v.timer = f.phase_time;
  v.eye = f.camera[2];
  v.target = f.camera[3];
  v.reserve = app::touch_insets().right;
  v.hero_scale = hero::hero_scale();
  if (creation_.backdrop)
    v.extra = gfx::FigurinePart{&*creation_.backdrop, creation_.screens.main_back.value_or(plain_), false};
  const gfx::Textures& textures = *textures_;
  // The callback refers to this run and to the registry, both of which outlive the local view.
  if (figure_.model)
    v.figurine = [this, &textures](gfx::Frame& into, std::array<bool, 2> hide) {
      figure_.model->draw_hiding(into, textures, hide);
    };
  if (finale_ && !finale_->parts.empty()) v.second = finale_->parts;
  gfx::draw_figurine(v, frame, w, h, textures);
}

// The device and texture parameters stay unnamed because the run works through its own pointers.
core::Result<CharaMakeScene::Step> CreationScene::update(gfx::GpuDevice&, gfx::Textures&, const input::Input& input,
                                                         float dt) {
  switch (run_->update(input, dt)) {
    case MakeResult::Open: return Step::Stay;
    case MakeResult::Done: return Step::Done;
    case MakeResult::Back: return Step::Back;
  }
  // Reached just for a value outside the enum, which counts as still open.
  return Step::Stay;
}

core::Result<party::CreationScreen::Outcome> BarCreation::update(const input::Input& in, float dt) {
  switch (run_->update(in, dt)) {
    case MakeResult::Open: return Outcome::Open;
    case MakeResult::Done: return Outcome::Done;
    case MakeResult::Back: return Outcome::Back;
  }
  return Outcome::Open;
}

}  // namespace lumo::session
