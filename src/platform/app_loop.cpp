/*
 * Runs the program's window from opening to close, switching between the launcher and the game.
 * run() builds an App, whose start() makes the window, graphics and input before it opens one of
 * the two; each turn of the loop then hands the pending events to handle() and advances whichever
 * is open by one frame. Errors go through fail(), which ends the loop, so that closing takes the
 * same path in success and failure. The rest supplies the default services for a session and draws
 * the window icon.
 */
#include "platform/app_loop.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include <SDL.h>
#include <fmt/format.h>

#include "config/settings.hpp"
#include "config/tr.hpp"
#include "core/checked.hpp"
#include "core/try.hpp"
#include "platform/game_events.hpp"
#include "platform/gamepads.hpp"
#include "platform/keyboard.hpp"
#include "platform/launcher_screen_view.hpp"
#include "platform/launcher_window.hpp"
#include "platform/net_starter.hpp"
#include "platform/quit_signals.hpp"
#include "platform/session_audio.hpp"
#include "platform/tag_service.hpp"
#include "platform/window.hpp"
#include "runtime/app/frame_driver.hpp"
#include "runtime/app/screen_state.hpp"
#include "runtime/field/session/field_scene.hpp"
#include "runtime/gfx/figurine.hpp"
#include "runtime/input/touch_pad.hpp"
#include "runtime/movie/player.hpp"
#include "runtime/net/room.hpp"
#include "runtime/save/save.hpp"
#include "runtime/session/creation_view.hpp"
#include "runtime/session/game_session.hpp"
#include "runtime/text/font.hpp"

namespace lumo::platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* TITLE = "Lumora — Les gardiens de la voûte";
// Shared by icon_pixels() and the surface made from it in start(), whose row length is 256 * 4 =
// 1024 bytes.
constexpr std::uint32_t ICON_SIDE = 256;

// The "--keys" items of frame `n` as the window's events: a key goes down on
// its first frame and up before the frame after its last (releases first),
// then the typed text, cut into events of whole characters.
std::vector<SDL_Event> timed_key_events(const app::RunOptions& options, std::uint32_t n) {
  std::vector<SDL_Event> events;
  const auto key = [&](const app::KeyHold& k, bool down) {
    const SDL_Scancode code = scancode_from_key(k.key);
    // A key name without a scancode is skipped and yields no event.
    if (code == SDL_SCANCODE_UNKNOWN) return;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    events.push_back(e);
  };
  // A key held over frames 3 to 5 goes up on frame 6. The first test keeps the unsigned
  // subtraction from wrapping.
  for (const app::KeyHold& k : options.key_holds)
    if (k.last < n && n - k.last == 1) key(k, false);
  for (const app::KeyHold& k : options.key_holds)
    if (k.first == n) key(k, true);
  for (const app::Typed& t : options.typed) {
    if (t.frame != n) continue;
    std::string_view rest = t.text;
    while (!rest.empty()) {
      SDL_Event e{};
      e.type = SDL_TEXTINPUT;
      // One byte is kept for the terminator, already zero in e. With SDL's 32-byte buffer, 20
      // two-byte characters (40 bytes) start at 31, step back to 30, and go out as 30 and 10
      // bytes.
      std::size_t take = std::min(rest.size(), sizeof(e.text.text) - 1);
      // Never through a character: back to the start of the one that does not fit.
      while (take < rest.size() && take > 0 && (static_cast<unsigned char>(rest[take]) & 0xC0U) == 0x80U) --take;
      // Reached when the bytes are no proper UTF-8 and no character start is found; the rest is
      // dropped, as the loop would otherwise never advance.
      if (take == 0) break;
      std::copy_n(rest.data(), take, e.text.text);
      rest.remove_prefix(take);
      events.push_back(e);
    }
  }
  return events;
}

// Holds either a launcher or a game: each switch resets the one before it makes the other. Event
// and frame code dereferences window_, gfx_, input_ and touch_ without a check, which holds
// because a failed start() sets done_ before the loop is entered.
class App {
 public:
  App(app::RunOptions options, std::shared_ptr<app::PlatformServices> platform, LoopServices services)
      : options_(std::move(options)), platform_(std::move(platform)), services_(std::move(services)) {}

  core::Result<void> run();

