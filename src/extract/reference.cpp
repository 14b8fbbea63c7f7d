#include "extract/reference.hpp"

#include <future>

#include <fmt/format.h>

#include "core/json.hpp"
#include "core/try.hpp"
#include "extract/layout.hpp"
#include "extract/rom_json.hpp"
#include "extract/sha1.hpp"

namespace lumo::extract {
namespace {

// A text field of the header as its bytes stand in the image (trailing NULs
// dropped), for the terminal: bytes outside printable ASCII are shown "\xNN",
// so that whatever file is given, no control character reaches the screen.
std::string shown_field(const formats::Rom& rom, std::size_t offset, std::size_t length) {
  auto bytes = rom.image().subspan(offset, length);
  while (!bytes.empty() && bytes.back() == 0) bytes = bytes.first(bytes.size() - 1);
  return escape_bytes(bytes);
}

}  // namespace

std::string escape_bytes(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const std::uint8_t b : bytes) {
    if (b >= 0x20 && b < 0x7F)
      out.push_back(static_cast<char>(b));
    else
      out += fmt::format("\\x{:02x}", b);
  }
  return out;
}

core::Result<void> read_json(const core::json::Value& v, RomConfig& c) {
  return core::json::Record(v, "RomConfig")
      .required("name", c.name)
      .required("game_code", c.game_code)
      .field("sha1", c.sha1)
      .finish();
}

std::string_view builtin_rom_config() { return kRomJson; }

core::Result<RomConfig> parse_rom_config(std::string_view text) {
  RomConfig config;
  if (auto read = core::json::read_text(text, config); !read)
    return std::unexpected(std::move(read).error().context("config/rom.json"));
  return config;
}

core::Result<void> check_reference(const formats::Rom& rom, std::string_view sha1, Reporter& reporter,
                                   std::string_view config_text) {
  LUMO_TRY_ASSIGN(const auto config, parse_rom_config(config_text));
  const auto& header = rom.header();
  if (header.game_code != config.game_code)
    return std::unexpected(
        core::Error::format("code jeu {}, attendu {} ({})", shown_field(rom, 0x00C, 4), config.game_code, config.name));
  if (!header.header_crc_ok)
    return std::unexpected(core::Error("CRC de l'en-tête invalide : ROM corrompue ou modifiée"));
  if (!config.sha1) {
    reporter.line("[INFO] aucun SHA-1 de référence dans config/rom.json");
    return {};
  }
  if (sha1 != *config.sha1)
    return std::unexpected(core::Error::format("SHA-1 {} différent de la référence {}", sha1, *config.sha1));
  return {};
}

core::Result<void> check_reference(const formats::Rom& rom, std::string_view sha1, Reporter& reporter) {
  return check_reference(rom, sha1, reporter, builtin_rom_config());
}

std::string summary_line(const formats::Rom& rom, std::string_view sha1) {
  return fmt::format("{} [{}{}] v{}, {} Mio, SHA-1 {}", shown_field(rom, 0x000, 12), shown_field(rom, 0x00C, 4),
                     shown_field(rom, 0x010, 2), rom.header().rom_version, rom.image().size() / 1048576, sha1);
}

core::Result<Identified> identify(std::span<const std::uint8_t> image, Reporter& reporter) {
  auto digesting = std::async(std::launch::async, [image] { return sha1_hex(image); });
  auto rom = formats::Rom::parse(image);
  if (!rom) return std::unexpected(std::move(rom).error());
  // A valid image is one the extraction takes: every piece it would write is
  // read (nothing is written), with the extraction's own words for what does
  // not, while the digest is made; the pieces' verdict comes after the check's.
  auto parts = read_parts(*rom);
  auto digest = digesting.get();
  LUMO_TRY(check_reference(*rom, digest, reporter));
  if (!parts) return std::unexpected(std::move(parts).error());
  auto summary = summary_line(*rom, digest);
  return Identified{std::move(*rom), std::move(digest), std::move(*parts), std::move(summary)};
}

core::Result<std::string> rom_summary(std::span<const std::uint8_t> image, Reporter& reporter) {
  LUMO_TRY_ASSIGN(auto identified, identify(image, reporter));
  return std::move(identified.summary);
}

bool has_reference_sha1() {
  const auto config = parse_rom_config(builtin_rom_config());
  return config && config->sha1.has_value();
}

}  // namespace lumo::extract
