/*
 * Lists, labels and switches a folder of replacement files whose on or off state is held only by
 * its name on disk. Nothing is cached: the listing, the state query and the toggle each look at
 * the disk again. When both folders exist, "mods" wins in all three, so it is the one listed,
 * counted as enabled and renamed. The two text helpers touch no file and work on a path or size
 * alone.
 */
#include "runtime/app/mods.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <fmt/format.h>

#include "config/tr.hpp"
#include "core/system_error.hpp"
#include "core/try.hpp"

namespace lumo::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view ON = "mods";
constexpr std::string_view OFF = "mods.off";

// The error-code overload makes a missing path or a failed query false instead of an exception.
bool is_folder(std::string_view path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// A rename that fails rather than replace what is at `to` (even an empty
// folder, which a plain POSIX rename would silently take the place of).
core::Result<void> rename_no_replace(std::string_view from, std::string_view to) {
  const std::string f(from);
  const std::string t(to);
  int rc = renameat2(AT_FDCWD, f.c_str(), AT_FDCWD, t.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without the flag: test first, then rename.
    std::error_code ec;
    // The status of the link itself is read, so even a dangling link at `t` counts as occupied. A
    // failed query is not `not_found` either, and also refuses the rename.
    if (fs::symlink_status(t, ec).type() != fs::file_type::not_found) {
      // `rc` is still nonzero here, so this sets the reason that the shared error return below
      // reports.
      errno = EEXIST;
    } else {
      rc = std::rename(f.c_str(), t.c_str());
    }
  }
  if (rc != 0) return std::unexpected(core::Error::format("{} -> {} : {}", f, t, core::system_text(errno)));
  return {};
}

}  // namespace

std::vector<ModFile> mod_files() {
  // With neither folder present the root is "mods.off", the iterator fails to open and the list
  // stays empty.
  const fs::path root(is_folder(ON) ? ON : OFF);
  std::vector<ModFile> files;
  std::error_code ec;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    std::error_code entry_ec;
    // Depth 0 means directly below the root: "mods/lang" is pruned, while "mods/data/lang" is
    // walked like any other folder.
    if (it.depth() == 0 && entry.path().filename() == "lang" && entry.is_directory(entry_ec)) {
      it.disable_recursion_pending();
      continue;
    }
    if (!entry.is_regular_file(entry_ec)) continue;
    const auto size = entry.file_size(entry_ec);
    if (entry_ec) continue;
    files.push_back({entry.path().lexically_relative(root).generic_string(), size});
  }
  std::ranges::sort(files, {}, &ModFile::path);
  return files;
}

bool mods_enabled() { return !(is_folder(OFF) && !is_folder(ON)); }

core::Result<bool> toggle_mods() {
  if (is_folder(ON)) {
    LUMO_TRY(rename_no_replace(ON, OFF));
    return false;
  }
  // With neither folder present nothing is renamed, and true agrees with what mods_enabled gives
  // in that state.
  if (is_folder(OFF)) LUMO_TRY(rename_no_replace(OFF, ON));
  return true;
}

std::string_view file_kind(std::string_view path) {
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The closing dot ties the code to the end of a name part: "intro_fr.dat" matches,
  // "intro_fra.dat" does not.
  constexpr std::array<std::string_view, 5> codes{"_de.", "_en.", "_es.", "_fr.", "_it."};
  const bool text = std::ranges::any_of(codes, [name](std::string_view c) { return name.find(c) != name.npos; }) ||
                    name.ends_with(".nat") || path.find("/bin/menu/") != path.npos || path.find("/msg/") != path.npos;
  return text ? "texte" : "fichier";
}

std::string format_size(std::uint64_t bytes) {
  if (bytes < 1024) return config::format_named(config::tr("{size} o"), {{"size", bytes}});
  const double kib = static_cast<double>(bytes) / 1024.0;
  // Rounded the way it is shown, to the nearest whole number.
  if (std::nearbyint(kib) < 1024.0)
    return config::format_named(config::tr("{size} Kio"), {{"size", fmt::format("{:.0f}", kib)}});
  // 1048064 bytes are 1023.5 Kio, which rounds to 1024, so they arrive here and show as 1.0 Mio.
  const double mib = static_cast<double>(bytes) / (1024.0 * 1024.0);
  return config::format_named(config::tr("{size} Mio"), {{"size", fmt::format("{:.1f}", mib)}});
}

}  // namespace lumo::app
