/*
 * Composes one frame by choosing a single mode, in the order recruit, equipment preview, battle,
 * then the field with or without a scene. The first two modes return before the field's camera and
 * lighting are set, and battle returns before any sprite is added. For the field, the camera
 * matrices are written first because the pickup icon is projected with them; meshes are then
 * appended to the frame, and sprites go into two groups, one below the windows already listed and
 * one above. A running scene takes away much of the free-roaming content and supplies its own
 * actors and screen.
 */
#include "runtime/field/draw/field_draw.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

namespace lumo::field::draw {

namespace {

constexpr float PREVIEW_FOV_DEGREES = 30.0F;
constexpr float PREVIEW_NEAR = 0.05F;
constexpr float PREVIEW_FAR = 100.0F;
// The figurine's height before `hero_scale`; the preview camera's target and distance are both
// multiples of it, so the figure fills the same share of the rectangle at any scale.
constexpr float HERO_HEIGHT = 23.0F;

// The targets and common textures of one frame. `sprites` is a reference, so a second Out with
// another list redirects the sprites while the meshes still go to the same frame.
struct Out {
  gfx::Frame& frame;
  const gfx::Textures& textures;
  gfx::Sprites& sprites;
  float w;
  float h;
  gfx::TexId black;
  gfx::TexId white;

  void mesh(const MeshItem& m, std::optional<bool> blend = std::nullopt) const {
    if (m.mesh == nullptr) return;
    // The frame keeps the addresses of the mesh and the texture, so both must stay in place until
    // it has been drawn. A given `blend` overrides the item's own flag.
    frame.meshes.push_back({m.mesh, &textures.get(m.tex), blend.value_or(m.blend)});
  }
  void meshes(const MeshList& list, std::optional<bool> blend = std::nullopt) const {
    for (const MeshItem& m : list) mesh(m, blend);
  }
  gfx::Sprite full(gfx::TexId tex, float alpha) const {
    return {tex, {0.0F, 0.0F, w, h}, {1.0F, 1.0F, 1.0F, alpha}, gfx::kFullUv};
  }
  void veil(gfx::TexId tex, float alpha) const { sprites.push_back(full(tex, alpha)); }
};

// Anything not finite becomes 0, infinity included, so a broken timer gives an invisible veil
// rather than a full one.
float clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0F, 1.0F) : 0.0F; }

void draw_preview(const EquipPreview& preview, gfx::Frame& frame, float w, float h, const gfx::Textures& textures) {
  const gfx::Rect r = equip_preview_rect(w, h);
  // Written as negated comparisons so that NaN also leaves; it protects the aspect ratio below
  // from a zero height.
  if (!(r[2] > 0.0F) || !(r[3] > 0.0F)) return;
  const float height = HERO_HEIGHT * preview.hero_scale;
  const glm::vec3 target{0.0F, height / 2.0F, 0.0F};
  const glm::vec3 eye = target + glm::vec3{0.0F, 0.1F * height, 3.2F * height};
  const glm::mat4 view = glm::lookAtRH(eye, target, glm::vec3{0.0F, 1.0F, 0.0F});
  const glm::mat4 projection =
      glm::perspectiveRH_ZO(glm::radians(PREVIEW_FOV_DEGREES), r[2] / r[3], PREVIEW_NEAR, PREVIEW_FAR);
  // Moves the picture's centre from the middle of the window to the middle of the rectangle; y
  // flips because window y runs down and clip y up. For a 256 × 192 window the rectangle is {6,
  // 20, 112, 118}, its centre (62, 79), and the shift about (−0.516, 0.177).
  const glm::vec3 shift{(r[0] + r[2] / 2.0F) / w * 2.0F - 1.0F, 1.0F - (r[1] + r[3] / 2.0F) / h * 2.0F, 0.0F};
  const glm::mat4 s = glm::translate(glm::mat4{1.0F}, shift) * glm::scale(glm::mat4{1.0F}, {r[2] / w, r[3] / h, 1.0F});
  frame.view = view;
  // `s` stands left of the projection, so it acts in clip space: the image shrinks into the
  // rectangle without changing its perspective.
  frame.view_proj = s * projection * view;
  if (preview.draw) preview.draw(frame, textures);
}

