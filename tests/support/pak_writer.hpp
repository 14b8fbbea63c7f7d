// Builds asset packs ("LMOP", version 1): the header, the index rows and the
// entries' bytes after the index.
//
//   const auto pack = PakWriter().file("data/a.bin", {1, 2, 3}).build();
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumo::test {

class PakWriter {
 public:
  // An entry whose bytes are stored after the index, in the order given.
  PakWriter& file(std::string name, std::vector<std::uint8_t> bytes);
  // A row with the place given as is, whatever lies there.
  PakWriter& row(std::string name, std::uint64_t offset, std::uint64_t size);
  PakWriter& version(std::uint32_t v);

  std::vector<std::uint8_t> build() const;

 private:
  struct Row {
    std::string name;
    std::vector<std::uint8_t> bytes;
    bool stored;
    std::uint64_t offset;
    std::uint64_t size;
  };
  std::vector<Row> rows_;
  std::uint32_t version_ = 1;
};

}  // namespace lumo::test
