#include "runtime/launcher/update_install.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include <fmt/format.h>
#include <openssl/evp.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file.hpp"
#include "core/system_error.hpp"
#include "core/try.hpp"

namespace lumo::launcher {

namespace fs = std::filesystem;

core::Result<std::string> clean_entry_path(std::string_view name) {
  const auto refuse = [&](std::string_view why) {
    return std::unexpected(core::Error(fmt::format("membre refusé « {} » : {}", name, why)));
  };
  if (name.empty()) return refuse("nom vide");
  if (name.find('\\') != std::string_view::npos) return refuse("barre oblique inverse");
  if (name.find('\0') != std::string_view::npos) return refuse("caractère nul");
  if (name.front() == '/') return refuse("chemin absolu");
  std::string out;
  std::size_t start = 0;
  while (start <= name.size()) {
    const auto end = std::min(name.find('/', start), name.size());
    const auto part = name.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;  // "a//b" and a trailing "/"
    if (part == "." || part == "..") return refuse("sort du dossier du jeu");
    if (part.find(':') != std::string_view::npos) return refuse("lecteur ou flux");
    if (!out.empty()) out += '/';
    out += part;
    if (end == name.size()) break;
  }
  if (out.empty()) return refuse("nom vide");
  return out;
}

fs::path with_suffix(const fs::path& path, std::string_view suffix) {
  auto out = path;
  out += suffix;
  return out;
}

namespace {

// One file of the package, staged under its ".new" name.
struct Staged {
  fs::path target;
  std::string path;  // the member's path, which a failure names
  bool had_old = false;
  bool swapped = false;
};

std::error_code plain_rename(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return ec;
}

void remove_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

// The game program: a file whose stem is the program's name, at any depth.
bool is_program(std::string_view path) {
  const std::string_view name = path.substr(path.rfind('/') + 1);
  const auto dot = name.rfind('.');
  return name.substr(0, dot == 0 ? name.size() : dot) == PROGRAM_NAME;
}

// Files that must stay runnable whatever mode the package gave them.
bool is_program_file(std::string_view path) {
  const std::string_view name = path.substr(path.rfind('/') + 1);
  return name == PROGRAM_NAME || name == fmt::format("{}.exe", PROGRAM_NAME);
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The player's folder that a clean member path would write into, if any.
std::optional<std::string_view> player_folder_of(std::string_view path) {
  const std::string_view first = path.substr(0, path.find('/'));
  for (const std::string_view folder : PLAYER_FOLDERS) {
    if (first.size() == folder.size() &&
        std::equal(first.begin(), first.end(), folder.begin(), [](char a, char b) { return lower(a) == b; }))
      return folder;
  }
  return std::nullopt;
}

core::Result<void> stage_file(PackageReader& package, const PackageEntry& entry, const fs::path& target,
                              std::string_view path, const PackageLimits& limits, std::uint64_t& total) {
  LUMO_TRY_ASSIGN(auto file, core::AtomicFile::create(with_suffix(target, ".new")));
  std::vector<std::uint8_t> chunk(std::size_t{1} << 16);
  std::uint64_t written = 0;
  for (;;) {
    LUMO_TRY_ASSIGN(const std::size_t n, package.read(chunk));
    if (n == 0) break;
    written += n;
    total += n;
    if (written > limits.entry_bytes || total > limits.total_bytes) {
      return std::unexpected(core::Error("membre trop grand"));
    }
    LUMO_TRY(file.write(std::span(chunk).first(n)));
  }
  LUMO_TRY(file.commit(core::Sync::Yes));
  // Programs stay runnable, nothing becomes writable by others. The game
  // program is always runnable: a package that lost its execute bit (a zip
  // made on a system without them) must not install a program that cannot start.
  const auto mode = (entry.mode & 0111) != 0 || is_program_file(path) ? fs::perms(0755) : fs::perms(0644);
  std::error_code ec;
  fs::permissions(with_suffix(target, ".new"), mode, ec);
  if (ec) return std::unexpected(core::Error(core::system_text(ec)));
  return {};
}

// Why the folder cannot take a clean member path, judged on what the game
// folder holds there now: a link in the file's place or in the place of a
// folder on its way (which would lead it elsewhere), a folder in the file's
// place or in that of its ".new" or ".old" name (a package replaces files,
// never folders), a file where a folder of its way should be.
std::optional<core::Error> place_refused(const fs::path& game_dir, std::string_view path) {
  for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
    const std::string_view way = path.substr(0, slash);
    std::error_code ec;
    const auto status = fs::symlink_status(game_dir / fs::path(way), ec);
    if (fs::is_symlink(status))
      return core::Error(fmt::format("{} : un lien occupe la place du dossier {}", path, way));
    if (!fs::exists(status)) break;  // nothing below a folder that is not there
    if (!fs::is_directory(status)) return core::Error(fmt::format("{} : {} n'est pas un dossier", path, way));
  }
  const fs::path target = game_dir / fs::path(path);
  for (const std::string_view suffix : {"", ".new", ".old"}) {
    std::error_code ec;
    const auto status = fs::symlink_status(with_suffix(target, suffix), ec);
    if (fs::is_symlink(status)) return core::Error(fmt::format("{} : un lien occupe la place du fichier", path));
    if (fs::is_directory(status)) {
      return core::Error(
          fmt::format("membre refusé « {} » : le dossier {}{} occupe sa place, et une mise à jour ne "
                      "remplace aucun dossier",
                      path, path, suffix));
    }
  }
  return std::nullopt;
}

// What one member adds to the install, or why it refuses the package: none
// for a folder member (folders are made for the files that need them).
core::Result<std::optional<std::string>> judge(const PackageEntry& entry, const fs::path& game_dir,
                                               const PackageLimits& limits, std::set<std::string>& seen) {
  LUMO_TRY_ASSIGN(auto path, clean_entry_path(entry.path));
  if (const auto folder = player_folder_of(path)) {
    return std::unexpected(core::Error(
        fmt::format("membre refusé « {} » : {}/ garde les données du joueur, qu'une mise à jour ne touche pas",
                    entry.path, *folder)));
  }
  if (entry.kind == PackageEntry::Kind::Directory) return std::nullopt;
  if (entry.kind != PackageEntry::Kind::File) {
    return std::unexpected(core::Error(fmt::format("membre refusé « {} » : pas un fichier ordinaire", entry.path)));
  }
  if (!seen.insert(path).second) {
    return std::unexpected(core::Error(fmt::format("membre refusé « {} » : présent deux fois", entry.path)));
  }
  if (seen.size() > limits.entries) return std::unexpected(core::Error("paquet refusé : trop de fichiers"));
  if (entry.size > limits.entry_bytes)
    return std::unexpected(core::Error(fmt::format("{} : membre trop grand", entry.path)));
  if (auto refused = place_refused(game_dir, path)) return std::unexpected(std::move(*refused));
  return path;
}

// Every member judged from the list alone, before anything is written; then
// back at the start for the install.
core::Result<void> check_members(PackageReader& package, const fs::path& game_dir, const PackageLimits& limits) {
  std::set<std::string> seen;
  bool has_program = false;
  for (;;) {
    auto next = package.next();
    if (!next) return std::unexpected(next.error().context("paquet illisible"));
    if (!*next) break;
    LUMO_TRY_ASSIGN(const auto path, judge(**next, game_dir, limits, seen));
    if (path && is_program(*path)) has_program = true;
  }
  if (!has_program) return std::unexpected(core::Error("paquet sans lumo-runtime : rien n'est remplacé"));
  if (auto back = package.rewind(); !back) return std::unexpected(back.error().context("paquet illisible"));
  return {};
}

// Puts back what the swap changed, last first, and drops every staged file.
void roll_back(std::vector<Staged>& staged,
               const std::function<std::error_code(const fs::path&, const fs::path&)>& rename) {
  for (auto it = staged.rbegin(); it != staged.rend(); ++it) {
    if (it->swapped) {
      if (it->had_old) {
        remove_quietly(it->target);
        rename(with_suffix(it->target, ".old"), it->target);
      } else {
        remove_quietly(it->target);
      }
    } else if (it->had_old && !fs::exists(it->target)) {
      rename(with_suffix(it->target, ".old"), it->target);  // moved aside, not yet replaced
    }
    remove_quietly(with_suffix(it->target, ".new"));
  }
}

}  // namespace

core::Result<Installed> install_package(PackageReader& package, const fs::path& game_dir,
                                        const InstallOptions& options) {
  const auto rename = options.rename ? options.rename : plain_rename;
  // Refused on the member list alone: nothing is written for a package that cannot go in whole.
  LUMO_TRY(check_members(package, game_dir, options.limits));

  std::vector<Staged> staged;
  std::vector<fs::path> made;  // the folders created for the package, outermost first
  std::set<std::string> seen;
  std::uint64_t total = 0;
  const auto fail = [&](core::Error e) -> core::Result<Installed> {
    roll_back(staged, rename);
    // A refused package leaves no folder behind either; a folder that holds
    // something (a file of the player's put there meanwhile) stays.
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
      std::error_code ec;
      fs::remove(*it, ec);
    }
    return std::unexpected(std::move(e));
  };
  // Creates the missing folders above a target, one by one, remembering them.
  const auto make_parents = [&](const fs::path& target, std::string_view path) -> core::Result<void> {
    std::vector<fs::path> missing;
    for (fs::path p = target.parent_path(); !p.empty() && p != game_dir; p = p.parent_path()) {
      std::error_code ec;
      if (fs::exists(fs::symlink_status(p, ec))) break;
      missing.push_back(p);
      if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
      std::error_code ec;
      if (!fs::create_directory(*it, ec) && ec)
        return std::unexpected(core::Error(fmt::format("{} : {}", path, core::system_text(ec))));
      made.push_back(*it);
    }
    return {};
  };

