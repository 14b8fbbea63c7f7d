/*
 * Turns a visiting card's bytes into what a guest says and changes the card as it is said. A talk
 * starts in guest_talk, which has guest_text match the placement to a room and seat, find the card
 * there and build a greeting from its bit fields and today's date. The card's own message and a
 * treasure map may follow as further pages. Cards and map list belong to the host and are edited
 * in place. Every refusal comes before the first edit, so a character who is no guest changes
 * nothing.
 */
#include "runtime/field/talk/guest_card.hpp"

#include <chrono>
#include <cmath>

#include "runtime/battle/data/grammar.hpp"

namespace lumo::field {
namespace {

// Reads four bytes, lowest first, so 34 12 00 00 gives 0x1234. It checks no bounds: callers make
// sure that at + 3 lies inside the span.
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8U |
         static_cast<std::uint32_t>(b[at + 2]) << 16U | static_cast<std::uint32_t>(b[at + 3]) << 24U;
}

// Up to the first zero byte, at most `max` bytes.
std::span<const std::uint8_t> until_zero(std::span<const std::uint8_t> b, std::size_t at, std::size_t max) {
  // The subspan needs at + max within the span. The message field just fits: 116 + 116 is the 232
  // bytes of CARD_SIZE. Text that fills its field has no zero byte and is returned whole.
  auto s = b.subspan(at, max);
  for (std::size_t k = 0; k < s.size(); ++k)
    if (s[k] == 0) return s.first(k);
  return s;
}

// Indexed by the tens of a placement id less one, so the order of the rooms matters: ids 1 to 6
// are room 2, ids 61 to 66 room 10.
constexpr std::array<std::uint32_t, 7> ROOMS{2, 3, 4, 5, 6, 9, 10};
constexpr std::uint32_t SEATS = 6;
constexpr std::uint32_t AGE_MAX = 510;

std::string trimmed(std::string_view s) {
  constexpr std::string_view WS = " \t\r\n\f\v";
  const auto a = s.find_first_not_of(WS);
  if (a == std::string_view::npos) return {};
  return std::string(s.substr(a, s.find_last_not_of(WS) - a + 1));
}

// The search resumes after the inserted text, so a replacement that contains `what` is not
// replaced again. `what` must not be empty, or the loop would not end.
void replace_all(std::string& s, std::string_view what, std::string_view with) {
  for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
}

// The player number is the word at byte 16 without its two lowest bits. A card too short to hold
// it counts as player 0.
std::uint32_t player_of(const CardBytes& c) { return c.size() >= 20 ? le32(c, 16) >> 2U : 0; }

}  // namespace

Date date_of(std::int64_t seconds) {
  using namespace std::chrono;
  // Stops negative readings here, because the division below rounds toward zero and would put the
  // last day before 1970 on 1 January 1970.
  if (seconds < 0) return {};
  const year_month_day d{sys_days{days{seconds / 86400}}};
  return {static_cast<int>(d.year()), static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day())};
}

