#include "support/map_writer.hpp"

#include <stdexcept>

namespace lumo::test {

formats::cfgbin::Value i(std::int64_t v) { return formats::cfgbin::Int{static_cast<std::uint32_t>(v)}; }
formats::cfgbin::Value f(float v) { return formats::cfgbin::Float{v}; }
formats::cfgbin::Value s(std::string_view text) {
  return formats::cfgbin::Str{std::vector<std::uint8_t>(text.begin(), text.end())};
}
formats::Entry entry(std::uint16_t id, std::vector<formats::cfgbin::Value> values) { return {id, std::move(values)}; }
formats::CfgBin table(std::vector<formats::Entry> entries) { return {std::move(entries)}; }

std::vector<std::uint8_t> table_bytes(std::vector<formats::Entry> entries) {
  auto bytes = table(std::move(entries)).to_bytes();
  if (!bytes) throw std::runtime_error("table de test impossible à écrire");
  return std::move(*bytes);
}

}  // namespace lumo::test
