// The strict JSON parser takes any bytes without crashing, and accepts nothing
// that a standard parser refuses. What it accepts binds to records or fails
// with an error that names a place.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/json.hpp"
#include "fuzz/support/seeds.hpp"

namespace {

namespace json = lumo::core::json;

struct Sample {
  std::uint16_t small = 0;
  std::int32_t signed_value = 0;
  double real = 0;
  std::optional<std::string> text;
  std::vector<bool> flags;
  std::map<std::string, std::vector<std::int8_t>> table;
};

lumo::core::Result<void> read_json(const json::Value& v, Sample& s) {
  return json::Record(v, "Sample")
      .field("small", s.small)
      .field("signed", s.signed_value)
      .field("real", s.real)
      .required("text", s.text)
      .field("flags", s.flags)
      .field("table", s.table)
      .finish();
}

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

std::vector<std::vector<std::uint8_t>> seeds() {
  return std::vector<std::vector<std::uint8_t>>{
      bytes(R"({"small": 7, "signed": -3, "real": 1.5e2, "text": "é\u00e9", "flags": [true], "table": {"a": [-1]}})"),
      bytes("[1, 2.0, -0, null, {\"x\": [[]]}]"),
  };
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = json::parse(text);
  if (!value) return 0;
  if (!nlohmann::json::accept(text)) std::abort();
  Sample sample;
  if (auto r = json::read(*value, sample); !r && r.error().to_string().find(" at line ") == std::string::npos)
    std::abort();
  return 0;
}