void draw_pickup(const Pickup& pickup, const Out& out, double time) {
  // Ages count in frames of 1/30 s; a start in the future counts as frame 0.
  const double since = (time - pickup.start) * 30.0;
  float z = std::isfinite(since) ? static_cast<float>(std::max(0.0, since)) : 0.0F;
  float p = 40.0F;
  float alpha = 1.0F;
  float rise = 0.0F;
  if (pickup.style == PickupStyle::Chest) {
    // The chest's icon waits 14 frames, then climbs one step a frame, from 41 to 50 by frame 23.
    // It fades from frame 40 at 28/31 down to 1/31 at frame 49; the cut at 50 comes before the
    // formula turns negative.
    if (z < 14.0F || z >= 50.0F) return;
    p = 40.0F + std::min(std::floor(z - 14.0F + 1.0F), 10.0F);
    alpha = z < 40.0F ? 1.0F : (31.0F - 3.0F * (std::floor(z - 40.0F) + 1.0F)) / 31.0F;
  } else {
    z = std::floor(z);
    // The sine is held at its peak, so the icon climbs one world unit by frame 8 and stays there.
    rise = std::sin(std::min(0.2F * z, std::numbers::pi_v<float> / 2.0F));
    if (pickup.style == PickupStyle::Rise) {
      // Opaque up to frame 15, then 29/31 at frame 16 and 1/31 at frame 30; frame 31 gives −1 and
      // ends it. The remaining style does not fade and simply stops at frame 27.
      if (61.0F - 2.0F * z <= 0.0F) return;
      alpha = std::min(61.0F - 2.0F * z, 31.0F) / 31.0F;
    } else if (z >= 27.0F) {
      return;
    }
  }
  const glm::vec4 clip = out.frame.view_proj * glm::vec4{pickup.from + glm::vec3{0.0F, rise, 0.0F}, 1.0F};
  // A point behind the camera has no place on the screen, and the divisions below need a positive
  // w.
  if (!(clip.w > 0.0F)) return;
  const float k = out.h / topscreen::HEIGHT;
  const float nx = clip.x / clip.w;
  const float ny = clip.y / clip.w;
  out.sprites.push_back({pickup.icon,
                         {(nx + 1.0F) / 2.0F * out.w - 12.0F * k, (1.0F - ny) / 2.0F * out.h - p * k,
                          pickup.icon_size.x * k, pickup.icon_size.y * k},
                         {1.0F, 1.0F, 1.0F, alpha},
                         gfx::kFullUv});
}

void draw_meshes(const FieldDrawInput& in, const Out& out) {
  // Null outside a scene; the tests on it below separate free roaming from a scene.
  const SceneView* scene = in.scene ? &*in.scene : nullptr;
  for (const MapPart& part : in.parts) {
    if (!in.node_hidden || !in.node_hidden(part.node)) out.mesh(part.item);
  }
  for (const Treasure& t : in.treasures) {
    const bool hidden = scene != nullptr && ((t.kind == TreasureKind::Chest && scene->hides_chests) ||
                                             (t.kind == TreasureKind::Pot && scene->hides_pots));
    if (!hidden) out.meshes(t.meshes);
  }
  // Sparkles are blended whatever their own flags say.
  out.meshes(in.sparkles, true);
  if (scene == nullptr) out.meshes(in.roaming);
  if (in.shadows) in.shadows(out.frame, out.textures);
  if (in.hero_visible && in.hero)
    in.hero(out.frame, out.textures, scene != nullptr ? scene->hides_celestial : std::array<bool, 2>{});
  if (scene == nullptr) {
    for (const MeshList* list : {&in.ship, &in.wake, &in.grotto_markers, &in.transitions, &in.sky_fx})
      out.meshes(*list);
  }
  for (std::size_t k = 0; k < in.walkers.size(); ++k) {
    const Walker& walker = in.walkers[k];
    // In a scene each walker needs its own flag, and one beyond the end of the list is hidden.
    // Outside, all walkers share one condition.
    const bool shown = scene != nullptr ? k < scene->walkers_shown.size() && scene->walkers_shown[k]
                                        : in.hero_visible || in.mates_shown;
    if (!shown) continue;
    // The coffin replaces the model only outside scenes; a fallen member without a coffin is still
    // drawn as usual.
    if (scene == nullptr && walker.down && walker.coffin) {
      out.meshes(*walker.coffin);
    } else if (walker.draw) {
      walker.draw(out.frame, out.textures);
    }
  }
  if (in.remotes) in.remotes(out.frame, out.textures);
  if (scene == nullptr) out.meshes(in.companion);
  for (std::size_t i = 0; i < in.npcs.size(); ++i) {
    if (scene != nullptr && scene->hides_npc && scene->hides_npc(i)) continue;
    out.meshes(in.npcs[i]);
  }
}

