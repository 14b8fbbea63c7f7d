#include "runtime/assets.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "config/language_mod.hpp"
#include "core/file.hpp"
#include "core/mmap.hpp"
#include "core/safe_path.hpp"
#include "core/try.hpp"
#include "core/utf8.hpp"
#include "formats/cfgbin.hpp"
#include "formats/compression/compression.hpp"
#include "formats/gpc.hpp"
#include "formats/pak.hpp"
#include "formats/text.hpp"
#include "runtime/translation.hpp"
#include "text/document.hpp"

namespace lumo {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDefaultRoot = "build/extracted/assets";
// Archives inside archives are opened down to this depth; deeper ones stay files.
constexpr int kMountDepth = 3;

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

bool is_folder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// The parent of a path, or nothing for the empty path and a root ("/").
std::optional<fs::path> parent_of(const fs::path& p) {
  if (p.empty() || p == p.root_path()) return std::nullopt;
  return p.parent_path();
}

// The path without trailing separators: "build/extracted/assets/" names the
// folder "assets", whose pack is build/extracted/assets.pak and whose
// ancestors are those of build/extracted/assets.
fs::path without_trailing_separators(fs::path p) {
  while (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
  return p;
}

std::optional<fs::path> third_ancestor(const fs::path& p) {
  auto a = parent_of(p);
  if (a) a = parent_of(*a);
  if (a) a = parent_of(*a);
  return a;
}

// The one leading "../" of a path that names a file beside the assets root.
constexpr std::string_view kBeside = "../";

// Where a game path leads.
enum class Place { Inside, Beside };

// A path the store may look up: relative and inside the assets, or "../"
// followed by such a path, a file beside the root (the movies and the manifest
// lie there). Anything else that would leave is refused: a second "..", a ".."
// further on, an absolute path, a drive.
core::Result<Place> check_game_path(std::string_view path) {
  const bool beside = path.starts_with(kBeside);
  if (core::safe_relative_path(beside ? path.substr(kBeside.size()) : path)) {
    return beside ? Place::Beside : Place::Inside;
  }
  // The message shows the whole path.
  return std::unexpected(core::safe_relative_path(path).error().context("assets"));
}

// Listings name folders inside the assets only, "" being the root.
bool listable(std::string_view path) { return path.empty() || core::safe_relative_path(path).has_value(); }

// A pack name with "." or empty components, which stay inside the assets, in
// the form a game path reads ("a/./b" is "a/b", as in the extracted folder);
// nothing for a name that would leave.
std::optional<std::string> tidy_pack_name(std::string_view name) {
  if (name.starts_with('/')) return std::nullopt;
  std::string out;
  for (std::size_t start = 0; start <= name.size();) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out += part;
    }
    start = end + 1;
  }
  if (!core::safe_relative_path(out)) return std::nullopt;
  return out;
}

using Mounted = std::map<std::string, Bytes, std::less<>>;

void expand(const std::string& name, std::span<const std::uint8_t> bytes, int depth, Mounted& out) {
  std::optional<Bytes> unwrapped;
  std::span<const std::uint8_t> data = bytes;
  if (!formats::archive::container_of(bytes)) {
    if (auto u = formats::compression::unwrap(bytes)) {
      unwrapped = std::move(u->bytes);
      data = *unwrapped;
    }
  }
  if (depth <= kMountDepth) {
    if (const auto kind = formats::archive::container_of(data)) {
      if (auto members = formats::archive::files(*kind, data)) {
        for (const auto& member : *members) {
          // A member name that would leave the archive's folder is not mounted.
          if (!core::safe_relative_path(member.path)) continue;
          expand(name + "/" + member.path, member.data, depth + 1, out);
        }
        return;
      }
    }
  }
  out.insert_or_assign(name, unwrapped ? std::move(*unwrapped) : Bytes(data.begin(), data.end()));
}

struct Children {
  std::vector<std::string> dirs;
  std::vector<std::string> files;
};

