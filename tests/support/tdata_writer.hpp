// Writes grotto tables files and legendary level-row files from the records
// the readers make, so that a test states its tables as data.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/grotto/grotto_tables.hpp"

namespace lumo::test {

// The tables file of `t` with `sections` section offsets (17 or more are
// read; fewer make the file the reader refuses). Section 8's labels are
// written as their UTF-8 bytes, section 16's texts as plain ASCII.
std::vector<std::uint8_t> write_tdata(const grotto::Tables& t, std::uint32_t sections = 17);

// A "p_{}.dat": the 99 rows, then the extras (the count in the first extra's
// first byte) when there are any.
std::vector<std::uint8_t> write_params(const grotto::ParamSet& set);

}  // namespace lumo::test