 private:
  core::Result<void> start();
  core::Result<Window> make_window();
  void reset_input();
  void handle(const SDL_Event& e);
  void toggle_fullscreen();
  float scale_factor() const;
  void frame();
  void game_frame(float dt);
  void launcher_frame(float dt);
  core::Result<void> start_game(std::uint8_t code);
  void back_to_launcher();
  core::Result<void> open_launcher(bool welcome, bool import);
  void fail(const core::Error& error);
  // The surface size in pixels.
  glm::vec2 surface() const {
    const auto s = gfx_->size();
    return {static_cast<float>(s.width), static_cast<float>(s.height)};
  }

  app::RunOptions options_;
  std::shared_ptr<app::PlatformServices> platform_;
  LoopServices services_;
  // Declared before gfx_, which is made from it: members are destroyed in reverse order, so the
  // window goes last of the two.
  std::optional<Window> window_;
  std::unique_ptr<Gfx> gfx_;
  SdlGamepads* pads_ = nullptr;  // owned by input_
  std::optional<input::Input> input_;
  std::optional<input::TouchPad> touch_;
  std::unique_ptr<session::GameSession> game_;
  std::unique_ptr<LauncherView> launcher_;
  GameEvents events_;
  float reserve_ = 0;  // the touch pad's right-hand reserve of the previous frame
  Clock::time_point last_frame_ = Clock::now();
  // The number of the last frame begun, so the first frame is 1. It returns to 0 at each switch
  // between launcher and game, together with a rebase of options_.
  std::uint32_t frame_ = 0;
  std::optional<core::Error> error_;
  bool done_ = false;
  // Tells run() at the end whether a requested screenshot was reached.
  bool captured_ = false;
  std::string notice_;  // for the first launcher
};

core::Result<void> App::run() {
  // A failure here does not return at once: fail() sets done_, the loop is skipped, and the
  // closing steps below still run.
  if (auto started = start(); !started) fail(started.error());
  while (!done_) {
    SDL_Event e;
    while (!done_ && SDL_PollEvent(&e) != 0) handle(e);
    // SIGTERM or SIGINT: the loop ends as on a close request (see QuitSignals).
    if (QuitSignals::requested()) done_ = true;
    if (!done_) frame();
  }
  // The game and the launcher are made with *gfx_, so they go before it. The graphics stay until
  // finish_capture() has had its turn.
  game_.reset();
  launcher_.reset();
  input_.reset();
  if (gfx_) {
    // A failed write does not replace an error that ended the run earlier.
    if (auto written = gfx_->finish_capture(); !written && !error_) fail(written.error());
  }
  gfx_.reset();
  if (error_) return std::unexpected(*error_);
  // Without this, a run closed before its capture frame would count as a success.
  if (options_.screenshot && !captured_)
    return std::unexpected(core::Error::format("capture {} non faite : le jeu s'est arrêté à l'image {} sur {}",
                                               options_.screenshot->string(), frame_, options_.frames));
  return {};
}

// The window at the run's size, held within the display unless the command
// line gave it; one that cannot be made at that size falls back to the
// default size, and the player is told.
core::Result<Window> App::make_window() {
  // Without video no size would do: that error is the run's.
  LUMO_TRY(Window::check_video());
  const auto display = Window::display_area();
  const auto size = app::window_size(options_.width, options_.height, display, options_.size_given);
  auto made = Window::create(TITLE, size.width, size.height, false);
  if (made) return made;
  const auto fallback = app::fallback_window_size(display);
  // The same size would only be tried twice, so the first error is returned.
  if (fallback == size) return made;
  std::fputs(fmt::format("fenêtre : {} × {} impossible ({}), taille par défaut {} × {}\n", size.width, size.height,
                         made.error().to_string(), fallback.width, fallback.height)
                 .c_str(),
             stderr);
  notice_ =
      config::format_named(config::tr("La fenêtre de {w} × {h} n'a pas pu s'ouvrir : elle prend la taille par défaut."),
                           {{"w", size.width}, {"h", size.height}});
  // If this attempt fails too, its own error goes to the caller.
  return Window::create(TITLE, fallback.width, fallback.height, false);
}

