#include "runtime/party/listpage.hpp"

#include <algorithm>

namespace lumo::party::listpage {

std::size_t turn(std::size_t cursor, std::size_t len, std::size_t size, std::int32_t step) {
  size = std::max<std::size_t>(size, 1);
  len = std::max<std::size_t>(len, 1);
  const std::size_t pages = std::max<std::size_t>((len + size - 1) / size, 1);
  const std::size_t row = cursor % size;
  // In 64 bits: a stale cursor far past the end must not wrap the page sum.
  const auto page = static_cast<std::int64_t>(cursor / size % pages);
  const std::int64_t target = ((page + step) % static_cast<std::int64_t>(pages) + static_cast<std::int64_t>(pages)) %
                              static_cast<std::int64_t>(pages);
  return std::min(row + size * static_cast<std::size_t>(target), len - 1);
}

bool navigate(std::size_t& cursor, std::size_t len, std::size_t size, const input::Input& in) {
  using input::Action;
  if (len == 0) return false;
  size = std::max<std::size_t>(size, 1);
  const std::size_t old = cursor;
  // A stale cursor past the end is reduced first so that cursor + len - 1 cannot wrap.
  const std::size_t at = cursor % len;
  if (in.pressed(Action::Up)) {
    cursor = (at + len - 1) % len;
  } else if (in.pressed(Action::Down)) {
    cursor = (at + 1) % len;
  } else if (len <= size) {
    return false;
  } else if (in.pressed(Action::Right)) {
    cursor = turn(cursor, len, size, 1);
  } else if (in.pressed(Action::Left)) {
    cursor = turn(cursor, len, size, -1);
  } else {
    return false;
  }
  return cursor != old;
}

}  // namespace lumo::party::listpage