  // Phase 1: every file written under its ".new" name; the installed version
  // is untouched. The members are judged again as they come: the archive is
  // read a second time, and the folder may have changed meanwhile.
  for (;;) {
    auto next = package.next();
    if (!next) return fail(next.error().context("paquet illisible"));
    if (!*next) break;
    const PackageEntry& entry = **next;
    auto path = judge(entry, game_dir, options.limits, seen);
    if (!path) return fail(path.error());
    if (!*path) continue;
    const fs::path target = game_dir / fs::path(**path);
    if (auto made_parents = make_parents(target, **path); !made_parents) return fail(made_parents.error());
    staged.push_back({target, **path, false, false});
    if (auto done = stage_file(package, entry, target, **path, options.limits, total); !done) {
      return fail(core::Error(fmt::format("{} : {}", **path, done.error().to_string())));
    }
  }

  // Phase 2: the swap, each old file kept as ".old" until the next start.
  for (auto& s : staged) {
    std::error_code ec;
    s.had_old = fs::exists(s.target, ec);
    if (s.had_old) {
      remove_quietly(with_suffix(s.target, ".old"));
      if (const auto e = rename(s.target, with_suffix(s.target, ".old")); e) {
        s.had_old = false;  // still in place
        return fail(core::Error(fmt::format("{} : {}", s.path, core::system_text(e))));
      }
    }
    if (const auto e = rename(with_suffix(s.target, ".new"), s.target); e) {
      return fail(core::Error(fmt::format("{} : {}", s.path, core::system_text(e))));
    }
    s.swapped = true;
  }
  Installed installed;
  installed.files.reserve(staged.size());
  for (const auto& s : staged) installed.files.push_back({s.target, s.had_old});
  return installed;
}