core::Result<void> App::start() {
  LUMO_TRY_ASSIGN(Window window, make_window());
  window_.emplace(std::move(window));
  SDL_Window* w = window_->get();
  // The surface made below uses these pixels in place and does not copy them, so the vector must
  // outlive it. Without a surface the window simply keeps its default icon.
  auto icon = icon_pixels();
  if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), ICON_SIDE, ICON_SIDE, 32, ICON_SIDE * 4,
                                                          SDL_PIXELFORMAT_RGBA32)) {
    SDL_SetWindowIcon(w, s);
    SDL_FreeSurface(s);
  }
  if (options_.fullscreen) SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
  // The capture that ends a scripted run is written while the run closes.
  LUMO_TRY_ASSIGN(gfx_, Gfx::create(w, {.capture_behind = true}));
  int dw = 0, dh = 0;
  // Asks for pixels, which on a high-density display can be more than the window size. The clamp
  // to 0 keeps a negative value from becoming a huge unsigned one.
  SDL_GL_GetDrawableSize(w, &dw, &dh);
  LUMO_TRY(gfx_->resize(static_cast<std::uint32_t>(std::max(dw, 0)), static_cast<std::uint32_t>(std::max(dh, 0))));
  // Comes before open_launcher(), which passes pads_ on to the launcher.
  reset_input();
  touch_.emplace(input::TouchPad::create(!platform_->is_desktop()));
  // Keeps the set-up above out of the first time step; start_game() takes the time again after
  // loading.
  last_frame_ = Clock::now();
  if (options_.launcher) return open_launcher(options_.welcome, false);
  return start_game(options_.scene);
}

// Replaces the event state and the input together, so neither carries over from before. The forced
// move lives in the input and has to be set again on each new one.
void App::reset_input() {
  events_ = GameEvents{};
  input_.emplace(open_input(pads_));
  if (options_.move_dir) input_->set_forced_move(glm::vec2{options_.move_dir->first, options_.move_dir->second});
}

core::Result<void> App::open_launcher(bool welcome, bool import) {
  // The exchange empties notice_, so the message about the window size goes to one launcher and is
  // not repeated by the next.
  LUMO_TRY_ASSIGN(
      launcher_,
      services_.open_launcher(
          *gfx_, {options_.assets, welcome, import, options_.scene, pads_, std::exchange(notice_, {})}, platform_));
  return {};
}

core::Result<void> App::start_game(std::uint8_t code) {
  LUMO_TRY_ASSIGN(Assets assets, services_.open_assets(options_.assets));
  LUMO_TRY_ASSIGN(game_, session::GameSession::create(*gfx_, std::move(assets), code, services_.session_services()));
  // Loading can take long; counted from here, it does not enter the first frame's time step.
  last_frame_ = Clock::now();
  return {};
}

// Only records the error and marks the end of the loop. It does not leave the calling method, so
// callers return by themselves where more code follows.
void App::fail(const core::Error& error) {
  std::fputs(fmt::format("erreur : {}\n", error.to_string()).c_str(), stderr);
  error_ = error;
  done_ = true;
}

// Surface pixels per window unit: 1920 pixels across a 960-wide window give 2. A window without
// width gives 1 and avoids the division by zero.
float App::scale_factor() const {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_->get(), &ww, &wh);
  const auto s = gfx_->size();
  return ww > 0 ? static_cast<float>(s.width) / static_cast<float>(ww) : 1.0f;
}

void App::toggle_fullscreen() {
  SDL_Window* w = window_->get();
  // The SDL constant is made of several bits, so the whole mask is compared; a non-zero test would
  // also accept plain SDL_WINDOW_FULLSCREEN.
  const bool full = (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(w, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void App::handle(const SDL_Event& e) {
  if (e.type == SDL_QUIT) {
    done_ = true;
    return;
  }
  if (e.type == SDL_WINDOWEVENT) {
    if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
      done_ = true;
      return;
    }
    // After the resize the event is not consumed: it goes on to the pads and then to the launcher
    // or the game.
    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      int dw = 0, dh = 0;
      SDL_GL_GetDrawableSize(window_->get(), &dw, &dh);
      if (auto r =
              gfx_->resize(static_cast<std::uint32_t>(std::max(dw, 0)), static_cast<std::uint32_t>(std::max(dh, 0)));
          !r) {
        fail(r.error());
        return;
      }
    }
  }
  // The pads come first, and an event they take reaches neither the launcher nor the game.
  if (pads_ != nullptr && pads_->handle_event(e)) return;
  if (launcher_) {
    // F11 toggles once per press, never on the key's repeats.
    if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_F11 && e.key.repeat == 0) toggle_fullscreen();
    launcher_->handle_event(&e);
    return;
  }
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_->get(), &ww, &wh);
  const glm::vec2 sf = surface();
  // Carries both sizes, in window units and in surface pixels, as SDL gives pointer positions in
  // window units while the game's layout uses pixels.
  const EventScale scale{static_cast<float>(ww), static_cast<float>(wh), sf.x, sf.y};
  if (events_.handle(e, *input_, *touch_, scale)) toggle_fullscreen();
}

