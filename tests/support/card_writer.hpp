// Builds the visiting cards that guests speak from, field by field:
//
//   auto card = CardWriter().name("Tom").room(4).player(77).born(1990, 12, 25).build();
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace lumo::test {

class CardWriter {
 public:
  CardWriter& name(std::string_view bytes);
  CardWriter& room(std::uint32_t room);
  CardWriter& player(std::uint32_t id);
  CardWriter& born(std::uint32_t year, std::uint32_t month, std::uint32_t day);
  CardWriter& style(std::uint32_t style);
  CardWriter& woman(bool on = true);
  CardWriter& flag31(bool on = true);
  CardWriter& low9(std::uint32_t v);
  CardWriter& home(std::int32_t home);
  CardWriter& title(std::uint32_t title);
  CardWriter& message(std::string_view bytes);
  // A treasure map waiting: the record's flags byte, seed and location.
  CardWriter& map(std::uint8_t flags, std::uint16_t seed, std::uint8_t location);
  CardWriter& talked(bool on = true);  // byte 15, bit 6
  // The card cut to `n` bytes.
  CardWriter& size(std::size_t n);
  std::vector<std::uint8_t> build() const;

 private:
  void word(std::size_t at, std::uint32_t value, std::uint32_t shift, std::uint32_t mask);
  std::vector<std::uint8_t> bytes_ = std::vector<std::uint8_t>(232, 0);
  std::size_t size_ = 232;
};

}  // namespace lumo::test
