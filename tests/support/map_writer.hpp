// Fixtures of the map tables: cfgbin values and entries written in a line, and
// (MapWriter) whole map folders for an asset tree.
//
//   const CfgBin zone = table({entry(110, {f(1), f(0), f(2), f(0.5F)})});
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "formats/cfgbin.hpp"

namespace lumo::test {

// An integer value (negative numbers are stored as their 32-bit pattern).
formats::cfgbin::Value i(std::int64_t v);
formats::cfgbin::Value f(float v);
formats::cfgbin::Value s(std::string_view text);
formats::Entry entry(std::uint16_t id, std::vector<formats::cfgbin::Value> values);
formats::CfgBin table(std::vector<formats::Entry> entries);
// The table as a file.
std::vector<std::uint8_t> table_bytes(std::vector<formats::Entry> entries);

}  // namespace lumo::test
