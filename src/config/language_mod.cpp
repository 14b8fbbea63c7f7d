/*
 * Finds translation packs on disk, reads their manifests and tables, and holds the active one in a
 * shared slot. Scanning and choosing both go through read_language_mod; only choosing also loads
 * the launcher table. A record is complete before it enters the slot and constant afterwards, so
 * readers use it without a lock once they hold their pointer. The slot's mutex covers the pointer
 * alone.
 */
#include "config/language_mod.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <system_error>

#include <fmt/format.h>

#include "config/saved_file.hpp"
#include "core/file.hpp"
#include "core/safe_path.hpp"
#include "core/utf8.hpp"

namespace lumo::config {
namespace {

namespace json = core::json;

// Guards the pointer in slot, not the record behind it, which nobody changes once it is published.
std::shared_mutex slot_mutex;
std::shared_ptr<const LanguageMod> slot;

// Packs are scanned again whenever a list of languages is shown (each frame
// of an open list): a pack's refused font is said once a run, not each time.
void say_once(const std::string& line) {
  static std::mutex mutex;
  static std::set<std::string> said;
  const std::scoped_lock lock(mutex);
  if (said.insert(line).second) std::fputs(line.c_str(), stderr);
}

// The text of a pack's file, within the bound of the player's files; none
// when it is missing; the reason when it cannot be read.
std::optional<core::Result<std::string>> read_text(const std::filesystem::path& path) {
  std::error_code ec;
  // The link itself is tested, not its target: a link to a vanished file goes on to the read and
  // yields its error instead of counting as missing.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return std::nullopt;
  auto bytes = core::read_file(path, PLAYER_FILE_LIMIT);
  if (!bytes) return core::Result<std::string>(std::unexpected(std::move(bytes).error()));
  return core::Result<std::string>(std::string(bytes->begin(), bytes->end()));
}

}  // namespace

core::Result<void> read_json(const json::Value& v, Manifest& out) {
  return json::Record(v, "Manifest")
      .required("name", out.name)
      .field("base", out.base)
      .field("font", out.font)
      .finish();
}

std::optional<LanguageMod> read_language_mod(const std::filesystem::path& folder) {
  const std::string id = folder.filename().string();
  if (id.empty() || !core::utf8_valid(id)) return std::nullopt;
  // A stored "fr" always reads back as the built-in language, so a pack in a folder of that name
  // could not be chosen from a file.
  for (const Lang lang : ALL_LANGS)
    if (id == lang_code(lang)) return std::nullopt;  // the built-in languages' names
  const auto text = read_text(folder / "language.json");
  if (!text || !*text) return std::nullopt;
  Manifest manifest;
  if (!json::read_text(**text, manifest)) return std::nullopt;
  LanguageMod mod;
  mod.id = id;
  mod.name = std::move(manifest.name);
  mod.dir = folder;
  mod.base = manifest.base;
  // A refused font path costs the pack its font only; the pack itself is still returned.
  if (manifest.font) {
    auto rel = core::safe_relative_path(*manifest.font);
    if (!rel) {
      say_once(fmt::format("langue : police du paquet {} : {}\n", id, rel.error().to_string()));
    } else {
      std::error_code ec;
      // Set before the file is looked for, so that a missing font still leaves its path for the
      // loader to report, while font stays empty.
      mod.manifest_font = folder / *rel;
      if (std::filesystem::is_regular_file(*mod.manifest_font, ec)) mod.font = mod.manifest_font;
    }
  }
  return mod;
}

std::vector<LanguageMod> scan_language_mods() {
  std::vector<LanguageMod> out;
  std::error_code ec;
  std::filesystem::directory_iterator it(LANG_MODS_DIR, ec);
  if (ec) return out;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    // A separate error code keeps an entry whose type cannot be read from ending the scan: it is
    // skipped and the loop goes on.
    std::error_code type_ec;
    if (!it->is_directory(type_ec) || type_ec) continue;
    if (auto mod = read_language_mod(it->path())) out.push_back(std::move(*mod));
  }
  // Directory order is unspecified; sorting gives the language menu a steady cycle from one scan
  // to the next.
  std::sort(out.begin(), out.end(), [](const LanguageMod& a, const LanguageMod& b) { return a.id < b.id; });
  return out;
}

LanguageMod load_launcher_table(LanguageMod mod) {
  const auto path = mod.dir / "launcher.json";
  // Cleared first, so that each early return below leaves an empty table. A missing file is
  // silent, since the table is optional; one that cannot be read or parsed prints a line.
  mod.launcher.clear();
  const auto text = read_text(path);
  if (!text) return mod;
  if (!*text) {
    // Too large or unreadable: its error names it.
    std::fprintf(stderr, "%s\n", text->error().to_string().c_str());
    return mod;
  }
  TextTable table;
  if (auto r = json::read_text(**text, table); !r) {
    std::fprintf(stderr, "%s : %s\n", path.string().c_str(), r.error().to_string().c_str());
    return mod;
  }
  // Asks for no more buckets than the entries need, as the table is kept for as long as the pack
  // is active.
  table.rehash(0);
  mod.launcher = std::move(table);
  return mod;
}

// Runs with the language's resolve_mutex held when called from apply_locked, so it must not ask
// for the current language: that mutex is not recursive. A name that is refused or is no pack
// still empties the slot.
std::optional<std::uint8_t> set_language_mod(std::optional<std::string_view> name) {
  std::shared_ptr<const LanguageMod> record;
  if (name) {
    auto folder = core::safe_path_component(*name);
    if (!folder) {
      std::fprintf(stderr, "langue : paquet de langue refusé : %s\n", folder.error().to_string().c_str());
    } else if (auto mod = read_language_mod(std::filesystem::path(LANG_MODS_DIR) / *folder)) {
      record = std::make_shared<const LanguageMod>(load_launcher_table(std::move(*mod)));
    }
  }
  // Read before the record is moved into the slot, which leaves the local pointer null.
  const std::uint8_t base = record != nullptr ? lang_index(record->base) : 0;
  const bool active = record != nullptr;
  std::shared_ptr<const LanguageMod> previous;
  {
    // All disk work is done by now, so readers wait only for the exchange of two pointers.
    const std::unique_lock lock(slot_mutex);
    previous = std::exchange(slot, std::move(record));
  }
  // The previous pack goes here, out of the lock, unless a reader still holds it.
  previous.reset();
  if (!active) return std::nullopt;
  return base;
}

std::shared_ptr<const LanguageMod> active_language_mod() {
  // Must come before the slot is locked: resolving may call set_language_mod, which takes the same
  // mutex exclusively.
  current_language();
  return active_language_mod_now();
}

// The copy made under the lock shares ownership, so the caller's record outlives a later change of
// pack.
std::shared_ptr<const LanguageMod> active_language_mod_now() {
  const std::shared_lock lock(slot_mutex);
  return slot;
}

}  // namespace lumo::config
