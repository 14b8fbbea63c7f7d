// The guests of the inn's guest rooms speak from the visiting cards that
// other players' games sent: a greeting chosen by the guest's language style
// and today's date, the message written on the card, and once a treasure map
// the card carries. Also `today`, the civil date of the system clock.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/field/talk/talk.hpp"
#include "runtime/grotto/treasure_map.hpp"

namespace lumo::field {

struct Date {
  std::int32_t year = 1970;
  std::uint32_t month = 1;
  std::uint32_t day = 1;
  bool operator==(const Date&) const = default;
};
// The date in UTC of a clock reading in seconds since 1970 (1 January 1970
// for earlier readings), in the proleptic Gregorian calendar.
Date date_of(std::int64_t seconds);
// The date of the system clock.
Date today();

inline constexpr std::size_t CARD_SIZE = 232;
inline constexpr std::size_t CARD_MAP_AT = 80;
inline constexpr std::size_t CARD_MAP_SIZE = 28;
inline constexpr std::int32_t GUEST_FLOOR_FIRST = 50101;
inline constexpr std::int32_t GUEST_FLOOR_LAST = 50523;

struct GuestSeat {
  std::uint32_t room = 0;
  std::uint32_t seat = 0;
  bool operator==(const GuestSeat&) const = default;
};
// The room and seat of placement id `id` on map `map_id`, when the map is a
// guest floor whose room is that placement's room.
std::optional<GuestSeat> guest_seat(std::int32_t map_id, std::int32_t id);

using CardBytes = std::vector<std::uint8_t>;

// What this talk reads of a card; none for a card shorter than 232 bytes.
struct CardFace {
  std::span<const std::uint8_t> name;     // handheld character set
  std::span<const std::uint8_t> message;  // game text
  bool map_waiting = false;
  std::uint32_t room = 0;
  std::uint32_t player = 0;
  std::uint32_t a = 0;
  std::uint32_t b = 0;
};
std::optional<CardFace> read_card(std::span<const std::uint8_t> card);

// The seat-th readable card of the register whose room is `room`.
const CardBytes* guest_card(std::span<const CardBytes> cards, std::uint32_t room, std::uint32_t seat);

std::uint32_t guest_age(Date today, std::uint32_t a);
// 7 Christmas, 6 the fourteenth of February, 5 New Year, 8 the birthday, else 3 or 4.
std::uint32_t greeting_kind(Date today, std::uint32_t a, std::uint32_t b);
using GreetingRows = std::vector<std::vector<std::string>>;
std::string greeting_of(const GreetingRows& rows, std::uint32_t style, std::uint32_t kind);
// The home as the signed 10-bit number of word B.
std::int32_t guest_home(std::uint32_t b);
// The treasure map of a card's 28-byte record.
grotto::TreasureMap card_map(std::span<const std::uint8_t> record,
                             const std::function<std::string(std::span<const std::uint8_t>)>& decode);

// The texts and records a guest's talk reads.
class GuestHost {
 public:
  virtual ~GuestHost() = default;
  virtual std::vector<CardBytes>& cards() = 0;
  virtual Date today() const = 0;
  virtual GreetingRows greeting_rows() = 0;
  // Cleaned texts of the profile table and of the talk table.
  virtual std::optional<std::string> profile_text(std::uint32_t id) = 0;
  virtual std::optional<std::string> talk_text(std::uint32_t id) = 0;
  // A title's name from the titles table; none when it has none.
  virtual std::optional<std::string> title_name(std::uint32_t title, bool female) = 0;
  virtual std::string name_of(std::span<const std::uint8_t> handheld) = 0;
  virtual std::string decode(std::span<const std::uint8_t> game_text) = 0;
  virtual std::string map_name(const grotto::TreasureMap& map) = 0;
  virtual grotto::MapList& maps() = 0;
  virtual bool hero_masculine() const = 0;
};

// The guest's whole text, or none when the character is no guest.
std::optional<std::string> guest_text(GuestHost& host, std::int32_t map_id, std::int32_t id,
                                      std::string_view hero_name);

// The guest speaks: turns to the hero, is talked to, and the window opens.
// False when the character is no guest.
bool guest_talk(Talk& talk, TalkHost& talk_host, GuestHost& host, std::int32_t map_id, std::size_t index);

}  // namespace lumo::field
