/*
 * Walks the argument list once from left to right and folds each word into run options that start
 * from the caller's defaults, stopping at the first error. The small parsers cut a value into
 * views of the caller's own strings and check each piece before storing it. The list parsers
 * append as they go, and a failure drops the half-filled result because the caller receives only
 * the error. The slot callback is the exception: it runs during the walk and is not undone when a
 * later argument fails.
 */
#include "runtime/app/command_line.hpp"

#include <cmath>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "core/try.hpp"
#include "runtime/input/keys.hpp"

namespace lumo::app {
namespace {

using core::Error;

// Empty pieces are kept: "a,,b" gives three pieces, and an empty text gives one empty piece, not
// none. A doubled or trailing separator therefore reaches the caller as an empty item instead of
// vanishing.
std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> out;
  for (;;) {
    const auto at = text.find(sep);
    // On the last piece `at` is npos and substr takes all that is left, so the piece must be
    // stored before the test that ends the loop.
    out.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return out;
    text.remove_prefix(at + 1);
  }
}

// The value split at the first `sep`, or nothing without one.
std::optional<std::pair<std::string_view, std::string_view>> split_once(std::string_view text, char sep) {
  const auto at = text.find(sep);
  if (at == std::string_view::npos) return std::nullopt;
  // Later separators stay in the second half: "1:2:3" cut at ':' gives "1" and "2:3".
  return std::pair{text.substr(0, at), text.substr(at + 1)};
}

// Two floats "a{sep}b", split at the first `sep`; `missing` when there is none.
template <typename F>
core::Result<std::pair<F, F>> parse_float_pair(std::string_view value, char sep, const char* missing) {
  const auto halves = split_once(value, sep);
  if (!halves) return std::unexpected(Error(missing));
  const auto read = [](std::string_view half) {
    // Chosen at compile time, so the lambda has one return type for each F and a float is not read
    // as a double and then narrowed.
    if constexpr (std::is_same_v<F, double>)
      return parse_f64(half);
    else
      return parse_f32(half);
  };
  auto a = read(halves->first);
  // The first half is judged before the second is read, so one error comes back even when both are
  // bad.
  if (!a) return std::unexpected(Error(a.error()));
  auto b = read(halves->second);
  if (!b) return std::unexpected(Error(b.error()));
  return std::pair{*a, *b};
}

core::Result<std::pair<double, double>> parse_size(std::string_view value) {
  LUMO_TRY_ASSIGN(const auto size, parse_float_pair<double>(value, 'x', "--size attend LxH"));
  // NaN fails every comparison, so it is out of bounds too.
  const auto within = [](double v, double lo) { return v >= lo && v <= MAX_SIDE; };
  // Each side has its own minimum, and the limits themselves are allowed.
  if (!within(size.first, MIN_WIDTH) || !within(size.second, MIN_HEIGHT))
    return std::unexpected(
        Error::format("--size : {} hors limites (de {}x{} à {}x{})", value, MIN_WIDTH, MIN_HEIGHT, MAX_SIDE, MAX_SIDE));
  return size;
}

core::Result<std::pair<float, float>> parse_move(std::string_view value) {
  LUMO_TRY_ASSIGN(const auto dir, parse_float_pair<float>(value, ',', "--move attend x,y"));
  // Infinity and NaN stop here. A finite direction keeps the length it was given: "3,4" stays (3,
  // 4).
  if (!std::isfinite(dir.first) || !std::isfinite(dir.second))
    return std::unexpected(Error::format("--move : {} n'est pas une direction finie", value));
  return dir;
}

// Each item is tried as a named key, then as typed text, then as an action step; the first reading
// that succeeds decides which list of the options it joins. Nothing is cleared here, so a second
// "--keys" adds to the first.
core::Result<void> add_keys(std::string_view list, RunOptions& options) {
  // The commas are cut before an item's kind is known, which is why typed text cannot contain one.
  for (const std::string_view item : split(list, ',')) {
    if (const auto key = parse_key_item(item)) {
      const auto code = input::key_from_name(key->key);
      if (!code) return std::unexpected(Error::format("--keys : touche « {} » inconnue dans « {} »", key->key, item));
      // An end equal to the start passes. With a start of 5 and an end of 3, feed_timed_keys would
      // send the release on frame 4 and the press on frame 5, leaving the key down.
      if (key->last && *key->last < key->frame)
        return std::unexpected(Error::format("--keys : l'étape « {} » finit avant de commencer", item));
      // Without an end the key lasts for its first frame: an item for frame 5 is stored as 5 to 5.
      options.key_holds.push_back({key->frame, key->last.value_or(key->frame), *code});
      continue;
    }
    if (auto typed = parse_typed(item)) {
      options.typed.push_back(std::move(*typed));
      continue;
    }
    const auto step = parse_key_step(item);
    if (!step)
      return std::unexpected(Error::format("--keys : étape « {} » invalide (image:action ou début-fin:action)", item));
    if (step->last && *step->last < step->frame)
      return std::unexpected(Error::format("--keys : l'étape « {} » finit avant de commencer", item));
    // A range is stored twice, as a press on its first frame and as a hold over all of it: 3 to 7
    // gives a press on 3 and a hold from 3 through 7. Without an end there is only the press.
    options.presses.push_back({step->frame, step->action});
    if (step->last) options.holds.push_back({step->frame, *step->last, step->action});
  }
  return {};
}

core::Result<void> add_taps(std::string_view list, RunOptions& options) {
  // Taps are parted by ';' because the comma already stands between x and y, as in
  // "12:100,50;40:8,8".
  for (const std::string_view item : split(list, ';')) {
    const auto fail = [item] { return std::unexpected(Error::format("toucher {} : image:x,y attendu", item)); };
    const auto frame_rest = split_once(item, ':');
    if (!frame_rest) return fail();
    const auto frame = parse_u32(trim(frame_rest->first));
    const auto xy = split_once(frame_rest->second, ',');
    if (!frame || !xy) return fail();
    const auto x = parse_f32(trim(xy->first));
    const auto y = parse_f32(trim(xy->second));
    // The finite test keeps infinity and NaN out of the window positions that tap_point computes
    // from these numbers.
    if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y)) return fail();
    options.taps.push_back({*frame, *x, *y});
  }
  return {};
}