void App::frame() {
  const auto now = Clock::now();
  const float dt =
      app::frame_dt(std::chrono::duration<double>(now - last_frame_).count(), options_.screenshot.has_value());
  last_frame_ = now;
  if (launcher_) {
    launcher_frame(dt);
  } else if (game_) {
    game_frame(dt);
  } else {
    // With neither a launcher nor a game there is nothing to run, so the loop ends instead of
    // spinning.
    done_ = true;
  }
}

// One step of the game: input is gathered, the session updated, the picture drawn, and only then
// is it decided whether to go on. The order matters, as the update must see this frame's input and
// the sprites must follow the update.
void App::game_frame(float dt) {
  const glm::vec2 s = surface();
  // The game's touch screen: the right-hand screen while character creation shows.
  std::optional<input::ScreenRect> rect;
  if (shows_character_creation(game_->scene)) {
    // The layout needs the touch pad's reserve, which is read only after the rectangle is set, so
    // the previous frame's value is used. Without a side-by-side layout, rect stays empty.
    if (const auto sides = gfx::side_by_side(s.x, s.y, reserve_)) {
      const gfx::Rect r = sides->right_screen();
      rect = input::ScreenRect{r[0], r[1], r[2], r[3]};
    }
  }
  touch_->set_screen_rect(rect);
  reserve_ = std::max(touch_->right_inset(), 0.0f);
  app::set_touch_insets(app::touch_insets_of(*touch_));

  // The timed keys come as the window's key events do, before the pad and the poll.
  app::feed_timed_keys(options_, frame_ + 1, *input_);
  touch_->feed(*input_);
  input_->poll_gamepads();
  touch_->hide_after(input_->frame_keys(), input_->frame_buttons(), input_->pad_activity());

  const std::uint32_t n = frame_ + 1;
  // Timed touches are placed within the game's touch screen when there is one, otherwise within
  // the whole surface.
  const app::TouchArea area =
      rect ? app::TouchArea{rect->x, rect->y, rect->w, rect->h} : app::TouchArea{0, 0, s.x, s.y};
  app::feed_timed_inputs(options_, n, area, *input_);
  frame_ = n;
  const bool capture = app::capture_due(options_, n);
  // Requested ahead of render(), so that this frame's picture is the one captured.
  if (capture) gfx_->request_capture(*options_.screenshot);
  dt *= static_cast<float>(config::rate_factor(app::cheats().speed));

  // An error is kept in done and not returned at once: it prevents the drawing, but end_frame()
  // below still runs.
  core::Result<void> done = game_->update(*gfx_, *input_, dt);
  // The keys held when a screen opens do not act on it until pressed again.
  if (game_->take_screen_opened()) input_->mask_held();
  // A minimised window has nothing to draw into: no frame, and the capture
  // waits for the next frame that is drawn.
  const bool drawn = done && s.x > 0 && s.y > 0;
  if (drawn) {
    touch_->update(*gfx_, game_->textures, *game_->font, scale_factor());
    const gfx::Frame f = game_->draw(*gfx_, touch_->sprites());
    done = gfx_->render(f);
  }
  input_->end_frame();
  // The order decides when several apply: an error wins over the capture, and the capture over the
  // return to the launcher.
  if (!done) {
    fail(done.error());
  } else if (capture && drawn) {
    captured_ = true;
    // Quitting alone is not enough; the game stays until its fade is complete.
    done_ = true;
  } else if (game_->quitting && game_->fade >= 1.0f) {
    back_to_launcher();
  }
}

