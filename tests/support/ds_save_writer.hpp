// Handheld save files made in code: slots of 0x8000 bytes, fields by offset,
// character records, and the three checksums sealed with a CRC of its own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::test {

// Bitwise CRC-32/ISO-HDLC, independent of the table the reader uses.
std::uint32_t bitwise_crc32(std::span<const std::uint8_t> data);

// One character record.
struct DsCharacter {
  std::vector<std::uint8_t> name;  // DS codes, at most 12
  std::uint32_t vocation = 1;
  std::array<std::uint32_t, 13> exps{};
  std::array<std::uint16_t, 10> equipment{};  // 0 empty
  std::array<std::array<std::uint16_t, 9>, 13> seeds{};
  std::uint16_t skill_pool = 0;
  std::array<std::uint8_t, 27> trees{};
  std::vector<std::uint32_t> learned;
  bool female = false;
  bool dead = false;
  std::uint32_t hp = 0;
  std::uint32_t mp = 0;
  std::uint8_t skin = 0;
  std::uint8_t eyes = 0;
  std::uint8_t hair_colour = 0;
  std::int16_t width = 4096;
  std::int16_t height = 4096;
};

// Computes the three checksums of slot `slot` of a file that holds it whole.
void seal_slot(std::span<std::uint8_t> file, std::size_t slot);

class DsSaveWriter {
 public:
  explicit DsSaveWriter(std::size_t slots = 2);

  // Marks a slot in use with its tag (at most 8 bytes) and quick-save flag.
  DsSaveWriter& use(std::size_t slot, std::string_view tag = "save0001", std::uint8_t quick = 0);
  DsSaveWriter& u8(std::size_t slot, std::size_t at, std::uint8_t v);
  DsSaveWriter& u16(std::size_t slot, std::size_t at, std::uint16_t v);
  DsSaveWriter& u32(std::size_t slot, std::size_t at, std::uint32_t v);
  DsSaveWriter& bytes(std::size_t slot, std::size_t at, std::span<const std::uint8_t> b);
  // Character record k.
  DsSaveWriter& character(std::size_t slot, std::size_t k, const DsCharacter& c);
  // Waiting count, team size and the team's order bytes.
  DsSaveWriter& counts(std::size_t slot, std::uint8_t waiting, std::uint8_t team, std::vector<std::uint8_t> order = {});
  // Pocket of team member m (record order).
  DsSaveWriter& pocket(std::size_t slot, std::size_t m, std::array<std::uint16_t, 8> ids);
  // Computes the three checksums of the slot.
  DsSaveWriter& seal(std::size_t slot);

  std::vector<std::uint8_t> build() const { return data_; }

 private:
  std::vector<std::uint8_t> data_;
};

// A sealed file whose journal slot holds one hero named "Ana" (vocation 1) on revive map 1900.
DsSaveWriter one_hero_save();

}  // namespace lumo::test
