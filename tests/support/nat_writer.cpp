/*
 * Writes the header, cells and texts back to back without comparing them, so the header may
 * contradict what follows.
 */
#include "support/nat_writer.hpp"

#include "support/byte_writer.hpp"

namespace lumo::test {

std::vector<std::uint8_t> nat_file(std::uint32_t header, const std::vector<std::uint32_t>& cells,
                                   std::string_view texts) {
  ByteWriter w;
  w.u32(header);
  for (const auto cell : cells) w.u32(cell);
  w.tag(texts);
  return w.take();
}

}  // namespace lumo::test
