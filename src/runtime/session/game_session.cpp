/*
 * Builds the game's scenes and steps the current one, from the logos and the title to the creation
 * and the field. Each update advances the audio first; a quit or a pending map change then takes
 * the whole frame for its fade. Otherwise the scene fade moves, a chosen scene replaces the
 * current one once the fade is full, and the volume keys and the scene itself are handled. Sound
 * requests are taken from the creation and the field after their own update and become calls on
 * the audio output, if there is one.
 */
#include "runtime/session/game_session.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include <fmt/core.h>

#include "config/tr.hpp"
#include "core/try.hpp"
#include "formats/pac.hpp"
#include "runtime/app/options.hpp"
#include "runtime/app/screen_state.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/translation.hpp"

namespace lumo::session {
namespace {

// Merges several lambdas into one callable, so that std::visit picks one by the type of the
// request.
template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

using input::Action;

// The text-size factors of the settings' sizes Normal, Large and Larger.
constexpr std::array<float, 3> TEXT_SCALES{1.0f, 1.3f, 1.6f};
// The map's music factor on a quiet map: (63 / 127)².
constexpr float QUIET_MUSIC = 0.24607849f;
// The movie tracks whose music ends with the overlay movie.
constexpr std::uint32_t FIRST_MOVIE_TRACK = 154;
constexpr std::uint32_t LAST_MOVIE_TRACK = 156;
// A movie over the field may be cut short once it has played this long.
constexpr float MOVIE_CUT_AFTER = 0.5f;
// Passed to the audio in its own 1/60 s, without fade_of: 15 is a quarter of a second, and the
// quit's 40 two thirds of one.
constexpr std::uint32_t MOVIE_END_FADE = 15;
constexpr std::uint32_t QUIT_MUSIC_FADE = 40;

// Sound fades are given in frames of 1/30 s, the audio's in 1/60 s.
std::uint32_t fade_of(std::uint32_t frames) {
  // Saturates instead of wrapping: 30 frames give 60, one second in either unit, while a count
  // above half the 32-bit maximum gives the maximum.
  return frames > std::numeric_limits<std::uint32_t>::max() / 2 ? std::numeric_limits<std::uint32_t>::max()
                                                                : 2 * frames;
}

// NaN is tested first because its comparisons are all false and std::clamp would hand it back.
float clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

}  // namespace

core::Result<std::unique_ptr<GameSession>> GameSession::create(gfx::GpuDevice& gpu, Assets assets, std::uint8_t start,
                                                               SessionServices services) {
  std::unique_ptr<GameSession> s(new GameSession(std::move(assets), std::move(services)));
  // The parameters were moved from just above, so the rest reads the session's own members through
  // these references.
  const SessionServices& sv = s->services;
  const Assets& a = s->assets;

  const config::Settings settings = sv.settings ? sv.settings() : config::Settings{};
  // A size past the table takes its last factor, 1.6.
  s->text_scale = TEXT_SCALES[std::min<std::size_t>(static_cast<std::size_t>(settings.text_size), 2)];
  app::set_minimap_corner(settings.minimap);
  app::use_cheats(settings.cheats);

  if (!sv.load_font) return std::unexpected(core::Error("aucune police système trouvée"));
  LUMO_TRY_ASSIGN(s->font, sv.load_font(a, settings.font));
  // load_field dereferences font without a test, so no session may exist without one.
  if (!s->font) return std::unexpected(core::Error("aucune police système trouvée"));

  gfx::Textures& tx = s->textures;
  s->black = tx.add(gpu, gfx::Image{1, 1, {0, 0, 0, 255}}, false);
  s->white = tx.white(gpu);

  // A logo that does not load is left out, so the list can be shorter than two or empty;
  // step_scene goes by its size.
  for (const std::string_view path : {"data/menu/nintendo.pac", "data/menu/bg_crv.pac"}) {
    if (auto logo = gfx::load_pac_texture(a, gpu, tx, path, std::nullopt)) s->logos.push_back(*logo);
  }

  gfx::MissingPictures missing;
  const std::optional<int> hour = sv.hour ? sv.hour() : std::nullopt;
  // Without an hour the title picture is chosen as for hour 1.
  const std::string_view suffix = title_suffix(hour.value_or(1));
  s->title_top = gfx::load_pac_texture(a, gpu, tx, fmt::format("data/menu/bg_up{0}.gp2/bg_up{0}_<LG>.pac", suffix),
                                       std::nullopt, &missing);
  s->title_bottom =
      gfx::load_pac_texture(a, gpu, tx, fmt::format("data/menu/bg_title_under{}.pac", suffix), std::nullopt, &missing);
  if (auto texts = a.texts("data/bin/menu/str_op.gp2/str_op_<LG>.bin")) s->title_menu_texts = std::move(*texts);

  if (sv.open_audio) s->audio = sv.open_audio(a);

  s->window_frame = gfx::load_window_frames(a, gpu, tx, &missing);
  s->cursors = {gfx::add_cursor_texture(gpu, tx, gfx::Arrow::kRight),
                gfx::add_cursor_texture(gpu, tx, gfx::Arrow::kDown), gfx::add_cursor_texture(gpu, tx, gfx::Arrow::kUp)};

  // The menus' pictures wait until the first picture is drawn: see load_menu_pictures.
  s->missing_ = std::move(missing);
  // The look and the name must be in place before switch_scene below, since a start on the field
  // hands both to load_field.
  s->look = field::Appearance::initial();
  s->hero_name = std::string(config::tr("Héros"));
  if (sv.controls) s->controls = sv.controls();
  // The variable counts when it is set at all, whatever its value; overlay movies are then cut
  // without a key press.
  s->auto_movies_ = std::getenv("LUMO_AUTO") != nullptr;

  LUMO_TRY_ASSIGN(s->scene, s->switch_scene(gpu, start));
  // Has to follow the assignment of scene, whose kind it reads. With false, a session that starts
  // on the opening movie does not start that movie's track here.
  s->start_switch_music(false);
  return s;
}

void GameSession::load_menu_pictures(gfx::GpuDevice& gpu) {
  // Set before the first load, so it stays set even when pictures turn out to be missing.
  menu_pictures_loaded_ = true;
  gfx::Textures& tx = textures;
  const auto pac = [&](std::string_view path, std::optional<std::string_view> picture = std::nullopt) {
    return gfx::load_pac_texture(assets, gpu, tx, path, picture, &missing_);
  };
  bg_st = pac("data/ani/bg_st.pac");
  bg_ii0 = pac("data/ani/bg_ii0.pac");
  tmap_base = pac("data/menu/tmap_base.pac");
  bg_strdw = pac("data/menu/bg_strdw.pac");
  constexpr std::string_view EQ = "data/ani/bg_eq.gp2/bg_eq_<LG>.pac";
  eq_back = pac(EQ, "eq_back");
  eq_frame = pac(EQ, "eq_frame");
  eq_name_tag = pac(EQ, "eq_name_tag");
  equipment_tabs = gfx::equipment_tabs(assets, gpu, tx, &missing_);
  sort_buttons = gfx::sort_buttons(assets, gpu, tx, &missing_);

  const std::string lang(language_code());
  if (auto bytes = assets.read("data/menu/bg_strdw.pac")) {
    // The status screen combines the layout and palette named st_01 with the character set of the
    // language, such as st_01_fr.
    const std::string character = fmt::format("st_01_{}", lang);
    if (auto image = formats::pac::screen_with(std::move(*bytes),
                                               {.screen = "st_01", .character = character, .palette = "st_01"})) {
      status_screen = tx.add(gpu, gfx::Image{image->width, image->height, std::move(image->rgba)}, false);
    }
  }
  // Covers both an unreadable file and a picture that could not be put together.
  if (!status_screen) missing_.add(fmt::format("{} (st_01)", "data/menu/bg_strdw.pac"));

  const gfx::SpriteSet eq_sprites = gfx::load_sprite_set(assets, gpu, tx, "data/ani/spr_eq.pac", &missing_);
  for (std::size_t g = 0; g < 3; ++g)
    equipment_cursors[g] = gfx::equipment_cursor(eq_sprites, static_cast<int>(10 * g));
  if (const auto mark = eq_sprites.find(fmt::format("eq_e_mark_{}", lang)); mark != eq_sprites.end())
    equipment_mark = mark->second;
  str_sgs = battle::data::numbered_texts(assets, "data/bin/menu/str_sgs.gp2/str_sgs_<LG>.nat");
  tmuo = gfx::tmuo_cells(assets, gpu, tx, &missing_);
  // Reports in one go what has been missing since create, then empties the list.
  missing_.report(stderr);
  missing_ = {};
}

// The arguments tell the loader which start is wanted: new_game for a fresh party, saved for a
// journal, battle for a start in that battle. Without a loader a placeholder field stands in.
core::Result<std::unique_ptr<FieldScene>> GameSession::load_field(gfx::GpuDevice& gpu, bool new_game,
                                                                  const save::SaveData* saved,
                                                                  std::optional<std::int32_t> battle) {
  if (!services.load_field) return std::make_unique<PlaceholderField>();
  return services.load_field(FieldLoad{gpu, assets, *font, textures, new_game, look, hero_name, saved, battle,
                                       services.tag_net ? services.tag_net() : nullptr,
                                       services.net_starter ? services.net_starter() : nullptr});
}

core::Result<std::unique_ptr<MoviePlayer>> GameSession::open_opening(gfx::GpuDevice& gpu) {
  if (!services.open_movie)
    return std::unexpected(core::Error::format(
        "Cinématique « {} » non convertie.\nLancer : lumo-runtime convert-movies", OPENING_PARTS[0]));
  return services.open_movie(gpu, assets, OPENING_PARTS);
}

// Builds the next scene apart from the current one, so an error leaves scene as it was. A journal
// that fails to load is not such an error: it leads to the title menu.
core::Result<Scene> GameSession::switch_scene(gfx::GpuDevice& gpu, std::uint8_t code) {
  Scene next;
  switch (code) {
    case 1: next.kind = SceneKind::Title; break;
    case 2:
      next.kind = SceneKind::TitleMenu;
      // The menu's choices depend on journal_exists_, so it is brought up to date before the menu
      // shows.
      refresh_journal();
      break;
    case 3: {
      next.kind = SceneKind::Movie;
      LUMO_TRY_ASSIGN(next.movie, open_opening(gpu));
      break;
    }
    case 4:
    case NEW_GAME: {
      next.kind = SceneKind::Field;
      LUMO_TRY_ASSIGN(next.field, load_field(gpu, code == NEW_GAME, nullptr));
      break;
    }
    case 5: {
      next.kind = SceneKind::CharaMake;
      if (!services.chara_make) {
        next.chara = std::make_unique<PlaceholderCharaMake>();
      } else {
        LUMO_TRY_ASSIGN(next.chara, services.chara_make(gpu, assets, textures));
      }
      break;
    }
    case BATTLE: {
      next.kind = SceneKind::Field;
      // Loaded as a new game without a journal, with the first battle passed along.
      LUMO_TRY_ASSIGN(next.field, load_field(gpu, true, nullptr, FIRST_BATTLE));
      break;
    }
    case CONTINUE: {
      // A session without a journal service is treated as a failed load, so both cases end in
      // not_continued.
      auto loaded = services.journal ? services.journal->load()
                                     : core::Result<save::SaveData>(std::unexpected(core::Error("aucun journal")));
      // A journal that cannot be continued (unreadable, or on a map the
      // game files cannot load) starts no game the player did not ask for:
      // the title menu tells why, and the journal stays on disk as it is,
      // so that it can still be mended or erased.
      auto field = loaded ? load_field(gpu, false, &*loaded)
                          : core::Result<std::unique_ptr<FieldScene>>(std::unexpected(loaded.error()));
      if (!field) {
        next = not_continued(field.error());
        break;
      }
      next.kind = SceneKind::Field;
      next.field = std::move(*field);
      break;
    }
    // Any code not listed above, an unknown one included, shows the logos.
    default: next.kind = SceneKind::Logos; break;
  }
  return next;
}

// Reports the error and returns a title menu with a notice open over it; in that state
// step_question takes Confirm or Cancel as closing the notice and nothing else.
Scene GameSession::not_continued(const core::Error& why) {
  report(fmt::format("journal : {}", why));
  Scene next;
  next.kind = SceneKind::TitleMenu;
  next.cursor = 0;
  refresh_journal();
  question = Question::NotContinued;
  notice =
      config::format_named(config::tr("Impossible de reprendre ce journal : {error}"), {{"error", why.to_string()}});
  return next;
}

// Scenes other than the title menu, the creation and, on request, the opening movie leave the
// music as it is. A movie without a track of its own does too.
void GameSession::start_switch_music(bool movie) {
  if (!audio) return;
  if (scene.kind == SceneKind::TitleMenu || scene.kind == SceneKind::CharaMake) {
    audio->play_music(MENU_MUSIC);
  } else if (movie && scene.kind == SceneKind::Movie && services.movie_music) {
    if (auto track = services.movie_music(assets, OPENING_MOVIE)) audio->play_music(*track);
  }
}

void GameSession::report(std::string_view line) const {
  if (services.report) {
    services.report(line);
  } else {
    fmt::print(stderr, "{}\n", line);
  }
}

core::Result<void> GameSession::update(gfx::GpuDevice& gpu, const input::Input& input, float dt) {
  // A broken clock must not carry NaN into the timers.
  if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
  // Comes before the early returns below, so the audio's fades go on while the game quits or
  // changes map.
  if (audio) audio->update(dt);

  pad_in_use = input.pad_in_use();
  // Despite its name this timer counts how long the field's menu has been open, and returns to 0
  // once it closes.
  if (scene.kind == SceneKind::Field && scene.field && scene.field->menu_open()) {
    field_time += dt;
  } else {
    field_time = 0.0f;
  }

  // From here on no scene is stepped: the fade rises to 1 and stays there.
  if (quitting) {
    fade = std::min(fade + QUIT_FADE_OUT * dt, 1.0f);
    return {};
  }
  // A waiting warp holds back both the scene's input and any chosen scene until the map change is
  // done.
  if (pending_warp) {
    step_map_change(gpu, dt);
    return {};
  }

  if (next_scene == NO_SCENE) {
    fade = std::max(fade - FADE_IN * dt, 0.0f);
  } else {
    fade += FADE_OUT * dt;
    if (fade >= 1.0f) {
      fade = 1.0f;
      const std::uint8_t code = next_scene;
      // Cleared before the switch, so a switch that fails is not tried again on the next frame.
      next_scene = NO_SCENE;
      LUMO_TRY_ASSIGN(Scene next, switch_scene(gpu, code));
      scene = std::move(next);
      scene_time = 0.0f;
      start_switch_music(true);
      // The new scene gets its first step on the next frame, so the input of this one does not
      // reach it.
      return {};
    }
  }

  volume_shown = std::max(volume_shown - dt, 0.0f);
  const bool up = input.pressed(Action::VolumeUp);
  const bool down = input.pressed(Action::VolumeDown);
  // Both keys together cancel out, and a step of 0 stays 0 instead of wrapping. The audio receives
  // the step read back from the service, not the one asked for.
  if (up != down && services.volume) {
    const std::uint32_t step = services.volume->get();
    services.volume->set(up ? step + 1 : (step > 0 ? step - 1 : 0));
    if (audio) audio->apply_volume(services.volume->get());
    volume_shown = VOLUME_SHOWN_SECONDS;
  }

  // Scenes are stepped during a fade-out too, which is why some of them test next_scene before
  // choosing again.
  LUMO_TRY(step_scene(gpu, input, dt));
  // Compared after the step, so a screen opened by this frame's input is noticed within the same
  // frame.
  const std::uint64_t screen = input_screen();
  if (screen != screen_) screen_opened_ = true;
  screen_ = screen;
  return {};
}

// Packs the scene kind from bit 0, the question from bit 8 and the field's screen from bit 16;
// kind and question must stay below 256 to remain apart. The field's number is raised by one so
// that 0 means no field, or a movie over it: screen 2 becomes 3 << 16.
std::uint64_t GameSession::input_screen() const {
  std::uint64_t field = 0;
  if (scene.kind == SceneKind::Field && scene.field && !overlay_movie) field = scene.field->input_screen() + 1;
  return static_cast<std::uint64_t>(scene.kind) | static_cast<std::uint64_t>(question) << 8U | field << 16U;
}

core::Result<void> GameSession::step_scene(gfx::GpuDevice& gpu, const input::Input& input, float dt) {
  const bool start = input.pressed(Action::Start);
  const bool go = input.pressed(Action::Confirm) || start;
  switch (scene.kind) {
    case SceneKind::Logos:
      scene_time += dt;
      // Once the title is chosen the logos stop where they are while they fade out.
      if ((scene_time > LOGO_SECONDS || go) && next_scene == NO_SCENE) {
        // Confirm or the timeout moves on by one logo, while Start goes straight to the title.
        // Adding to the index rather than subtracting from the size keeps an empty list from
        // wrapping: 0 + 1 < 0 is false, so the title is chosen.
        if (scene.logo + 1 < logos.size() && !start) {
          ++scene.logo;
          scene_time = 0.0f;
        } else {
          choose(1);
        }
      }
      break;
    case SceneKind::Title:
      scene_time += dt;
      if (go) choose(2);
      break;
    case SceneKind::TitleMenu:
      scene_time += dt;
      step_title_menu(input);
      break;
    case SceneKind::Movie: {
      const bool ended = scene.movie->update(gpu, dt);
      // The test of next_scene keeps the music stop and the choice from being repeated on every
      // frame of the fade-out.
      if ((go || ended) && next_scene == NO_SCENE) {
        if (audio) audio->stop_music(MOVIE_END_FADE);
        choose(5);
      }
      break;
    }
    case SceneKind::Field: step_field(gpu, input, dt); break;
    case SceneKind::CharaMake: {
      LUMO_TRY_ASSIGN(const CharaMakeScene::Step step, scene.chara->update(gpu, textures, input, dt));
      if (step == CharaMakeScene::Step::Done) {
        // Stored now because load_field reads both when the fade is full.
        look = scene.chara->look();
        hero_name = std::string(app::trim(scene.chara->name()));
        choose(NEW_GAME);
      } else if (step == CharaMakeScene::Step::Back) {
        choose(2);
      }
      // Taken even without audio, so that the requests do not pile up. Music stops and plain
      // effects are carried out here; other kinds are dropped.
      for (const scene::Sound& sound : scene.chara->take_sounds()) {
        if (!audio) continue;
        if (const auto* stop = std::get_if<scene::sound::StopBgm>(&sound)) {
          audio->stop_music(fade_of(stop->frames));
        } else if (const auto* se = std::get_if<scene::sound::Se>(&sound)) {
          audio->play_sound(FIELD_EFFECTS, se->archive, se->index);
        }
      }
      break;
    }
  }
  return {};
}

void GameSession::step_title_menu(const input::Input& input) {
  if (question != Question::None) {
    step_question(input);
    return;
  }
  // Adding 2 modulo 3 is one row up without a negative value: from row 0 it gives row 2.
  if (input.pressed(Action::Up)) scene.cursor = static_cast<std::uint8_t>((scene.cursor + 2) % 3);
  if (input.pressed(Action::Down)) scene.cursor = static_cast<std::uint8_t>((scene.cursor + 1) % 3);
  if (input.pressed(Action::Cancel)) {
    choose(1);
    return;
  }
  if (!input.pressed(Action::Confirm)) return;
  switch (scene.cursor) {
    case 0:
      if (journal_exists_) choose(CONTINUE);
      break;
    case 1: choose(5); break;
    default:
      if (journal_exists_) {
        question = Question::First;
        // The question opens on the refusing answer, so pressing Confirm again without moving
        // closes it and erases nothing.
        answer = false;
      }
      break;
  }
}

// Erasing takes a yes to First and then to Second; a refusal or Cancel at either returns to the
// menu. Erased, Failed and NotContinued are plain notices that wait to be closed.
void GameSession::step_question(const input::Input& input) {
  const bool confirm = input.pressed(Action::Confirm);
  const bool cancel = input.pressed(Action::Cancel);
  if (question == Question::Erased || question == Question::Failed || question == Question::NotContinued) {
    if (confirm || cancel) question = Question::None;
    return;
  }
  // Toggled before Confirm is looked at, so a direction and Confirm in one frame use the new
  // answer.
  if (input.pressed(Action::Up) || input.pressed(Action::Down)) answer = !answer;
  if (cancel || (confirm && !answer)) {
    question = Question::None;
  } else if (confirm && question == Question::First) {
    question = Question::Second;
    answer = false;
  } else if (confirm) {
    // Without a journal service there is nothing to erase, which counts as success.
    auto erased = services.journal ? services.journal->erase() : core::Result<void>{};
    if (erased) {
      question = Question::Erased;
    } else {
      report(fmt::format("journal : {}", erased.error()));
      question = Question::Failed;
    }
    // Runs after a failure as well, because the menu goes by what is on disk now.
    refresh_journal();
  }
}

void GameSession::step_field(gfx::GpuDevice& gpu, const input::Input& input, float dt) {
  if (overlay_movie) {
    // The elapsed time is read before the movie's update, so a cut needs more than half a second
    // played before this frame.
    const bool cut = overlay_movie->elapsed() > MOVIE_CUT_AFTER && (input.pressed(Action::Start) || auto_movies_);
    const bool ended = overlay_movie->update(gpu, dt);
    if (ended || cut) {
      overlay_movie.reset();
      if (audio) {
        const auto track = audio->music_track();
        // A track outside the movie range was started by something else and keeps playing.
        if (track && *track >= FIRST_MOVIE_TRACK && *track <= LAST_MOVIE_TRACK) audio->stop_music(MOVIE_END_FADE);
      }
    }
    // The field stands still under the movie, including the frame on which the movie ends.
    return;
  }
  FieldScene& field = *scene.field;
  // The warp is carried out by step_map_change from the next update on; the rest of this frame
  // still runs.
  if (auto warp = field.update(gpu, textures, input, dt)) pending_warp = std::move(*warp);
  if (field.take_quit()) {
    quitting = true;
    if (audio) audio->stop_music(QUIT_MUSIC_FADE);
  }
  if (const auto movie = field.take_movie(); movie && *movie == OPENING_MOVIE) {
    auto player = open_opening(gpu);
    // Unlike in switch_scene, an opening that cannot be played is just reported, and the field
    // goes on.
    if (!player) {
      report(fmt::format("cinématique {} : {}", *movie, player.error()));
    } else {
      if (audio) {
        // Stopped before the movie's track is looked up, so that the field's music is not left
        // running when there is none.
        audio->stop_music(0);
        if (services.movie_music) {
          if (auto track = services.movie_music(assets, OPENING_MOVIE)) audio->play_music(*track);
        }
      }
      overlay_movie = std::move(*player);
    }
  }
  for (const scene::Sound& sound : field.take_sounds()) play(sound);
}

void GameSession::step_map_change(gfx::GpuDevice& gpu, float dt) {
  fade += MAP_FADE_OUT * dt;
  if (fade < 1.0f) return;
  fade = 1.0f;
  // The request is cleared before the map is entered: a failed entry is reported once, and the
  // next frames fade in again either way.
  const Warp warp = std::move(*pending_warp);
  pending_warp.reset();
  if (scene.kind != SceneKind::Field || !scene.field) return;
  if (auto entered = scene.field->enter(gpu, textures, warp); !entered)
    report(fmt::format("carte {} : {}", warp.map, entered.error()));
}

void GameSession::play(const scene::Sound& sound) {
  if (!audio) return;
  AudioOut& out = *audio;
  namespace s = scene::sound;
  std::visit(Overloaded{
                 [&](const s::Bgm& r) { out.play_music(r.track); },
                 [&](const s::StopBgm& r) { out.stop_music(fade_of(r.frames)); },
                 [&](const s::Se& r) { out.play_sound(FIELD_EFFECTS, r.archive, r.index); },
                 [&](const s::StopSe& r) { out.fade_effects(fade_of(r.frames)); },
                 [&](const s::HeldSe& r) {
                   // The handle is kept by slot so that StopHeldSe can later fade this effect
                   // alone. An effect that cannot play leaves the slot unchanged.
                   if (auto handle = out.play_sound(FIELD_EFFECTS, r.archive, r.index)) held_sounds[r.slot] = *handle;
                 },
                 [&](const s::StopHeldSe& r) {
                   if (auto it = held_sounds.find(r.slot); it != held_sounds.end()) {
                     out.fade_effect(it->second, fade_of(r.frames));
                     // The slot is forgotten as soon as its fade begins, so a second stop for it
                     // does nothing.
                     held_sounds.erase(it);
                   }
                 },
                 [&](const s::BattleSe& r) { out.play_sound(BATTLE_EFFECTS, r.archive, r.index); },
                 [&](const s::MapBgm&) {
                   // The field is asked at the time of the request; without a field or a track the
                   // music stops with no fade.
                   const auto track = scene.field ? scene.field->map_bgm() : std::nullopt;
                   if (track) {
                     out.play_music(*track);
                   } else {
                     out.stop_music(0);
                   }
                 },
                 [&](const s::Fanfare& r) { out.play_fanfare(r.track); },
                 [&](const s::Jingle& r) { out.replace_music(r.track); },
                 [&](const s::JingleThen& r) {
                   out.replace_music(r.track);
                   out.set_pending(r.then);
                 },
                 [&](const s::BattleBgm& r) { out.replace_tracks(r.track); },
                 [&](const s::BattleEnd& r) { out.play_second_track(r.field, r.lost); },
                 [&](const s::SceneVolume& r) {
                   Fader& f = out.scene_volume();
                   f.target = clamp01(r.volume);
                   if (r.frames == 0) f.current = f.target;
                   // Spreads the remaining distance over the given sixtieths of a second: from 1
                   // to 0.25 in 30 frames the rate is 0.75 * 60 / 30 = 1.5 per second, which takes
                   // half a second. With 0 frames current has already jumped to the target, so the
                   // rate is 0, and the max merely prevents a division by zero.
                   f.rate = std::abs(f.target - f.current) * 60.0f / static_cast<float>(std::max(r.frames, 1u));
                 },
                 [&](const s::Lock& r) { out.set_lock(r.on); },
                 [&](const s::QuietMap& r) {
                   Fader& f = out.music_factor();
                   f.target = r.on ? QUIET_MUSIC : 1.0f;
                   // A rate equal to the distance makes the change last one second, wherever it
                   // begins: from 1 down to about 0.246 it is about 0.754 per second.
                   f.rate = std::abs(f.target - f.current);
                 },
             },
             sound);
}

}  // namespace lumo::session
