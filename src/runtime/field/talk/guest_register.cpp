/*
 * Builds the receptionist's guest list from the register's places, unpacking each record's bit
 * fields into one displayable entry.
 */
#include "runtime/field/talk/guest_register.hpp"

#include <algorithm>

#include "runtime/save/dssave.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::field {
namespace {

constexpr std::size_t NAME_LEN = 11;
constexpr std::size_t LOOK_AT = 46;

}  // namespace

std::vector<town::receptionist::Guest> guest_list(const net::Register& reg) {
  std::vector<town::receptionist::Guest> out;
  for (const auto& place : reg.places) {
    // Empty places and short records are skipped, so an entry's index in the list can differ from
    // its place number.
    if (!place || place->bytes.size() < GUEST_RECORD_SIZE) continue;
    const std::span<const std::uint8_t> r = place->bytes;
    const std::uint32_t word = net::guest_word(r);
    const auto name = r.first(NAME_LEN);
    // A name that fills its 11 bytes has no zero byte, and `end` is then the field's end.
    const auto end = std::find(name.begin(), name.end(), std::uint8_t{0});
    const std::uint32_t group = net::place_group(r);
    out.push_back(
        {.name = text::clean(save::dssave::ds_text_to_utf8(name.first(static_cast<std::size_t>(end - name.begin())))),
         .card = net::guest_number(r),
         .vocation = word & 0x0FU,
         .level = (word >> 8U) & 0x7FU,
         .royal = group == SUITE_A || group == SUITE_B,
         .second = (r[LOOK_AT] & 1U) != 0});
  }
  return out;
}

}  // namespace lumo::field
