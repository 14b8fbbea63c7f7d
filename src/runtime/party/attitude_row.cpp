/*
 * Finds an attitude's menu row by linear search: attitude 1 gives row 18.
 */
#include "runtime/party/attitude_row.hpp"

namespace lumo::party {

std::uint8_t attitude_row(std::uint8_t number) {
  for (std::uint8_t r = 0; r < ATTITUDE_LIST.size(); ++r)
    if (ATTITUDE_LIST[r] == number) return r;
  // Attitude 3 also gives 0.
  return 0;
}

}  // namespace lumo::party