// Feeds the scripted input, runs one launcher frame, and acts on the code it returns: stay, quit,
// reopen in another mode, or start the game.
void App::launcher_frame(float dt) {
  ++frame_;
  // The timed keys and text reach the launcher as the window's own events do.
  for (const SDL_Event& e : timed_key_events(options_, frame_)) launcher_->handle_event(&e);
  std::vector<input::Action> presses;
  // The range is checked before the cast, so an unknown action number is dropped and never becomes
  // an Action.
  for (const app::Press& p : options_.presses)
    if (p.frame == frame_ && p.action < input::ACTION_COUNT) presses.push_back(static_cast<input::Action>(p.action));
  const bool capture = app::capture_due(options_, frame_);
  if (capture) gfx_->request_capture(*options_.screenshot);
  auto code = launcher_->frame(*gfx_, dt, presses);
  if (!code) {
    fail(code.error());
    return;
  }
  // On the capture frame the run ends here, whatever code the launcher returned.
  if (capture) {
    captured_ = true;
    done_ = true;
    return;
  }
  switch (*code) {
    case LAUNCHER_STAY:
    case LAUNCHER_STAY_TOO: return;
    case LAUNCHER_QUIT: done_ = true; return;
    case LAUNCHER_IMPORT:
      // The old launcher goes before its successor is made. The code was returned by value, so it
      // does not depend on the launcher that is destroyed.
      launcher_.reset();
      if (auto r = open_launcher(false, true); !r) fail(r.error());
      return;
    case LAUNCHER_WELCOME:
      launcher_.reset();
      if (auto r = open_launcher(true, false); !r) fail(r.error());
      return;
    default: break;
  }
  // Any other code is the scene to start. The launcher was given pads_, which belongs to input_,
  // so it must be gone before reset_input() replaces the input below.
  launcher_.reset();
  options_.rebase(frame_);
  frame_ = 0;
  if (platform_->is_desktop()) {
    // Loaded at this point, so that the window follows the settings as stored when the launcher
    // closes, not those of the program's start.
    const auto settings = config::Settings::load();
    SDL_Window* w = window_->get();
    if (settings.fullscreen) {
      SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
      // Fullscreen is left first, so that the size set next applies to an ordinary window.
      SDL_SetWindowFullscreen(w, 0);
      const auto size = app::window_size(settings.width, settings.height, Window::display_area(), false);
      SDL_SetWindowSize(w, static_cast<int>(size.width), static_cast<int>(size.height));
    }
  }
  reset_input();
  touch_.emplace(input::TouchPad::create(!platform_->is_desktop()));
  if (auto r = start_game(*code); !r) fail(r.error());
}

// Called as the last step of game_frame(), since it destroys the game and replaces the input that
// method works with. A run that did not begin with the launcher ends here instead.
void App::back_to_launcher() {
  game_.reset();
  if (!options_.launcher) {
    done_ = true;
    return;
  }
  options_.rebase(frame_);
  frame_ = 0;
  // Comes before open_launcher(), so that the launcher receives the pads of the new input and not
  // a pointer into the old one.
  reset_input();
  if (auto r = open_launcher(false, false); !r) fail(r.error());
  last_frame_ = Clock::now();
}

}  // namespace

core::Result<void> run(app::RunOptions options, std::shared_ptr<app::PlatformServices> platform,
                       LoopServices services) {
  // Taken for the whole run, its closing included: should the window or a
  // worker never let go, a second signal or the grace time still ends it.
  const QuitSignals signals;
  // Must stay above the App, which moves platform away and leaves it null.
  app::set_platform_slot(platform);
  App a(std::move(options), std::move(platform), std::move(services));
  return a.run();
}

