// Titles, play records, the figures of the first clear and the monster book.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <type_traits>

#include "core/json.hpp"

namespace lumo::party {

// Running play figures, all starting at zero. The counters are unsigned 32-bit, so one more than
// 4294967295 wraps to 0.
struct Records {
  std::uint32_t victories = 0;
  std::uint32_t wipeouts = 0;
  std::uint32_t grottos = 0;
  std::uint32_t grotto_level = 0;
  std::uint32_t legend_level = 0;
  std::uint32_t herbs = 0;
  // A set, so discovering the same number twice leaves one entry.
  std::set<std::uint32_t> discovered;
  friend bool operator==(const Records&, const Records&) = default;
};

// Binds each member to its JSON key. A new member joins the defaulted comparison by itself but
// must be listed here to be carried in JSON. Staying in the namespace of Records lets
// argument-dependent lookup find this overload through std::type_identity<Records>.
constexpr auto json_fields(std::type_identity<Records>) {
  namespace json = core::json;
  using R = Records;
  // The alias json is local to the function, so including this header adds no such name to
  // lumo::party. Only discovered states what an absent key means.
  return json::fields<R>("Records", json::field<&R::victories>("victories"), json::field<&R::wipeouts>("wipeouts"),
                         json::field<&R::grottos>("grottos"), json::field<&R::grotto_level>("grotto_level"),
                         json::field<&R::legend_level>("legend_level"), json::field<&R::herbs>("herbs"),
                         json::field<&R::discovered>("discovered", json::Absent::Defaulted));
}

// Holds its own copies of victories, wipeouts and grottos, so later changes to the same-named
// counters in Records leave these figures alone. The type does not limit the _pct members to 100.
struct FirstClear {
  std::uint32_t hours = 0;
  std::uint32_t minutes = 0;
  std::uint32_t victories = 0;
  std::uint32_t monsters_pct = 0;
  std::uint32_t almanac_pct = 0;
  std::uint32_t alchemies = 0;
  std::uint32_t items_pct = 0;
  std::uint32_t wardrobe_pct = 0;
  std::uint32_t titles = 0;
  std::uint32_t grottos = 0;
  std::uint32_t quests = 0;
  std::uint32_t hero_max_hp = 0;
  std::uint32_t wipeouts = 0;
  std::uint32_t gold = 0;
  friend bool operator==(const FirstClear&, const FirstClear&) = default;
};

constexpr auto json_fields(std::type_identity<FirstClear>) {
  namespace json = core::json;
  using F = FirstClear;
  return json::fields<F>("FirstClear", json::field<&F::hours>("hours"), json::field<&F::minutes>("minutes"),
                         json::field<&F::victories>("victories"), json::field<&F::monsters_pct>("monsters_pct"),
                         json::field<&F::almanac_pct>("almanac_pct"), json::field<&F::alchemies>("alchemies"),
                         json::field<&F::items_pct>("items_pct"), json::field<&F::wardrobe_pct>("wardrobe_pct"),
                         json::field<&F::titles>("titles"), json::field<&F::grottos>("grottos"),
                         json::field<&F::quests>("quests"), json::field<&F::hero_max_hp>("hero_max_hp"),
                         json::field<&F::wipeouts>("wipeouts"), json::field<&F::gold>("gold"));
}

struct Accolades {
  std::set<std::uint16_t> earned;
  // Empty means no title is worn, which is distinct from wearing title 0. The type itself does not
  // tie this number to the earned set.
  std::optional<std::uint16_t> worn;
  Records records;
  // Empty differs from a FirstClear full of zeros, and the comparison below tells the two apart.
  std::optional<FirstClear> first_clear;
  std::optional<std::uint16_t> end_title;
  friend bool operator==(const Accolades&, const Accolades&) = default;
};

constexpr auto json_fields(std::type_identity<Accolades>) {
  namespace json = core::json;
  using A = Accolades;
  // The keys earned and records have no absent mode; the three optional members each name one,
  // Optional for worn and Defaulted for the other two.
  return json::fields<A>("Accolades", json::field<&A::earned>("earned"),
                         json::field<&A::worn>("worn", json::Absent::Optional), json::field<&A::records>("records"),
                         json::field<&A::first_clear>("first_clear", json::Absent::Defaulted),
                         json::field<&A::end_title>("end_title", json::Absent::Defaulted));
}

// The monster book: how many of each monster were defeated.
struct Book {
  // A monster without an entry has no recorded defeat. Reading through operator[] would insert a
  // zero, and a book holding {5: 0} is not equal to an empty one.
  std::map<std::uint32_t, std::uint32_t> defeated;
  friend bool operator==(const Book&, const Book&) = default;
};

constexpr auto json_fields(std::type_identity<Book>) {
  namespace json = core::json;
  return json::fields<Book>("Book", json::field<&Book::defeated>("defeated", json::Absent::Defaulted));
}

}  // namespace lumo::party