// The key prefix of the children of folder `path`: path + "/". In the pack the
// root "" has every key as a child; the mounted files, whose keys always name
// the archive they come from, have no children under "", so the listings of
// the root come from the pack or the folder.
std::string mounted_prefix(std::string_view path) { return std::string(path) + "/"; }
std::string pack_prefix(std::string_view path) { return path.empty() ? std::string() : std::string(path) + "/"; }

// The children under `prefix` in a sorted set of game paths: the rest of each
// key up to its first "/" names a folder, a rest without "/" a file.
template <typename Map>
Children children_of(const Map& keys, const std::string& prefix) {
  Children out;
  for (auto it = keys.lower_bound(prefix); it != keys.end(); ++it) {
    const std::string_view key = it->first;
    if (!key.starts_with(prefix)) break;
    const std::string_view rest = key.substr(prefix.size());
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) {
      if (out.files.empty() || out.files.back() != rest) out.files.emplace_back(rest);
    } else {
      const std::string_view dir = rest.substr(0, slash);
      if (out.dirs.empty() || out.dirs.back() != dir) out.dirs.emplace_back(dir);
    }
  }
  return out;
}

template <typename Map>
bool has_children(const Map& keys, const std::string& prefix) {
  const auto it = keys.lower_bound(prefix);
  return it != keys.end() && std::string_view(it->first).starts_with(prefix);
}

std::string name_of(const fs::directory_entry& entry) { return core::utf8_lossy(entry.path().filename().string()); }

// Says `line` on the error output unless it was said for `file` already in this run.
void say_once(const fs::path& file, const std::string& line) {
  static std::mutex mutex;
  static std::set<std::string> said;
  {
    const std::lock_guard lock(mutex);
    if (!said.insert(file.string()).second) return;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

// A file of the player's read within the game files' bound; one that cannot
// be read is said once, and none is given so that the game's own file serves.
std::optional<Bytes> read_players_file(const fs::path& file) {
  auto bytes = core::read_file(file, GAME_FILE_LIMIT);
  if (bytes) return std::move(*bytes);
  say_once(file, fmt::format("mod {} ; le fichier du jeu sert à sa place", bytes.error().to_string()));
  return std::nullopt;
}

std::string joined(std::string_view folder, std::string_view name) {
  return folder.empty() ? std::string(name) : fmt::format("{}/{}", folder, name);
}

// The entries of a real folder that pass `keep`; nothing when it cannot be read.
template <typename Keep>
std::vector<std::string> entries_of(const fs::path& folder, Keep keep) {
  std::vector<std::string> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return out;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    if (keep(*it)) out.push_back(name_of(*it));
  }
  return out;
}

}  // namespace

struct Assets::State {
  struct Pack {
    core::MappedFile map;
    formats::PakIndex index;
  };

  fs::path root;
  fs::path mods;
  std::uint64_t serial = 0;
  std::optional<Pack> pack;  // pack mode
  mutable std::shared_mutex mounted_lock;
  Mounted mounted;
  mutable std::shared_mutex documents_lock;
  std::map<std::string, std::optional<Bytes>, std::less<>> documents;  // pack id "/" path
};

fs::path default_assets_dir_of(const fs::path& program) {
  const fs::path first = program.empty() ? fs::path(".") : third_ancestor(program).value_or(fs::path("."));
  for (const fs::path& base : {first, fs::path(".")}) {
    fs::path candidate = base / kDefaultRoot;
    fs::path pack = candidate;
    pack.replace_extension("pak");
    if (is_folder(candidate) || is_file(pack)) return candidate;
  }
  return fs::path(kDefaultRoot);
}

fs::path default_assets_dir() {
  std::error_code ec;
  const auto program = fs::read_symlink("/proc/self/exe", ec);
  return default_assets_dir_of(ec ? fs::path() : program);
}

std::map<std::string, Bytes, std::less<>> expand_archive(const std::string& name, std::span<const std::uint8_t> bytes) {
  Mounted out;
  expand(name, bytes, 0, out);
  return out;
}

core::Result<Assets> Assets::create(const fs::path& root) {
  const auto ancestor = third_ancestor(without_trailing_separators(root));
  return open_root(root, ancestor ? *ancestor / "mods" : root / "../../../mods");
}