// A running scene's screen, over the balloons, pickup, flash and wipe:
// its planes (black where the 3D is hidden) and its image, then its
// brightness over them all, as the handheld's brightness fades its whole
// main screen, picture included; then the other screen's image, in the top
// screen's corner, which that brightness does not reach.
void draw_scene_screen(const SceneView& scene, const Out& out) {
  // Unset `planes` means neither the black cover nor the main image. With planes 8 the image lies
  // on black; with 9 it lies over the 3D view.
  if (scene.planes && (*scene.planes & 1U) == 0) out.veil(out.black, 1.0F);
  if (scene.main_image && scene.planes && (*scene.planes & 8U) != 0) {
    const float k = out.h / topscreen::HEIGHT;
    out.sprites.push_back({*scene.main_image,
                           {(out.w - topscreen::WIDTH * k) / 2.0F, (out.h - topscreen::HEIGHT * k) / 2.0F,
                            topscreen::WIDTH * k, topscreen::HEIGHT * k},
                           gfx::kWhiteColor,
                           gfx::kFullUv});
  }
  // The level's sign picks black or white and its size the strength: −8 gives a half-black veil,
  // 16 full white.
  if (std::abs(scene.brightness) > 0.01F)
    out.veil(scene.brightness < 0.0F ? out.black : out.white, std::min(std::abs(scene.brightness) / 16.0F, 1.0F));
  if (scene.top_image) {
    // The largest scale that keeps the image within 32% of the width and 42% of the height, so its
    // proportions hold in any window shape.
    const float j = std::min(0.32F * out.w / topscreen::WIDTH, 0.42F * out.h / topscreen::HEIGHT);
    const gfx::Rect r{out.w - topscreen::WIDTH * j - 0.02F * out.w, out.h - topscreen::HEIGHT * j - 0.02F * out.h,
                      topscreen::WIDTH * j, topscreen::HEIGHT * j};
    // The black backing shows wherever the image is transparent, in place of the field.
    out.sprites.push_back({out.black, r, gfx::kWhiteColor, gfx::kFullUv});
    out.sprites.push_back({*scene.top_image, r, gfx::kWhiteColor, gfx::kFullUv});
  }
}

// Online play's lines centred one under the other, each on a dark band, at
// the place name's scale.
void draw_online(const std::vector<OnlineLine>& lines, const Out& out) {
  const float layout_scale = std::min(out.w / 256.0F, out.h / 384.0F);
  // A 1024 × 768 window has a layout scale of 2 and so draws at 1; small windows stop at 0.5.
  const float s = std::max(layout_scale / 2.0F, 0.5F);
  const float pad_x = 6.0F * s;
  const float pad_y = 2.0F * s;
  float y = ONLINE_TOP * out.h;
  for (const OnlineLine& line : lines) {
    // Here an alpha that is not finite means fully shown, whereas `clamp01` alone would hide the
    // line.
    const float a = std::isfinite(line.alpha) ? clamp01(line.alpha) : 1.0F;
    const glm::vec2 size = line.size * s;
    const float x = (out.w - size.x) / 2.0F;
    if (a > 0.0F) {
      out.sprites.push_back(
          {out.black, {x - pad_x, y, size.x + 2.0F * pad_x, size.y + 2.0F * pad_y}, {1, 1, 1, 0.6F * a}, gfx::kFullUv});
      out.sprites.push_back({line.texture, {x, y + pad_y, size.x, size.y}, {1, 1, 1, a}, gfx::kFullUv});
    }
    // Invisible lines keep their row, so the others do not jump while one fades.
    y += size.y + 2.0F * pad_y + 2.0F * s;
  }
}

