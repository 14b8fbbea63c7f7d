// lumo-extract: checks a cartridge image and, unless asked only to check,
// extracts it into the folder that the game reads.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "core/error.hpp"
#include "core/mmap.hpp"
#include "core/system_error.hpp"
#include "core/try.hpp"
#include "extract/extract.hpp"
#include "extract/reference.hpp"

namespace {

namespace fs = std::filesystem;
using lumo::core::Error;
using lumo::core::Result;

// CLI11 writes the parsed options straight into these fields, so their values before parsing are
// the defaults of options left out.
struct Args {
  fs::path rom;
  fs::path out;
  bool verify_only = false;
  bool no_unpack = false;
  bool pack = false;
};

const fs::path& default_out_dir() {
  static const fs::path dir = fmt::format("{}/build/extracted", LUMO_SOURCE_ROOT);
  return dir;
}

// The image is mapped, not read: its pages come in as the digest and the
// workers touch them, and nothing holds a second copy of it.
Result<lumo::core::MappedFile> read_rom(const fs::path& path) {
  auto mapped = lumo::core::MappedFile::open(path);
  // The cause travels inside the new error, so the report gives both the path and the reason for
  // the failure.
  if (!mapped) return std::unexpected(Error(fmt::format("lecture de {}", path.string()), std::move(mapped).error()));
  return mapped;
}

// Maps the image, then either checks it or extracts it. A failure at any step returns early
// through the macros and is printed by main.
Result<void> run(const Args& args) {
  const auto start = std::chrono::steady_clock::now();
  // The mapping must stay in scope to the end of the function, since image is a view of its bytes.
  LUMO_TRY_ASSIGN(const auto mapped, read_rom(args.rom));
  const auto image = mapped.bytes();
  lumo::extract::ConsoleReporter console;
  // This branch returns before args.out is used, so a check writes nothing to the output folder.
  if (args.verify_only) {
    LUMO_TRY_ASSIGN(const auto summary, lumo::extract::rom_summary(image, console));
    fmt::print("{}\nROM valide.\n", summary);
    return {};
  }
  // --pack wins over --no-unpack: with both, unpack is true, pack true and raw_fs false. With
  // --no-unpack alone, unpack and pack are false and raw_fs is true.
  const lumo::extract::ExtractOptions options{
      .unpack = args.pack || !args.no_unpack, .pack = args.pack, .raw_fs = !args.pack};
  LUMO_TRY(lumo::extract::extract_rom(image, args.out, options, console));
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  fmt::print("\nTerminé en {:.1f} s -> {}\n", took.count(), args.out.string());
  return {};
}

void print_error(const Error& error) { std::fputs(lumo::core::error_report(error).c_str(), stderr); }

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("Extrait le code et les assets d'une ROM de Lumora", "lumo-extract");
  Args args;
  // Set before parsing, so that it holds unless OUT is given.
  args.out = default_out_dir();
  app.add_option("rom", args.rom, "Chemin de la ROM (.nds)")->required()->option_text("ROM");
  app.add_option("out", args.out, "Dossier de sortie")->option_text("OUT");
  app.add_flag("--verify-only", args.verify_only, "Vérifie seulement la ROM");
  app.add_flag("--no-unpack", args.no_unpack, "Ne déballe pas les archives (code et NitroFS brut seulement)");
  app.add_flag("--pack", args.pack,
               "Range les assets dans un seul fichier `assets.pak`, sans le NitroFS brut (comme le lanceur)");
  // CallForHelp derives from ParseError and must be caught first; otherwise --help would print to
  // stderr and return 2.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::ParseError& e) {
    std::fputs(fmt::format("{}\n\n{}", e.what(), app.help()).c_str(), stderr);
    return 2;
  }
  // A failed run returns 1, which scripts can tell from the 2 of a bad command line. Exceptions
  // end in the same report as returned errors.
  try {
    if (auto done = run(args); !done) {
      print_error(done.error());
      return 1;
    }
  } catch (const std::exception& e) {
    print_error(Error(lumo::core::exception_text(e)));
    return 1;
  }
  return 0;
}