core::Result<Assets> Assets::open_root(const fs::path& root, const fs::path& mods) {
  static std::atomic<std::uint64_t> opened{0};
  auto state = std::make_shared<State>();
  state->serial = ++opened;
  state->root = root;
  state->mods = mods;
  if (is_folder(root / "data")) return Assets(std::move(state));
  fs::path pack = without_trailing_separators(root);
  pack.replace_extension("pak");
  if (!is_file(pack))
    return std::unexpected(
        core::Error::format("assets introuvables dans {} : importer d'abord la ROM depuis le lanceur", root.string()));
  LUMO_TRY_ASSIGN(auto map, core::MappedFile::open(pack));
  auto index = formats::read_pak_index(map.bytes());
  if (!index) return std::unexpected(core::Error(index.error()).context(pack.string()));
  formats::PakIndex tidied;
  for (auto& [name, entry] : *index) {
    if (core::safe_relative_path(name)) {
      tidied.insert_or_assign(name, entry);
    } else if (auto tidy = tidy_pack_name(name)) {
      tidied.insert_or_assign(std::move(*tidy), entry);
    } else {
      return std::unexpected(
          core::Error(fmt::format("paquet d'assets : {}", core::safe_relative_path(name).error().to_string()))
              .context(pack.string()));
    }
  }
  state->pack = State::Pack{std::move(map), std::move(tidied)};
  return Assets(std::move(state));
}

const fs::path& Assets::root() const { return state_->root; }
const fs::path& Assets::mods() const { return state_->mods; }
bool Assets::packed() const { return state_->pack.has_value(); }
std::uint64_t Assets::serial() const { return state_->serial; }

std::optional<Bytes> Assets::translated(const std::string& path) const {
  const auto mod = config::active_language_mod();
  if (mod == nullptr) return std::nullopt;
  const fs::path replacement = mod->dir / "files" / path;
  if (is_file(replacement)) return read_players_file(replacement);  // else the untranslated file
  const fs::path document = mod->dir / "text" / (path + ".json");
  if (!is_file(document)) return std::nullopt;
  const std::string key = mod->id + "/" + path;
  {
    const std::shared_lock lock(state_->documents_lock);
    if (const auto it = state_->documents.find(key); it != state_->documents.end()) return it->second;
  }
  // Applied without a lock held: two threads may both apply it, the later one is kept.
  std::optional<Bytes> outcome;
  auto applied = [&]() -> core::Result<Bytes> {
    LUMO_TRY_ASSIGN(const auto text, core::read_file(document, TEXT_DOCUMENT_LIMIT));
    const text::Loader load = [this](std::string_view source) { return read_untranslated(source); };
    LUMO_TRY_ASSIGN(auto table,
                    text::read_text_document(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()),
                                             path, load));
    return std::move(table.bytes);
  }();
  if (applied)
    outcome = std::move(*applied);
  else
    std::fprintf(stderr, "%s\n",
                 fmt::format("langue {} : {} : {}", mod->id, document.string(), applied.error().to_string()).c_str());
  const std::unique_lock lock(state_->documents_lock);
  state_->documents.insert_or_assign(key, outcome);
  return outcome;
}

core::Result<Bytes> Assets::read(std::string_view path) const {
  const std::string p = replace_lg(path, language_code());
  LUMO_TRY_ASSIGN(const Place place, check_game_path(p));
  // A file beside the root is never served by the translation pack.
  if (place == Place::Inside) {
    if (auto bytes = translated(p)) return std::move(*bytes);
  }
  return read_untranslated(p);
}

core::Result<Bytes> Assets::read_untranslated(std::string_view path) const {
  LUMO_TRY_ASSIGN(const Place place, check_game_path(path));
  {
    const std::shared_lock lock(state_->mounted_lock);
    if (const auto it = state_->mounted.find(path); it != state_->mounted.end()) return it->second;
  }
  // A file of the mods folder wins; one that cannot be read leaves the game's own.
  if (place == Place::Inside && !path.empty()) {
    const fs::path in_mods = state_->mods / path;
    if (is_file(in_mods)) {
      if (auto bytes = read_players_file(in_mods)) return std::move(*bytes);
    }
  }
  return read_game_file(path);
}

