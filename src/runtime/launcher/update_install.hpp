// Installing a release package beside the running program. The package is
// checked against its published SHA-256 before it is opened; its member list
// is then read whole and judged before anything is written (a member that
// would leave the folder, replace a folder or touch the player's own data
// refuses the package); then every file is written whole under its ".new"
// name and synced (nothing of the running version changes yet), and only then
// are the files swapped in, each old one kept under its ".old" name. A
// failure in either phase puts every file back as it was. The ".old" copies go
// at the next start (`clean_update_leftovers`), or back in place when the new
// program cannot be started (`undo_install`).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace lumo::launcher {

// One member of a package, as an archive reader lists it.
struct PackageEntry {
  enum class Kind : std::uint8_t { File, Directory, Other };  // Other: links, devices, …
  std::string path;
  Kind kind = Kind::File;
  std::uint32_t mode = 0644;
  std::uint64_t size = 0;  // as the archive states it; the data may not match
};

// An archive read member by member.
class PackageReader {
 public:
  virtual ~PackageReader() = default;
  // The next member, or none at the end.
  virtual core::Result<std::optional<PackageEntry>> next() = 0;
  // Bytes of the current member's data; 0 at its end.
  virtual core::Result<std::size_t> read(std::span<std::uint8_t> out) = 0;
  // Back before the first member, for a second reading.
  virtual core::Result<void> rewind() = 0;
};

// Bounds on what a package may hold.
struct PackageLimits {
  std::uint64_t entry_bytes = std::uint64_t{512} << 20;
  std::uint64_t total_bytes = std::uint64_t{1} << 30;
  std::size_t entries = 10000;
};

// The file stem of the game program, at any depth of a package.
inline constexpr std::string_view PROGRAM_NAME = "lumo-runtime";

// The folders of the game folder that hold what the player made or gave (the
// journals and settings, the extracted game, the mods, the tag-mode cards): a
// package never writes there, whatever the case of the name.
inline constexpr std::array<std::string_view, 5> PLAYER_FOLDERS{"saves", "build", "mods", "mods.off", "rencontre"};

// The member's path as plain names joined by "/", or why it is refused: an
// empty path, a root, a drive, "." or "..", a backslash.
core::Result<std::string> clean_entry_path(std::string_view name);

// The path with `suffix` appended to its whole file name ("a.txt" + ".new" is "a.txt.new").
std::filesystem::path with_suffix(const std::filesystem::path& path, std::string_view suffix);

struct InstallOptions {
  PackageLimits limits;
  // The rename of the swap; tests replace it to fail part-way.
  std::function<std::error_code(const std::filesystem::path&, const std::filesystem::path&)> rename;
};

// One file an install put in place: its ".old" name holds the file it
// replaced, unless there was none.
struct InstalledFile {
  std::filesystem::path target;
  bool had_old = false;
};
struct Installed {
  std::vector<InstalledFile> files;  // in the package's order
  std::size_t count() const { return files.size(); }
};

// Installs every file of the package into `game_dir`. Refused as a whole,
// before anything is written: an unsafe or repeated path, a member that is no
// file or folder, a member over the limits, a member whose place is a folder
// or a link or lies under one of the PLAYER_FOLDERS, no program in the package.
core::Result<Installed> install_package(PackageReader& package, const std::filesystem::path& game_dir,
                                        const InstallOptions& options = {});

// Puts back what an install replaced: each file's ".old" copy in its place,
// the files it added removed. Every file is tried; the first failure is given.
core::Result<void> undo_install(const Installed& installed);

// Whether the file's SHA-256 is `expected_hex` (64 hexadecimal digits, either case).
core::Result<void> verify_sha256(const std::filesystem::path& file, std::string_view expected_hex);

// The folder to update for a program path: its parent, refused for a build of
// the source tree (a component "target").
core::Result<std::filesystem::path> game_folder_of(const std::filesystem::path& program);

// The program a restart after an install starts: the running one moved to its
// ".old" name, so its replacement bears the name without that suffix.
std::filesystem::path restart_target(const std::filesystem::path& running);

// The arguments of a /proc/self/cmdline text (NUL-separated), program name included.
std::vector<std::string> command_line_arguments(std::string_view cmdline);

// Starts `program` with `args` (the first is its name) and ends this process;
// returns only when the start failed, with the reason.
core::Error restart_program(const std::filesystem::path& program, const std::vector<std::string>& args);

// Removes the ".new" and ".old" files of the folder and of its config folder.
// Called once at start, before any install can run.
void clean_update_leftovers(const std::filesystem::path& game_dir);

}  // namespace lumo::launcher