core::Result<void> undo_install(const Installed& installed) {
  std::optional<core::Error> first;
  for (auto it = installed.files.rbegin(); it != installed.files.rend(); ++it) {
    std::error_code ec;
    if (it->had_old) {
      fs::rename(with_suffix(it->target, ".old"), it->target, ec);
    } else {
      fs::remove(it->target, ec);
    }
    if (ec && !first) first = core::Error(fmt::format("{} : {}", it->target.string(), core::system_text(ec)));
  }
  if (first) return std::unexpected(std::move(*first));
  return {};
}

core::Result<void> verify_sha256(const fs::path& file, std::string_view expected_hex) {
  if (expected_hex.size() != 64) return std::unexpected(core::Error("empreinte SHA-256 du paquet absente ou invalide"));
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) return std::unexpected(core::Error(fmt::format("{} : illisible", file.string())));
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(f, &std::fclose);
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (ctx == nullptr || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
    return std::unexpected(core::Error("SHA-256 indisponible"));
  }
  std::array<unsigned char, 1 << 16> chunk{};
  for (;;) {
    const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), f);
    if (n > 0) EVP_DigestUpdate(ctx.get(), chunk.data(), n);
    if (n < chunk.size()) {
      if (std::ferror(f) != 0)
        return std::unexpected(core::Error(fmt::format("{} : erreur de lecture", file.string())));
      break;
    }
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx.get(), digest.data(), &length);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
  std::string expected(expected_hex);
  std::transform(expected.begin(), expected.end(), expected.begin(),
                 [](char c) { return static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c); });
  if (hex != expected) {
    return std::unexpected(
        core::Error(fmt::format("paquet altéré : SHA-256 {} au lieu de {} ; rien n'est installé", hex, expected)));
  }
  return {};
}

core::Result<fs::path> game_folder_of(const fs::path& program) {
  if (program.empty()) return std::unexpected(core::Error("exécutable introuvable"));
  const auto folder = program.parent_path();
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec))
    return std::unexpected(core::Error("dossier du jeu introuvable"));
  for (const auto& part : folder) {
    if (part == "target") {
      return std::unexpected(core::Error("version compilée depuis les sources : mettez-la à jour avec git"));
    }
  }
  return folder;
}

fs::path restart_target(const fs::path& running) {
  const std::string text = running.string();
  if (text.ends_with(".old")) return fs::path(text.substr(0, text.size() - 4));
  return running;
}

std::vector<std::string> command_line_arguments(std::string_view cmdline) {
  std::vector<std::string> args;
  while (!cmdline.empty()) {
    const auto end = std::min(cmdline.find('\0'), cmdline.size());
    args.emplace_back(cmdline.substr(0, end));
    cmdline.remove_prefix(std::min(end + 1, cmdline.size()));
  }
  return args;
}

core::Error restart_program(const fs::path& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::vector<std::string> owned = args;
  if (owned.empty()) owned.push_back(program.string());
  for (auto& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (const int e = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ); e != 0) {
    const auto error =
        core::Error(fmt::format("redémarrage impossible ({}) : {}", program.string(), core::system_text(e)));
    std::fputs(fmt::format("lumo : {}\n", error.message()).c_str(), stderr);
    return error;
  }
  // Flushed, then ended at once: static destructors must not race the threads still running.
  std::fflush(nullptr);
  std::_Exit(0);
}

void clean_update_leftovers(const fs::path& game_dir) {
  for (const auto& dir : {game_dir, game_dir / "config"}) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.size() >= 4 && (name.ends_with(".old") || name.ends_with(".new"))) {
        std::error_code ignored;
        if (it->is_regular_file(ignored)) fs::remove(it->path(), ignored);
      }
    }
  }
}

}  // namespace lumo::launcher