core::Result<Bytes> Assets::read_game_file(std::string_view path) const {
  LUMO_TRY_ASSIGN(const Place place, check_game_path(path));
  if (state_->pack && place == Place::Inside) {
    const auto& [map, index] = *state_->pack;
    const auto it = index.find(std::string(path));
    if (it == index.end() || !core::fits(it->second.offset, it->second.size, map.size()))
      return std::unexpected(core::Error::format("{} : absent du paquet", path));
    const auto blob =
        map.bytes().subspan(static_cast<std::size_t>(it->second.offset), static_cast<std::size_t>(it->second.size));
    return Bytes(blob.begin(), blob.end());
  }
  LUMO_TRY_ASSIGN(const fs::path file, own_path(path));
  auto bytes = core::read_file(file, GAME_FILE_LIMIT);
  if (!bytes) return std::unexpected(std::move(bytes).error().context(std::string(path)));
  return std::move(*bytes);
}

core::Result<fs::path> Assets::own_path(std::string_view path) const {
  const std::string p = replace_lg(path, language_code());
  LUMO_TRY_ASSIGN(const Place place, check_game_path(p));
  if (place == Place::Beside) {
    const auto parent = parent_of(without_trailing_separators(state_->root));
    if (!parent) return state_->root / p;
    return *parent / std::string_view(p).substr(kBeside.size());
  }
  return state_->root / p;
}

core::Result<fs::path> Assets::localized_path(std::string_view path) const {
  const std::string p = replace_lg(path, language_code());
  LUMO_TRY_ASSIGN(const Place place, check_game_path(p));
  if (place == Place::Inside && !p.empty()) {
    fs::path in_mods = state_->mods / p;
    if (is_file(in_mods)) return in_mods;
  }
  return own_path(p);
}

std::optional<formats::CfgBin> Assets::table(std::string_view path) const {
  const auto bytes = read(path);
  if (!bytes) return std::nullopt;
  auto table = formats::CfgBin::parse(*bytes);
  if (!table) {
    report_damaged(path, core::Error(table.error()).to_string());
    return std::nullopt;
  }
  return std::move(*table);
}

std::optional<fs::path> Assets::mod_file(std::string_view path) const {
  const std::string p = replace_lg(path, language_code());
  const auto place = check_game_path(p);
  if (!place || *place == Place::Beside || p.empty()) return std::nullopt;
  {
    const std::shared_lock lock(state_->mounted_lock);
    if (state_->mounted.contains(p)) return std::nullopt;
  }
  if (const auto mod = config::active_language_mod()) {
    if (fs::path f = mod->dir / "files" / p; is_file(f)) return f;
  }
  if (fs::path f = state_->mods / p; is_file(f)) return f;
  return std::nullopt;
}

void Assets::report_damaged(std::string_view path, std::string_view why) const {
  if (const auto file = mod_file(path)) say_once(*file, fmt::format("mod {} : {}", file->string(), why));
}

core::Result<std::unordered_map<std::uint32_t, std::string>> Assets::texts(std::string_view path) const {
  LUMO_TRY_ASSIGN(const Bytes bytes, read(path));
  auto table = formats::CfgBin::parse(bytes);
  if (!table) return std::unexpected(core::Error(table.error()).context(std::string(path)));
  std::unordered_map<std::uint32_t, std::string> out;
  for (const formats::Entry& entry : table->entries) {
    if (entry.values.size() != 2) continue;
    const auto* id = std::get_if<formats::cfgbin::Int>(&entry.values[0]);
    const auto* text = std::get_if<formats::cfgbin::Str>(&entry.values[1]);
    if (id == nullptr || text == nullptr || !text->bytes) continue;
    out.insert_or_assign(id->value, formats::text::decode(*text->bytes));
  }
  return out;
}