Date today() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return date_of(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

// Both numbers must agree on the room. Id 23 gives 22, so entry 2 of ROOMS (room 4) and seat 2,
// and it is a guest on map 50204 but not on 50205. Ids 7 to 10 of each ten are no seat.
std::optional<GuestSeat> guest_seat(std::int32_t map_id, std::int32_t id) {
  if (map_id < GUEST_FLOOR_FIRST || map_id > GUEST_FLOOR_LAST) return std::nullopt;
  const auto room = static_cast<std::uint32_t>(map_id % 100);
  if (std::ranges::find(ROOMS, room) == ROOMS.end()) return std::nullopt;
  if (id < 1 || id > 66) return std::nullopt;
  const auto g = static_cast<std::uint32_t>(id - 1);
  if (g / 10 >= ROOMS.size() || g % 10 >= SEATS) return std::nullopt;
  if (ROOMS[g / 10] != room) return std::nullopt;
  return GuestSeat{room, g % 10};
}

// The name and message are views into `card`, so the bytes must outlive the returned face.
std::optional<CardFace> read_card(std::span<const std::uint8_t> card) {
  // A shorter record cannot hold the fields read here: no guest.
  if (card.size() < CARD_SIZE) return std::nullopt;
  return CardFace{.name = until_zero(card, 0, 11),
                  .message = until_zero(card, 116, 116),
                  .map_waiting = (card[11] & 0x80U) != 0,
                  .room = static_cast<std::uint32_t>(card[12] >> 4U),
                  .player = le32(card, 16) >> 2U,
                  .a = le32(card, 108),
                  .b = le32(card, 112)};
}

// Seats count only readable cards of this room, in list order, so removing one moves the later
// guests of the room up a seat. The pointer holds until the card list changes.
const CardBytes* guest_card(std::span<const CardBytes> cards, std::uint32_t room, std::uint32_t seat) {
  std::uint32_t n = 0;
  for (const CardBytes& c : cards) {
    const auto face = read_card(c);
    if (!face || face->room != room) continue;
    if (n++ == seat) return &c;
  }
  return nullptr;
}

std::uint32_t guest_age(Date today, std::uint32_t a) {
  const auto year = static_cast<std::int64_t>(a & 0xFFFU);
  const std::uint32_t month = (a >> 12U) & 0xFU;
  const std::uint32_t day = (a >> 16U) & 0x1FU;
  std::int64_t age = std::max<std::int64_t>(0, std::int64_t{today.year} - year);
  // The pair compares month first, then day, and takes a year off before the birthday: born 15
  // June 2000, a guest is 23 on 1 March 2024.
  if (std::pair{today.month, today.day} < std::pair{month, day}) age = std::max<std::int64_t>(0, age - 1);
  return static_cast<std::uint32_t>(std::min<std::int64_t>(age, AGE_MAX));
}

// The order decides when dates coincide: a guest born on 25 December gets 7, not 8.
std::uint32_t greeting_kind(Date today, std::uint32_t a, std::uint32_t b) {
  if (today.month == 12 && today.day == 25) return 7;
  if (today.month == 2 && today.day == 14) return 6;
  if (today.month == 1 && today.day == 1) return 5;
  if (today.month == ((a >> 12U) & 0xFU) && today.day == ((a >> 16U) & 0x1FU)) return 8;
  if ((a >> 31U) == 0 && (b & 0x1FFU) != 0x1FFU) return 3;
  return 4;
}

std::string greeting_of(const GreetingRows& rows, std::uint32_t style, std::uint32_t kind) {
  if (style >= rows.size()) return {};
  const auto& row = rows[style];
  // A row without this kind falls back to its entry 4: a row of five texts answers kind 7 with
  // row[4]. A shorter row gives an empty greeting.
  if (row.size() > kind) return row[kind];
  if (row.size() >= 5) return row[4];
  return {};
}

std::int32_t guest_home(std::uint32_t b) {
  const auto raw = static_cast<std::int32_t>((b >> 9U) & 0x3FFU);
  // Sign extension of ten bits: 511 stays 511, 512 becomes -512 and 1023 becomes -1.
  return raw >= 512 ? raw - 1024 : raw;
}

grotto::TreasureMap card_map(std::span<const std::uint8_t> r,
                             const std::function<std::string(std::span<const std::uint8_t>)>& decode) {
  grotto::TreasureMap m;
  const std::uint8_t f = r[0];
  // The lowest set bit wins, so flags 6 give state 2. The kind is chosen the same way from bits 3
  // and 4.
  m.state = (f & 1U) ? 1 : (f & 2U) ? 2 : (f & 4U) ? 3 : 0;
  m.kind = (f & 8U) ? 1 : (f & 16U) ? 2 : 0;
  m.chosen = (f & 32U) != 0;
  m.discoverer = decode(until_zero(r, 1, 10));
  m.conqueror = decode(until_zero(r, 11, 10));
  m.location = r[21];
  m.loot_taken = static_cast<std::uint8_t>(r[22] & 7U);
  m.quality = r[23];
  m.legend_level = r[24];
  m.seed = static_cast<std::uint16_t>(r[26] | r[27] << 8U);
  return m;
}

std::optional<std::string> guest_text(GuestHost& host, std::int32_t map_id, std::int32_t id,
                                      std::string_view hero_name) {
  const auto seat = guest_seat(map_id, id);
  if (!seat) return std::nullopt;
  std::vector<CardBytes>& cards = host.cards();
  const CardBytes* card = guest_card(cards, seat->room, seat->seat);
  if (!card) return std::nullopt;
  const std::uint32_t player = player_of(*card);
  CardBytes* own = nullptr;
  // The seat's card only names the player. The text and the edits use the first readable card with
  // that player number, which can be an earlier one in the list.
  for (CardBytes& c : cards)
    if (read_card(c) && player_of(c) == player) {
      own = &c;
      break;
    }
  if (!own) return std::nullopt;
  (*own)[15] = static_cast<std::uint8_t>((*own)[15] & ~0x40U);
  // `face` views this copy, not the stored card, so the name, message and map record stay as read
  // while the card's flags change.
  const CardBytes copy = *own;
  const CardFace face = *read_card(copy);

  const std::string name = host.name_of(face.name);
  const Date date = host.today();
  const std::uint32_t age = guest_age(date, face.a);
  const std::uint32_t kind = greeting_kind(date, face.a, face.b);
  const std::string greeting = greeting_of(host.greeting_rows(), (face.a >> 21U) & 0xFU, kind);
  const auto home_id = static_cast<std::uint32_t>(10000 + guest_home(face.b));
  // The signed home keeps the id between 9488 and 10511, so the cast never sees a negative number.
  // A home without a text uses text 10300.
  const std::string home = host.profile_text(home_id).value_or(host.profile_text(10300).value_or(""));
  const std::uint32_t t = (face.b >> 19U) & 0x7FFU;
  const bool female = (face.a & (1U << 25U)) != 0;
  std::string title = host.title_name(t, female).value_or("");
  // Titles the table cannot name come from other texts: 705 reads talk text 5, and 850 reads
  // profile text 20850.
  if (title.empty()) {
    if (t >= 700 && t <= 799)
      title = host.talk_text(t - 700).value_or("");
    else if (t >= 800 && t <= 999)
      title = host.profile_text(t + 20000).value_or("");
  }
  battle::grammar::Context ctx;
  ctx.strings = {name, home, title};
  ctx.values = {age, 0, 0, 0};
  std::string text = battle::grammar::render(greeting, ctx);
  if (const std::string message = trimmed(host.decode(face.message)); !message.empty())
    text = text + "<PAGE>//" + name + "// " + message;

  // The map waits on the card while the player's list has no room for it.
  grotto::MapList& maps = host.maps();
  if (face.map_waiting && maps.maps.size() < grotto::MAX_MAPS) {
    (*own)[11] = static_cast<std::uint8_t>((*own)[11] & ~0x80U);
    const auto record = std::span(copy).subspan(CARD_MAP_AT, CARD_MAP_SIZE);
    grotto::TreasureMap map = card_map(record, [&](auto b) { return host.decode(b); });
    std::string gift = host.talk_text(202).value_or("");
    replace_all(gift, "<tmap_sec1>", host.map_name(map));
    // The unused tags go before the grammar renders the line, and the map's name is already in
    // place by then.
    for (const std::string_view gone : {"<tmap_sec2>", "<tmap_sec3>", "<str_6>"}) replace_all(gift, gone, "");
    const battle::Noun actor = battle::Noun::proper(hero_name, host.hero_masculine());
    const battle::Noun target = battle::Noun::proper(name, !female);
    battle::grammar::Context g;
    g.actor = &actor;
    g.target = &target;
    gift = battle::grammar::render(gift, g);
    if (maps.add(std::move(map))) text = text + "<PAGE>" + gift;
  }
  return text;
}

bool guest_talk(Talk& talk, TalkHost& talk_host, GuestHost& host, std::int32_t map_id, std::size_t index) {
  const auto npcs = talk_host.npcs();
  if (index >= npcs.size()) return false;
  const Placement& guest = npcs[index];
  const auto text = guest_text(host, map_id, guest.id, talk_host.hero_name());
  if (!text) return false;
  const Vec3 hero = talk_host.hero_position();
  // The angle is measured from the z axis toward x: a hero straight along +z gives 0, one along +x
  // a quarter turn.
  talk.turned[guest.id] = std::atan2(hero.x - guest.position.x, hero.z - guest.position.z);
  talk.talking = Talking{index, guest.id};
  talk.dialogue = Dialogue::make(*text, talk_host.hero_name(), talk_host.context(guest.id, 0));
  return true;
}

}  // namespace lumo::field