// The main screen's sprites (balloons, pickup, hazard flash, the wipe's
// black, the scene's screen) lie beneath every sprite listed before the
// field, the message and menu windows among them, so that no picture or
// flash ever hides a window; the top screen, the fades and the place name
// go over everything.
void draw_sprites(const FieldDrawInput& in, const Out& out) {
  const SceneView* scene = in.scene ? &*in.scene : nullptr;
  gfx::Sprites under;
  // Sprites sent through `main` collect in `under`, while `out` still appends to the end of the
  // caller's list.
  const Out main{out.frame, out.textures, under, out.w, out.h, out.black, out.white};
  if (scene == nullptr) {
    if (in.talk_hint) in.talk_hint(out.frame, out.w, out.h, under);
  } else if (scene->balloon) {
    scene->balloon(out.w, out.h, under);
  }
  if (in.pickup) draw_pickup(*in.pickup, main, in.time);
  // These meshes join the frame after everything from `draw_meshes`, followed by the map effects
  // and the wipe's own meshes.
  if (scene != nullptr && scene->actors) scene->actors(out.frame, out.textures);
  out.meshes(in.mapfx, true);
  if (in.hazard) {
    const auto& c = in.hazard->colour;
    // Strength follows the remaining `time`, at most one half: with 0.15 of the 0.3 left, alpha is
    // 0.25.
    under.push_back({out.white,
                     {0.0F, 0.0F, out.w, out.h},
                     {c[0], c[1], c[2], 0.5F * clamp01(in.hazard->time / HAZARD_FLASH)},
                     gfx::kFullUv});
  }
  if (in.wipe_frames) {
    out.meshes(in.wipe_meshes);
    const std::int32_t n = std::max(*in.wipe_frames, 0);
    // The black begins at frame 8 with 1/20, reaches 19/20 at frame 17 and is full from frame 18,
    // the same count at which `wipe_zoom` stops growing. Counts below 0 act as 0.
    if (2 * n > 14) {
      const float alpha = std::min(static_cast<float>(2 * n - 15) / 20.0F, 1.0F);
      if (alpha > 0.0F) main.veil(out.black, alpha);
    }
  }
  if (scene != nullptr) draw_scene_screen(*scene, main);
  // Goes in only after `under` is complete: inserting at the front puts the whole group beneath
  // the windows and keeps its own order.
  out.sprites.insert(out.sprites.begin(), under.begin(), under.end());
  if (in.top_screen && scene == nullptr && !in.wipe_frames && !in.menu_open && !in.something_open)
    topscreen::draw_top_screen(*in.top_screen, out.textures, out.sprites);
  if (in.recast) {
    const float t = *in.recast;
    // Rises to full black at `RECAST_FADE` and is clear again at twice that time.
    out.veil(out.black, clamp01(std::min(t / RECAST_FADE, (2.0F * RECAST_FADE - t) / RECAST_FADE)));
  }
  if (in.grotto_dig) {
    const float t = *in.grotto_dig;
    // A half-second white flash, full at 0.25 s.
    out.veil(out.white, clamp01(std::min(4.0F * t, 4.0F * (0.5F - t))));
  }
  if (in.sleep) {
    const float t = *in.sleep;
    // Darkens for half a second, stays black, and clears over the last half second before `SLEEP`.
    out.veil(out.black, clamp01(std::min({t / 0.5F, 1.0F, (SLEEP - t) / 0.5F})));
  }
  if (in.title && !in.menu_open) {
    const float t = in.title->shown_for;
    // Fades in over 0.5 s, stays full until about 3.33 s and is gone at 4 s; the outer maximum
    // keeps later times at 0.
    const float a = std::max(0.0F, std::min({2.0F * t, 1.0F, (4.0F - t) * 1.5F}));
    if (a > 0.0F) {
      const float layout_scale = std::min(out.w / 256.0F, out.h / 384.0F);
      const float s = std::max(layout_scale / 2.0F, 0.5F);
      const glm::vec2 size = in.title->size * s;
      out.sprites.push_back({in.title->texture,
                             {(out.w - size.x) / 2.0F, 0.12F * out.h, size.x, size.y},
                             {1.0F, 1.0F, 1.0F, a},
                             gfx::kFullUv});
    }
  }
  if (!in.online.empty() && !in.menu_open) draw_online(in.online, out);
}

}  // namespace

