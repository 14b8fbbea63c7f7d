// The asset store: the one door through which the game reads the files that
// the extraction left behind, by game path ("data/map/mapname.gp2/a_<LG>.bin").
//
// Sources, in order of precedence:
//   1. the active translation pack: files/<path>, then the document text/<path>.json
//      applied to the untranslated table (once per path, failures remembered);
//   2. archives mounted in memory (`mount`);
//   3. the mods folder, mods/<path>;
//   4. the extracted files: the folder <root>/data... (folder mode) or the
//      memory-mapped file <root>.pak (pack mode).
//
// Game paths are relative, "/"-separated and stay inside the assets: a path that
// is absolute or holds an empty, "." or ".." component (or a backslash, a colon,
// a control character) is refused by every operation. One exception: a single
// leading "../" names a file beside the assets root ("../manifest.json"), read
// from the root's parent and never from the translation pack, the mods folder
// or the pack; listings do not take it. "<LG>" stands for the code of the
// current game language.
//
// Every file is read within a bound: a game file within GAME_FILE_LIMIT, a
// translation document within TEXT_DOCUMENT_LIMIT. A file of the mods folder
// or of the translation pack that cannot be read (too large, unreadable) is
// said once on the error output and the game's own file serves instead; a
// loader that finds a mod's file damaged says so once too (`report_damaged`).
//
// Copies of an Assets share everything (the mounted files, the document cache,
// the mapping); it may be used from several threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/error.hpp"
#include "formats/cfgbin.hpp"

namespace lumo {

using Bytes = std::vector<std::uint8_t>;

// The largest game file: what the largest cartridge the handheld reads holds
// (4 Gbit). Every game file is read within it, whatever gives it.
inline constexpr std::uint64_t GAME_FILE_LIMIT = std::uint64_t{512} << 20;
// The largest translation document: its text is a few times the table it
// translates, and game text tables are far smaller than this.
inline constexpr std::uint64_t TEXT_DOCUMENT_LIMIT = std::uint64_t{64} << 20;

// The assets root used by the command line: build/extracted/assets under the
// source tree's root (three levels above the program) or under the working
// folder, whichever holds extracted files; else the relative path.
std::filesystem::path default_assets_dir();
// The same rule for a given program path.
std::filesystem::path default_assets_dir_of(const std::filesystem::path& program);

// What an archive file expands to when mounted under `name`: its members (and
// theirs, up to four levels of archives), each under name/member path; the
// bytes themselves under `name` when they are no archive.
std::map<std::string, Bytes, std::less<>> expand_archive(const std::string& name, std::span<const std::uint8_t> bytes);

class Assets {
 public:
  // Opens the store on `root`, with the mods folder three levels above it
  // (mods in the working folder for the default root).
  static core::Result<Assets> create(const std::filesystem::path& root);
  // Folder mode when root/data is a folder; else pack mode on root.pak;
  // else "assets introuvables dans {root} : ...".
  static core::Result<Assets> open_root(const std::filesystem::path& root, const std::filesystem::path& mods);

  // The file with translation: see the order above.
  core::Result<Bytes> read(std::string_view path) const;
  // The same read without the translation pack; "<LG>" is replaced only for
  // the extracted folder's file.
  core::Result<Bytes> read_untranslated(std::string_view path) const;
  // The real file that a folder-mode read of `path` opens: mods/path when it
  // is a file, else root/path; for "../name", name in the root's parent.
  core::Result<std::filesystem::path> localized_path(std::string_view path) const;

  // Every entry of the cfgbin table at `path` of the form (integer, text),
  // keyed by the integer; the last one of a key wins.
  core::Result<std::unordered_map<std::uint32_t, std::string>> texts(std::string_view path) const;

  // Whether a game file can be read at `path`.
  bool exists(std::string_view path) const;
  // Whether a game folder exists at `path` ("" is the root).
  bool is_dir(std::string_view path) const;
  // The bare names of the folders in `path`, sorted.
  std::vector<std::string> dirs_in(std::string_view path) const;
  // The files of `path` as game paths (path/name), sorted, each once.
  std::vector<std::string> files_in(std::string_view path) const;
  // Every game file of the store as a game path, sorted by byte order: the
  // pack's index in pack mode, else every file below the root (folders that
  // cannot be read and links to folders are skipped). Mounted files and the
  // mods folder are not listed.
  std::vector<std::string> all_files() const;

  // Expands the archive at `path` into the mounted files, under `path` with
  // "<LG>" replaced; false when it is a folder, cannot be read or is no archive.
  bool mount(std::string_view path) const;

  // The cfgbin table read at `path`; none when it cannot be read or parsed,
  // which is said once when a mod gives the file (`report_damaged`).
  std::optional<formats::CfgBin> table(std::string_view path) const;
  // The player's file that `read` takes for `path` ("<LG>" replaced): the
  // translation pack's copy or the mods folder's; none for the game's own.
  std::optional<std::filesystem::path> mod_file(std::string_view path) const;
  // Says on the error output, once per file for the whole run, that the
  // player's file giving `path` is damaged ("mod {file} : {why}"); nothing
  // when the game's own file gives it.
  void report_damaged(std::string_view path, std::string_view why) const;

  const std::filesystem::path& root() const;
  const std::filesystem::path& mods() const;
  // Whether the store reads the packed file.
  bool packed() const;
  // A number that names this store among those opened by the process (copies
  // share it); caches of data read from a store key on it.
  std::uint64_t serial() const;

 private:
  struct State;
  explicit Assets(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::optional<Bytes> translated(const std::string& path) const;
  // The extracted game's own file: the pack's blob, or the file under the root.
  core::Result<Bytes> read_game_file(std::string_view path) const;
  core::Result<std::filesystem::path> own_path(std::string_view path) const;

  std::shared_ptr<State> state_;
};

}  // namespace lumo
