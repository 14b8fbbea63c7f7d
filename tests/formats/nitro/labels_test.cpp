/*
 * Feeds hand-made LBAL blocks to labels and compares the names it returns. The function has no
 * error result: damaged tables give fewer, shorter or no names.
 */
#include "formats/nitro/labels.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/byte_writer.hpp"
#include "support/nitro_2d_writer.hpp"
#include "support/nitro_writer.hpp"

namespace lumo::formats::nitro {
namespace {

using Buffer = std::vector<std::uint8_t>;
using Names = std::vector<std::string>;
using namespace std::string_literals;

Buffer block_of(const Buffer& body) { return test::nitro_section("LBAL", body); }

TEST(NitroLabels, ReadsTheNameTable) {
  // Lays out the offsets with the raw name bytes straight after them. Nothing marks where the
  // table ends, so the reader has to infer it.
  const auto table = [](std::initializer_list<std::uint32_t> offsets, const std::string& names) {
    test::ByteWriter w;
    for (const auto o : offsets) w.u32(o);
    w.tag(names);
    return block_of(w.data());
  };
  // Offsets count from the end of the table as found. For 12, 12 the table stops after one entry,
  // so the names area starts at byte 4 and includes the rejected word; offset 12 is then byte 16,
  // where xyz begins. An offset equal to the area's length gives an empty name, a larger one is
  // skipped.
  const struct Case {
    std::string what;
    Buffer block;
    Names names;
  } cases[] = {
      {"names in order", test::lbal_block({"cell_a", "b", ""}), {"cell_a", "b", ""}},
      {"no names", test::lbal_block({}), {}},
      // 20 bytes after the header: 12 is below 20 - 4, the second 12 is not below 20 - 8.
      {"the table ends at the first offset that points past what follows", table({12, 12}, "abcdefghxyz\0"s), {"xyz"}},
      {"a name runs to the end of the area without a NUL", table({0}, "tail"), {"tail"}},
      {"an offset past the area is skipped", table({6, 0}, "ab\0\0"s), {"ab"}},
      {"an offset at the area's end gives an empty name", table({5, 0}, "abc\0d"s), {"", "abc"}},
      {"invalid UTF-8 is replaced", table({0}, "a\xFF"), {"a\xEF\xBF\xBD"}},
      {"a block shorter than its header", Buffer{'L', 'B', 'A', 'L', 0}, {}},
      {"a header alone", Buffer{'L', 'B', 'A', 'L', 8, 0, 0, 0}, {}},
      {"a long unterminated name is cut",
       table({0, 0}, std::string(1000, 'n')),
       {std::string(kMaxLabelBytes, 'n'), std::string(kMaxLabelBytes, 'n')}},
  };
  for (const auto& c : cases) EXPECT_EQ(labels(c.block), c.names) << c.what;
}

}  // namespace
}  // namespace lumo::formats::nitro