float wipe_zoom(std::optional<std::int32_t> frames) {
  // Before the zoom mark and without a wipe the view is unchanged. From there it widens evenly to
  // about 1.52 at frame 18 and then holds.
  if (!frames || *frames < 0) return 1.0F;
  return (15.0F + 0.4333F * static_cast<float>(std::min(*frames, WIPE_ZOOM_FRAMES))) / 15.0F;
}

gfx::Rect equip_preview_rect(float w, float h) {
  const float u = std::min(w / 256.0F, h / 192.0F);
  // Works on a 256 × 192 layout centred vertically, where the rectangle takes the width left over
  // by 144 units. A 1024 × 576 window has u = 3 and gives {18, 60, 592, 354}. As u is at most w /
  // 256, a positive u leaves a width of at least 112 units.
  return {6.0F * u, (h - 192.0F * u) / 2.0F + 20.0F * u, w - 144.0F * u, 118.0F * u};
}

void draw_field(const FieldDrawInput& input, gfx::Frame& frame, float w, float h, const gfx::Textures& textures,
                gfx::Sprites& sprites) {
  // The negated test also turns away a NaN width.
  if (!(w > 0.0F) || !std::isfinite(w) || !std::isfinite(h)) return;
  if (input.recruit) {
    // The callback receives the frame as it came in, with no camera or lighting set here, and has
    // to supply what it needs.
    input.recruit(frame, w, h);
    return;
  }
  if (input.menu_open && input.equip_preview) {
    draw_preview(*input.equip_preview, frame, w, h, textures);
    return;
  }
  const float widen = wipe_zoom(input.wipe_frames);
  frame.view = view_matrix(input.view, input.roll);
  frame.view_proj = view_proj(input.view, input.roll, widen, w, h);

  static const std::optional<world::Lighting> no_lighting;
  static const world::Slots<gfx::Fog> no_fogs{};
  world::LightingState state;
  state.clock = input.clock;
  state.story_night = input.story_night;
  state.outdoor = input.outdoor;
  state.battle = input.battle.has_value();
  state.fog_off = input.fog_off;
  if (input.scene) {
    state.scene_slot = input.scene->slot;
    state.multiplier = input.scene->multiplier;
  }
  world::apply_lighting(frame, input.lighting != nullptr ? *input.lighting : no_lighting,
                        input.fogs != nullptr ? *input.fogs : no_fogs, state);

  const Out out{frame, textures, sprites, w, h, input.black, input.white};
  if (input.battle) {
    if (input.battle->draw) input.battle->draw(frame, textures);
    // Nothing is held back from the hero in battle, neither wings nor halo, and the mesh and
    // sprite passes below are skipped.
    if (input.hero_visible && input.hero) input.hero(frame, textures, {false, false});
    return;
  }
  draw_meshes(input, out);
  draw_sprites(input, out);
}

std::array<double, 3> clear_color(const ClearInput& input) {
  if (input.recruiting) return {0.0, 0.0, 0.0};
  if (input.equip_preview) return {0.2, 0.08, 0.02};
  // A grotto overrides both open sky and battle, so a battle fought there clears to black.
  if (!input.grotto && (input.open_sky || input.battle)) return {0.42, 0.62, 0.88};
  return {0.0, 0.0, 0.0};
}

std::optional<std::array<std::uint32_t, 4>> attitude_band(bool band_held, bool idle,
                                                          const std::array<std::uint32_t, 4>& slots) {
  if (!band_held || !idle) return std::nullopt;
  return slots;
}

}  // namespace lumo::field::draw
