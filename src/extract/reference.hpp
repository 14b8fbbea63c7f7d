// Identification of a cartridge image against the built-in description of the
// one edition the program supports.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "extract/layout.hpp"
#include "extract/reporter.hpp"
#include "formats/nds.hpp"

namespace lumo::extract {

struct RomConfig {
  std::string name;                 // full title of the edition, shown in the game-code error
  std::string game_code;            // "YKRP"
  std::optional<std::string> sha1;  // of the genuine image; absent: the comparison is skipped
};

// The text of config/rom.json as built into the program.
std::string_view builtin_rom_config();

// Reads a description; errors carry the context "config/rom.json".
core::Result<RomConfig> parse_rom_config(std::string_view text);

// Compares the image's game code, header checksum and digest with `config`
// (the built-in one when absent), stopping at the first difference. The only
// line it reports is the note on a missing reference digest.
core::Result<void> check_reference(const formats::Rom& rom, std::string_view sha1, Reporter& reporter);
core::Result<void> check_reference(const formats::Rom& rom, std::string_view sha1, Reporter& reporter,
                                   std::string_view config_text);

// Bytes for a terminal: printable ASCII as it is, every other byte "\xNN".
std::string escape_bytes(std::span<const std::uint8_t> bytes);

// "{title} [{game}{maker}] v{version}, {MiB} Mio, SHA-1 {digest}", the header's
// texts shown with `escape_bytes`.
std::string summary_line(const formats::Rom& rom, std::string_view sha1);

// An image that passed the check: the opened image, its digest, every piece
// the extraction writes as read_parts gave them, and the summary line. It
// borrows the image's bytes. An extraction of it (extract_rom) reads neither
// the digest nor the pieces again.
struct Identified {
  formats::Rom rom;
  std::string digest;
  ImageParts parts;
  std::string summary;
};

// Identifies and checks an image, and reads every piece the extraction would
// write (see read_parts) without writing any, the digest on its own thread
// meanwhile. The verdicts come in the order of the steps: the image's
// header, the reference check, the pieces. Only the reference check's note
// is reported.
core::Result<Identified> identify(std::span<const std::uint8_t> image, Reporter& reporter);

// The summary of identify: it exists only for an image that the extraction
// would take. It is returned, not reported.
core::Result<std::string> rom_summary(std::span<const std::uint8_t> image, Reporter& reporter);

// Whether the built-in description holds a reference digest: without one an
// image is taken on its game code and header checksum alone, and nothing tells
// its files from those of a damaged copy.
bool has_reference_sha1();

}  // namespace lumo::extract
