// A set of the values of a small enumeration, one bit per value.
#pragma once

#include <cstddef>
#include <initializer_list>

namespace lumo::input {

// `Count` values from 0, each below the width of `Word`.
template <typename E, std::size_t Count, typename Word>
class EnumSet {
  static_assert(Count <= sizeof(Word) * 8);

 public:
  constexpr EnumSet() = default;
  constexpr EnumSet(std::initializer_list<E> list) {
    for (E e : list) insert(e);
  }
  constexpr void insert(E e) { bits_ = static_cast<Word>(bits_ | bit(e)); }
  constexpr void erase(E e) { bits_ = static_cast<Word>(bits_ & ~bit(e)); }
  constexpr bool contains(E e) const { return (bits_ & bit(e)) != 0; }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr void clear() { bits_ = 0; }
  constexpr EnumSet& operator|=(EnumSet o) {
    bits_ = static_cast<Word>(bits_ | o.bits_);
    return *this;
  }
  // Calls `f` with every value of the set, in increasing order.
  template <typename F>
  constexpr void for_each(F&& f) const {
    for (std::size_t i = 0; i < Count; ++i)
      if ((bits_ >> i) & 1u) f(static_cast<E>(i));
  }
  friend constexpr bool operator==(EnumSet, EnumSet) = default;

 private:
  // No bit for a value outside the enumeration.
  static constexpr Word bit(E e) {
    const auto i = static_cast<std::size_t>(e);
    return i < Count ? static_cast<Word>(Word{1} << i) : Word{0};
  }
  Word bits_ = 0;
};

}  // namespace lumo::input