bool Assets::exists(std::string_view path) const {
  const std::string p = replace_lg(path, language_code());
  const auto place = check_game_path(p);
  if (!place) return false;
  {
    const std::shared_lock lock(state_->mounted_lock);
    if (state_->mounted.contains(p)) return true;
  }
  if (*place == Place::Beside) {
    const auto file = localized_path(p);
    return file && is_file(*file);
  }
  if (const auto mod = config::active_language_mod()) {
    if (is_file(mod->dir / "files" / p) || is_file(mod->dir / "text" / (p + ".json"))) return true;
  }
  if (!state_->pack) {
    const auto file = localized_path(p);
    return file && is_file(*file);
  }
  return state_->pack->index.contains(p) || is_file(state_->mods / p);
}

bool Assets::is_dir(std::string_view path) const {
  if (!listable(path)) return false;
  {
    const std::shared_lock lock(state_->mounted_lock);
    if (has_children(state_->mounted, mounted_prefix(path))) return true;
  }
  if (state_->pack) return has_children(state_->pack->index, pack_prefix(path));
  return is_folder(state_->root / path);
}

std::vector<std::string> Assets::dirs_in(std::string_view path) const {
  if (!listable(path)) return {};
  {
    const std::shared_lock lock(state_->mounted_lock);
    auto mounted = children_of(state_->mounted, mounted_prefix(path));
    if (!mounted.dirs.empty()) return std::move(mounted.dirs);
  }
  if (state_->pack) return children_of(state_->pack->index, pack_prefix(path)).dirs;
  auto out = entries_of(state_->root / path, [](const fs::directory_entry& e) {
    std::error_code ec;
    return e.is_directory(ec);
  });
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> Assets::files_in(std::string_view path) const {
  if (!listable(path)) return {};
  const auto regular = [](const fs::directory_entry& e) {
    std::error_code ec;
    return e.is_regular_file(ec);
  };
  std::vector<std::string> names = entries_of(state_->root / path, regular);
  for (auto& name : entries_of(state_->mods / path, regular)) names.push_back(std::move(name));
  if (state_->pack)
    for (auto& name : children_of(state_->pack->index, pack_prefix(path)).files) names.push_back(std::move(name));
  {
    const std::shared_lock lock(state_->mounted_lock);
    for (auto& name : children_of(state_->mounted, mounted_prefix(path)).files) names.push_back(std::move(name));
  }
  std::vector<std::string> out;
  out.reserve(names.size());
  for (const auto& name : names) out.push_back(joined(path, name));
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<std::string> Assets::all_files() const {
  std::vector<std::string> out;
  if (state_->pack) {
    out.reserve(state_->pack->index.size());
    for (const auto& [name, entry] : state_->pack->index) out.push_back(name);
    return out;  // the index is already in byte order
  }
  // Folders still to list, each with its game path.
  std::vector<std::pair<fs::path, std::string>> folders{{state_->root, std::string()}};
  while (!folders.empty()) {
    auto [folder, prefix] = std::move(folders.back());
    folders.pop_back();
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) continue;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
      if (ec) break;
      std::string path = prefix.empty() ? name_of(*it) : prefix + "/" + name_of(*it);
      std::error_code kind;
      if (it->is_symlink(kind)) {
        if (it->is_regular_file(kind)) out.push_back(std::move(path));
      } else if (it->is_directory(kind)) {
        folders.emplace_back(it->path(), std::move(path));
      } else if (it->is_regular_file(kind)) {
        out.push_back(std::move(path));
      }
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool Assets::mount(std::string_view path) const {
  // The members are mounted under the concrete path, where reads look for them.
  const std::string name = replace_lg(path, language_code());
  if (is_dir(name)) return false;
  auto bytes = read(name);
  if (!bytes) return false;
  Mounted files = expand_archive(name, *bytes);
  if (files.contains(name)) return false;
  const std::unique_lock lock(state_->mounted_lock);
  for (auto& [key, data] : files) state_->mounted.insert_or_assign(key, std::move(data));
  return true;
}

}  // namespace lumo
