/*
 * Writes RGCN files in memory and checks what rgcn::parse returns for them, in values or in exact
 * errors. The tile data and its format come from a RAHC block, while an optional SOPC block
 * supplies the size when the RAHC header leaves it open. Errors carry offsets counted from the
 * start of the block being read, not of the file.
 */
#include "formats/nitro/rgcn.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/nitro_2d_writer.hpp"
#include "support/nitro_writer.hpp"
#include "support/prefixes.hpp"

namespace lumo::formats::nitro {
namespace {

using test::nitro_2d_file;
using test::nitro_section;
using Buffer = std::vector<std::uint8_t>;
using Size = std::optional<std::pair<std::uint32_t, std::uint32_t>>;

// A block whose body (from offset 8) is `body_size` bytes of `fill`.
Buffer raw_block(std::string_view tag, std::size_t body_size, std::uint8_t fill = 0) {
  return nitro_section(tag, Buffer(body_size, fill));
}

TEST(Rgcn, ReadsTheCharacterBlock) {
  const Buffer tiles = {1, 2, 3, 4, 5};
  // Depth code 4 means 8 bits per pixel. The linear field is not a plain nonzero test: 0xFE01 is
  // linear in spite of its high byte, while 2 is not.
  const auto file = nitro_2d_file(
      "RGCN",
      {test::rahc_block({.height = 2, .width = 3, .depth = 4, .mapping = 0x10, .linear = 0xFE01, .data = tiles})});
  const auto r = rgcn::parse(file).value();
  EXPECT_EQ(r.data, tiles);
  // The pair is width first, then height, unlike the order of the writer's fields.
  EXPECT_EQ(r.size, (Size{{3, 2}}));
  EXPECT_EQ(r.bits, 8u);
  EXPECT_EQ(r.mapping, 0x10u);
  EXPECT_TRUE(r.linear);
  EXPECT_EQ(rgcn::parse(nitro_2d_file("RGCN", {test::rahc_block({.linear = 2})})).value().linear, false);
  test::expect_prefixes_fail(file, [](Bytes d) { return rgcn::parse(d); });
}

TEST(Rgcn, SizeComesFromTheHeaderOrAfterA0xFFFFFromSopc) {
  // A 0xFFFF in either header field, not just in both, sends the parser to SOPC. A zero in SOPC
  // gives no size at all, whereas zeros in the header are kept as a size of 0 by 0.
  const struct Case {
    std::string what;
    std::uint16_t width, height;
    std::optional<std::pair<std::uint16_t, std::uint16_t>> sopc;
    Size size;
  } cases[] = {
      {"header size", 0x0100, 0x0020, std::nullopt, Size{{256, 32}}},
      {"header size wins over SOPC", 0x0100, 0x0020, {{4, 4}}, Size{{256, 32}}},
      {"0xFFFF without SOPC", 4, 0xFFFF, std::nullopt, std::nullopt},
      {"0xFFFF with SOPC", 0xFFFF, 4, {{7, 9}}, Size{{7, 9}}},
      {"SOPC width 0", 0xFFFF, 0xFFFF, {{0, 9}}, std::nullopt},
      {"SOPC height 0", 0xFFFF, 0xFFFF, {{7, 0}}, std::nullopt},
      {"zero header size", 0, 0, std::nullopt, Size{{0, 0}}},
  };
  for (const auto& c : cases) {
    std::vector<Buffer> blocks = {test::rahc_block({.height = c.height, .width = c.width})};
    if (c.sopc) blocks.push_back(test::sopc_block(c.sopc->first, c.sopc->second));
    EXPECT_EQ(rgcn::parse(nitro_2d_file("RGCN", blocks)).value().size, c.size) << c.what;
  }
}

TEST(Rgcn, Errors) {
  const auto rahc = test::rahc_block({.height = 1, .width = 1, .data = Buffer(32, 0x11)});
  // The header of a RAHC block cut after `n` bytes of body.
  const auto cut = [&](std::size_t n) {
    // Strips the eight-byte block header and wraps the first n body bytes in a new one, so the
    // block is consistent but short. Its size is 8 + n: cut(7) is 15 bytes long, and the depth
    // read at 12 wants 4.
    return nitro_2d_file(
        "RGCN", {nitro_section("RAHC", Buffer(rahc.begin() + 8, rahc.begin() + 8 + static_cast<std::ptrdiff_t>(n)))});
  };
  // Declares five bytes of tile data but stores four: the data starts at 32 and the block ends at
  // 36, hence out_of_bounds(32, 5, 36).
  const auto long_data = test::rahc_block({.height = 1, .width = 1, .data = Buffer(4), .declared_size = 5});
  // A file too short for the signature reports the same error as a wrong signature. The SOPC cases
  // set the width to 0xFFFF because the header size would otherwise win.
  const struct Case {
    std::string what;
    Buffer file;
    ReadError error;
  } cases[] = {
      {"other magic", nitro_2d_file("RLCN", {rahc}), ReadError::invalid("signature RGCN absente")},
      {"three bytes", Buffer{'R', 'G', 'C'}, ReadError::invalid("signature RGCN absente")},
      {"no character block", nitro_2d_file("RGCN", {test::sopc_block(1, 1)}),
       ReadError::invalid("RGCN : bloc RAHC absent")},
      {"depth 5", nitro_2d_file("RGCN", {test::rahc_block({.depth = 5})}), ReadError::invalid("RGCN : profondeur 5")},
      {"no depth", cut(7), ReadError::out_of_bounds(12, 4, 15)},
      {"no data size", cut(16), ReadError::out_of_bounds(24, 4, 24)},
      {"no data offset", cut(23), ReadError::out_of_bounds(28, 4, 31)},
      {"data past the block", nitro_2d_file("RGCN", {long_data}), ReadError::out_of_bounds(32, 5, 36)},
      {"SOPC without width", nitro_2d_file("RGCN", {test::rahc_block({.width = 0xFFFF}), raw_block("SOPC", 5)}),
       ReadError::out_of_bounds(12, 2, 13)},
      {"SOPC without height", nitro_2d_file("RGCN", {test::rahc_block({.width = 0xFFFF}), raw_block("SOPC", 7)}),
       ReadError::out_of_bounds(14, 2, 15)},
  };
  for (const auto& c : cases) {
    const auto r = rgcn::parse(c.file);
    // Stops before error() is read on a result that holds a value.
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what << ": " << r.error().message();
  }
}

}  // namespace
}  // namespace lumo::formats::nitro