core::Result<std::vector<std::uint32_t>> parse_frames_list(std::string_view list) {
  std::vector<std::uint32_t> out;
  for (const std::string_view piece : split(list, ',')) {
    const auto n = parse_u32(piece);
    if (!n) return std::unexpected(Error::format("--confirm-at : image « {} » invalide", piece));
    // Order and duplicates are kept. They make no difference to feed_timed_inputs, which asks only
    // whether a frame is in the list.
    out.push_back(*n);
  }
  return out;
}

}  // namespace

core::Result<CommandLine> parse_command_line(std::span<const std::string> args, RunOptions defaults,
                                             const std::function<void(std::uint8_t)>& set_slot,
                                             const std::filesystem::path& start_dir) {
  // A path the player typed is taken from the folder the program was started
  // from, although the program has changed to the game folder since.
  const auto given_path = [&](std::string_view v) {
    const std::filesystem::path p(v);
    return start_dir.empty() || p.is_absolute() ? p : start_dir / p;
  };
  CommandLine cl;
  cl.start_dir = start_dir;
  cl.options = std::move(defaults);
  RunOptions& o = cl.options;
  // Kept apart from `o.launcher`, which "--scene" and "--screenshot" clear, so that the launcher
  // can be forced from either side of them.
  bool launcher_forced = false;

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The value of an option: the next argument, whatever it looks like.
    const auto value = [&]() -> core::Result<std::string_view> {
      if (i + 1 >= args.size()) return std::unexpected(Error::format("{} attend une valeur", arg));
      // `i` is captured by reference, so taking the value also moves the loop past it. In
      // "--assets --launcher" the second word becomes the folder and is not read as an option.
      return std::string_view(args[++i]);
    };
    // A value read by an option whose missing value already reads as an error of its own.
    const auto value_or_empty = [&]() -> std::string_view {
      return i + 1 < args.size() ? std::string_view(args[++i]) : std::string_view();
    };

    if (arg == "--help" || arg == "-h") {
      // Returns at once: arguments after the help flag are not read, even wrong ones, while an
      // error before it has already ended the parse.
      cl.help = true;
      return cl;
    } else if (arg == "audit") {
      cl.audit = true;
    } else if (arg == "-o" || arg == "--out") {
      LUMO_TRY_ASSIGN(const auto v, value());
      cl.audit_out = given_path(v);
    } else if (arg == "--wiki") {
      LUMO_TRY_ASSIGN(const auto v, value());
      cl.wiki = given_path(v);
    } else if (arg == "convert-movies") {
      cl.convert_movies = true;
    } else if (arg == "import-sav") {
      LUMO_TRY_ASSIGN(const auto v, value());
      // Not passed through `given_path`: the import joins it to `start_dir` itself when it opens
      // the file.
      cl.import_sav = v;
    } else if (arg == "--force") {
      cl.force = true;
    } else if (arg == "--assets") {
      LUMO_TRY_ASSIGN(const auto v, value());
      o.assets = given_path(v);
    } else if (arg == "--launcher") {
      launcher_forced = true;
    } else if (arg == "--welcome") {
      o.welcome = true;
      launcher_forced = true;
    } else if (arg == "--scene") {
      const auto name = value_or_empty();
      const auto scene = parse_scene(name);
      if (!scene) return std::unexpected(Error::format("scène inconnue {}", name));
      o.launcher = false;
      o.scene = *scene;
    } else if (arg == "--slot") {
      LUMO_TRY_ASSIGN(const auto v, value());
      // A journal number out of the nine would quietly open, or overwrite, another journal.
      const auto n = parse_u8(v);
      // The range must be checked before the callback, since the slot setter described in
      // EntryServices turns 0 into 1 and anything above 9 into 9 without an error.
      if (!n || *n < 1 || *n > 9)
        return std::unexpected(Error::format("--slot attend un numéro de journal de 1 à 9, pas « {} »", v));
      set_slot(*n);
    } else if (arg == "--size") {
      if (i + 1 >= args.size()) return std::unexpected(Error("--size attend LxH"));
      LUMO_TRY_ASSIGN(const auto size, parse_size(args[++i]));
      o.width = size.first;
      o.height = size.second;
      o.size_given = true;
      // The defaults may ask for fullscreen, so an explicit window size has to switch it off.
      o.fullscreen = false;
    } else if (arg == "--move") {
      if (i + 1 >= args.size()) return std::unexpected(Error("--move attend x,y"));
      LUMO_TRY_ASSIGN(o.move_dir, parse_move(args[++i]));
    } else if (arg == "--frames") {
      LUMO_TRY_ASSIGN(const auto v, value());
      const auto n = parse_u32(v);
      if (!n) return std::unexpected(Error::format("--frames attend un nombre d'images, pas « {} »", v));
      o.frames = *n;
    } else if (arg == "--keys") {
      LUMO_TRY_ASSIGN(const auto v, value());
      LUMO_TRY(add_keys(v, o));
    } else if (arg == "--taps") {
      // A missing value becomes an empty list, which splits into one empty item; that item has no
      // ':' and fails with the message showing the expected form.
      LUMO_TRY(add_taps(value_or_empty(), o));
    } else if (arg == "--confirm-at") {
      LUMO_TRY_ASSIGN(const auto v, value());
      // Assigned, not appended: a second "--confirm-at" replaces the first list.
      LUMO_TRY_ASSIGN(o.confirm_at, parse_frames_list(v));
    } else if (arg == "--screenshot") {
      LUMO_TRY_ASSIGN(const auto v, value());
      o.screenshot = given_path(v);
      // The run goes straight to the game unless the launcher is forced. The frame to capture
      // comes from `o.frames`, which "--frames" may set before or after this option.
      o.launcher = false;
    } else {
      return std::unexpected(Error::format("argument inconnu {}", arg));
    }
  }
  // Applied after the loop, so "--launcher --scene title" and "--scene title --launcher" both open
  // the launcher and both keep the chosen scene.
  o.launcher = o.launcher || launcher_forced;
  return cl;
}

