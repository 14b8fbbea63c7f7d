// The player's files and a pack's files read from any bytes without crashing;
// settings and key bindings that read are written back to a text that reads
// as the same record.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "config/controls.hpp"
#include "config/language_mod.hpp"
#include "config/settings.hpp"
#include "fuzz/support/seeds.hpp"

namespace {

namespace config = lumo::config;

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

std::vector<std::vector<std::uint8_t>> seeds() {
  config::Settings s;
  s.language = config::Language::pack("pt-BR");
  s.cheats.encounters = config::EncounterRate::Fewer;
  config::Controls c = config::Controls::default_controls();
  c.keys["Cancel"] = {};
  return std::vector<std::vector<std::uint8_t>>{
      bytes(config::Settings{}.to_text()),
      bytes(s.to_text()),
      bytes(c.to_text()),
      bytes(R"({"name": "Pack", "base": "de", "font": "fonts/f.ttf"})"),
      bytes(R"({"Annuler": "Cancel", "des": ""})"),
  };
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto s = config::Settings::parse(text)) {
    auto again = config::Settings::parse(s->to_text());
    if (!again || !(*again == *s)) std::abort();
  }
  if (auto c = config::Controls::parse(text)) {
    auto again = config::Controls::parse(c->to_text());
    if (!again || !(*again == *c)) std::abort();
  }
  config::Manifest manifest;
  (void)lumo::core::json::read_text(text, manifest);
  config::TextTable table;
  (void)lumo::core::json::read_text(text, table);
  return 0;
}