// Only builds closures; assets, sound and network are opened when these are called. Each call of
// session_services makes its own shared holders, which live as long as a closure that captured
// them.
LoopServices game_services() {
  LoopServices l;
  l.open_assets = [](const std::filesystem::path& root) { return Assets::create(root); };
  l.session_services = [] {
    auto sv = session::SessionServices::defaults();
    sv.load_font = [](const Assets& assets, config::FontChoice choice) -> core::Result<std::unique_ptr<gfx::Font>> {
      const auto sources = text::FontSources::of_run(choice == config::FontChoice::Readable);
      LUMO_TRY_ASSIGN(auto font, text::Font::load(assets, sources));
      return std::make_unique<text::Font>(std::move(font));
    };
    // The session's sound device, shared with its movies: the session drops
    // its movies before its audio, so the mixer outlives every player.
    auto share = std::make_shared<SoundShare>();
    sv.open_audio = [share](const Assets& assets) { return open_session_audio(assets, share.get()); };
    sv.open_movie = [share](gfx::GpuDevice& gpu, const Assets& assets, session::MovieParts names) {
      return movie::open_movie(gpu, assets, names, share->movie_sound());
    };
    sv.movie_music = movie::movie_music;
    sv.load_field = field::load_field_scene;
    sv.chara_make = [](gfx::GpuDevice& gpu, const Assets& assets,
                       gfx::Textures& textures) -> core::Result<std::unique_ptr<session::CharaMakeScene>> {
      LUMO_TRY_ASSIGN(auto run, session::CreationRun::make(gpu, assets, textures, {}));
      return std::make_unique<session::CreationScene>(std::move(run));
    };
    // Tag mode on the local network: started with the first field, kept for the program's life.
    auto tag = std::make_shared<std::optional<std::shared_ptr<net::TagNet>>>();
    sv.tag_net = [tag] {
      // The optional separates "not asked yet" from a null pointer: once it is set, later calls
      // return the same pointer, even a null one.
      if (!*tag) {
        const auto env = [](const char* name) {
          const char* v = std::getenv(name);
          return v != nullptr ? std::optional<std::string_view>(v) : std::nullopt;
        };
        *tag = lan_tag(net::tag_port(net::net_port(env("LUMO_NET_PORT"))), save::rencontre_dir() / net::RECEIVED_FOLDER,
                       net::broadcast_address(env("LUMO_BROADCAST")));
      }
      return **tag;
    };
    // The rooms of online play: one network service, started with the first field that asks.
    auto rooms = std::make_shared<std::shared_ptr<net::NetStarter>>();
    sv.net_starter = [rooms] {
      // The relay setting is read when the starter is made; later calls return that starter and do
      // not look at the setting again.
      if (!*rooms) *rooms = service_starter(config::Settings::load().relay);
      return *rooms;
    };
    return sv;
  };
  l.open_launcher = screen_launcher(window_launcher());
  return l;
}

// Decides in game_frame() whether touches are confined to the right-hand screen. The field pointer
// is tested before use, as a Field scene may have none.
bool shows_character_creation(const session::Scene& scene) {
  if (scene.kind == session::SceneKind::CharaMake) return true;
  return scene.kind == session::SceneKind::Field && scene.field != nullptr && scene.field->recruiting();
}

std::vector<std::uint8_t> icon_pixels() {
  // A lantern-gold disc with a pale crescent on a transparent ground, edges
  // smoothed over one pixel.
  std::vector<std::uint8_t> px(std::size_t{ICON_SIDE} * ICON_SIDE * 4);
  const float c = ICON_SIDE / 2.0f;
  for (std::uint32_t y = 0; y < ICON_SIDE; ++y) {
    for (std::uint32_t x = 0; x < ICON_SIDE; ++x) {
      // Measured at pixel centres, which makes the shape symmetric about 128.
      const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
      const float d = std::hypot(fx - c, fy - c);
      // Full up to 119 pixels from the centre and gone at 120: a distance of 119.4 gives 0.6, an
      // alpha of about 153.
      const float disc = std::clamp(120.0f - d, 0.0f, 1.0f);
      // The crescent is a disc of radius 60 around (110, 118) minus one of radius 54 around (126,
      // 126). At (60, 118) both factors are 1; at (126, 126) the second is 0.
      const float moon = std::clamp(60.0f - std::hypot(fx - c + 18.0f, fy - c + 10.0f), 0.0f, 1.0f) *
                         std::clamp(std::hypot(fx - c + 2.0f, fy - c + 2.0f) - 54.0f, 0.0f, 1.0f);
      const float t = fy / static_cast<float>(ICON_SIDE);
      // The ground runs from about (240, 170, 120) at the top to (40, 50, 60) at the bottom.
      const float r = 40.0f + 200.0f * (1.0f - t), g = 50.0f + 120.0f * (1.0f - t), b = 120.0f - 60.0f * t;
      const auto mix = [&](float base, float light) {
        return core::saturating_cast<std::uint8_t>(base + (light - base) * moon);
      };
      std::uint8_t* p = &px[(std::size_t{y} * ICON_SIDE + x) * 4];
      p[0] = mix(r, 250.0f);
      p[1] = mix(g, 245.0f);
      p[2] = mix(b, 220.0f);
      // Only the disc sets the alpha. The crescent reaches about 81 pixels from the centre, well
      // inside it, so it needs no edge of its own here.
      p[3] = core::saturating_cast<std::uint8_t>(255.0f * disc);
    }
  }
  return px;
}

}  // namespace lumo::platform