std::string usage() {
  // The raw string is printed as it stands, line breaks and indentation included. The limits,
  // scene names and default frame in it are plain text, so a change to the parser or its constants
  // must be copied here by hand.
  return R"(lumo-runtime : le jeu Lumora sur son propre moteur

Usage : lumo-runtime [OPTIONS]
        lumo-runtime audit [-o FICHIER] [--wiki DOSSIER] [--assets DOSSIER]
        lumo-runtime convert-movies [--assets DOSSIER]
        lumo-runtime import-sav FICHIER [--slot N] [--force] [--assets DOSSIER]

Sous-commandes (sans fenêtre) :
  audit                  écrit l'inventaire des fonctions du moteur et des déclencheurs
  -o, --out FICHIER      fichier de l'audit (build/audit.md)
  --wiki DOSSIER         dossier wiki donné à l'audit
  convert-movies         convertit les vidéos du jeu
  import-sav FICHIER     importe une sauvegarde DS dans le journal choisi par --slot
  --force                remplace le journal qu'import-sav trouve déjà là

Options :
  --assets DOSSIER       dossier des fichiers extraits du jeu
  --launcher             ouvre le lanceur même avec --scene
  --welcome              ouvre le lanceur sur sa page d'accueil
  --scene NOM            lance le jeu sans le lanceur, sur la scène NOM : logos, title,
                         menu, movie, field, charamake, continue, newgame ou battle
  --slot N               journal de sauvegarde (1 à 9)
  --size LxH             taille de la fenêtre (au moins 320x240), hors plein écran
  --move x,y             direction de marche fixe

Entrées de test, par numéro d'image :
  --keys LISTE           appuis « image:action » ou « début-fin:action », séparés par des
                         virgules ; actions : up, down, left, right, confirm, cancel, start,
                         run, l, r, menu, map ; dans le jeu, une touche du clavier par son nom
                         du fichier des touches, « image:key:Enter » (relâchée à l'image
                         suivante) ou « début-fin:key:ArrowDown », et du texte tapé
                         « image:text:kael » (sans virgule)
  --taps LISTE           touchers de l'écran du bas « image:x,y », séparés par « ; »
  --confirm-at LISTE     images où Confirmer est appuyé, séparées par des virgules
  --screenshot FICHIER   lance le jeu et enregistre une capture PNG à l'image --frames
  --frames N             image de la capture (30)

  -h, --help             affiche cette aide
)";
}

}  // namespace lumo::app
