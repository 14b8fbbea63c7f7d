// The tag-mode part of the save: the guests' register, the player's own card
// and identity; and the register's rules: who is admitted from the cards of
// an exchange, how the guests stand in the rest house's 30 places and two
// suites, and which of them appear in a guest room.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/json.hpp"
#include "runtime/map/placement.hpp"
#include "runtime/net/tag.hpp"

namespace lumo::net {

inline constexpr std::size_t REGISTER_PLACES = 30;

struct Register {
  // Each place empty or one guest's raw record.
  std::vector<std::optional<core::json::Hex>> places = std::vector<std::optional<core::json::Hex>>(REGISTER_PLACES);
  std::uint32_t total = 0;
  std::uint32_t rank = 1;
  friend bool operator==(const Register&, const Register&) = default;
};

constexpr auto json_fields(std::type_identity<Register>) {
  namespace json = core::json;
  return json::fields<Register>("Register", json::field<&Register::places>("places"),
                                json::field<&Register::total>("total"), json::field<&Register::rank>("rank"));
}

struct RencontreSave {
  Register register_;
  std::optional<core::json::Hex> card;  // the player's own 124-byte profile record
  std::optional<std::array<std::uint8_t, 6>> player_id;
  std::uint32_t canvassed = 0;
  friend bool operator==(const RencontreSave&, const RencontreSave&) = default;
};

constexpr auto json_fields(std::type_identity<RencontreSave>) {
  namespace json = core::json;
  using R = RencontreSave;
  return json::fields<R>(
      "RencontreSave", json::field<&R::register_>("register"), json::field<&R::card>("card", json::Absent::Defaulted),
      json::field<&R::player_id>("player_id", json::Absent::Defaulted), json::field<&R::canvassed>("canvassed"));
}

inline constexpr std::size_t GUEST_RECORD_LEN = 232;
inline constexpr std::size_t NEW_PER_EXCHANGE = 3;
inline constexpr std::size_t GUESTS_PER_GROUP = 6;
// The rest house's maps, and the place groups of its ordinary rooms and of its two suites.
inline constexpr std::int32_t REST_FIRST = 50101;
inline constexpr std::int32_t REST_LAST = 50523;
inline constexpr std::array<std::uint32_t, 7> PLACE_GROUPS = {2, 3, 4, 5, 6, 9, 10};

struct CardDate {
  std::int32_t year = 2000;
  std::uint32_t month = 1;
  std::uint32_t day = 1;
};

// The result of one received card.
enum class Admission : std::uint8_t {
  NotFilledIn = 0,
  Registered = 1,    // a guest of this player is in a place
  SeenBefore = 2,    // the same player came earlier in this exchange
  ExchangeFull = 3,  // three were admitted already in this exchange
  Own = 4,
  Admitted = 255,
};

// What the rules read of a guest's record; bytes past a short record read as zero.
// A record shorter than GUEST_RECORD_LEN (a save edited by hand) is no guest:
// never listed, found or counted, but kept in a place rather than lost.
std::uint32_t guest_word(std::span<const std::uint8_t> record);
std::uint32_t guest_number(std::span<const std::uint8_t> record);
std::uint32_t place_group(std::span<const std::uint8_t> record);
CardId guest_identity(std::span<const std::uint8_t> record);
// The 232-byte record of an admitted card: place group 2, new, numbered `number`, met `today`.
std::vector<std::uint8_t> guest_record(const Card& card, std::uint32_t number, const CardDate& today);

// Admits the cards of one exchange in order: one result a card.
std::vector<Admission> admit(Register& reg, std::span<const Card> cards, const CardId& own, const CardDate& today);
// Puts a record at the head of the ordinary guests and lays the 30 places out
// again; when there is no room the oldest guests not `protected_numbers` leave.
void insert(Register& reg, std::vector<std::uint8_t> record, std::span<const std::uint32_t> protected_numbers);
// Moves guest `number` into a suite (false when the suites hold six) or out of
// one (it becomes the newest ordinary guest; false when no such guest).
bool set_suite(Register& reg, std::uint32_t number, bool into);
// Every place of guest `number` becomes empty; nothing is laid out again.
void send_away(Register& reg, std::uint32_t number);

// The guest at `slot` (0 to 5) among the first six of `group`, in place order.
const std::vector<std::uint8_t>* guest_card(const Register& reg, std::uint32_t group, std::uint32_t slot);
std::vector<std::uint8_t>* find_card(Register& reg, std::uint32_t number);
// The treasure map a guest's card offers, once: its 28 bytes, and the offer cleared.
std::optional<std::array<std::uint8_t, 28>> take_offered_map(std::vector<std::uint8_t>& record);

struct GuestSummary {
  std::string name;
  std::uint32_t number = 0;
  std::uint8_t vocation = 0;
  std::uint8_t level = 0;
  bool in_suite = false;
  bool model_bit = false;
};
// One line a guest in place order; `name_of` turns the card's name codes into text.
std::vector<GuestSummary> guest_list(const Register& reg,
                                     const std::function<std::string(std::span<const std::uint8_t>)>& name_of);

bool is_rest(std::int32_t map_number);
// The model a guest shows in a room, by vocation and model bit.
std::string_view guest_model(std::uint32_t vocation, bool model_bit);
// The placements of a rest-house map with its guest places filled from the
// register (their model and kind 0) or removed; other maps keep theirs.
std::vector<map::npc::Placement> cast_guests(std::vector<map::npc::Placement> placements, const Register& reg,
                                             std::int32_t map_number);

// The player's own profile record, carried whole on every card.
inline constexpr std::size_t PROFILE_LEN = 124;
using Profile = std::array<std::uint8_t, PROFILE_LEN>;
// A new record: born 1 January 2000, from home 300, with no message; the face flag and the
// speech style 1 when the hero's face number is 10 or more. `editor` starts it with title 706.
Profile new_profile(bool face, bool editor = false);
// The stored record (a new one when missing or short) with the face flag and the title the
// card shows: the worn one, else the vocation's default (700 + vocation, 750 + with the face flag).
Profile refresh_profile(std::span<const std::uint8_t> stored, bool face, std::optional<std::uint32_t> worn_title,
                        std::uint32_t vocation);
std::uint32_t profile_word(const Profile& profile, std::size_t word);
std::uint32_t profile_title(const Profile& profile);

// The letters and digits of a name, in order: the stem of the player's own card file.
std::string card_file_stem(std::string_view name);
// Every ".lumotag" file of a folder, in the order the folder lists them; none when it cannot be read.
std::vector<std::filesystem::path> list_card_files(const std::filesystem::path& folder);

}  // namespace lumo::net
