// The saved game: one record of 64 keys, written as the journal's JSON text.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/json.hpp"
#include "runtime/field/appearance.hpp"
#include "runtime/field/ship.hpp"
#include "runtime/grotto/treasure_map.hpp"
#include "runtime/map/attitudes.hpp"
#include "runtime/net/rencontre.hpp"
#include "runtime/party/accolades.hpp"
#include "runtime/party/member.hpp"
#include "runtime/party/skills.hpp"
#include "runtime/party/vpc.hpp"
#include "runtime/scene/quest_entry.hpp"

namespace lumo::save {

// A story thread: stage (major, minor, step), flags, marks.
using Thread = std::tuple<std::array<std::int32_t, 3>, std::vector<std::int32_t>, std::vector<std::int32_t>>;
// The place and heading kept for the flight over the sky map.
using Sky = std::pair<std::array<float, 3>, float>;

// Member initialisers are the values of absent keys.
struct SaveData {
  // A member added here also needs its key in `json_fields`: without one its value never reaches
  // the text, and `write_to` refuses a record whose value differs from the initialiser, because
  // what it reads back is not equal.
  std::string map;
  // A number too large for a float reads as an infinity, such as 1e40 against a maximum near
  // 3.4e38. One bad coordinate is enough for `writable` to zero the whole place and the facing.
  std::array<float, 3> position{};
  float facing = 0;
  // Set along with a repaired place, whose zeros alone could not be told from a real position at
  // the origin.
  bool spawn = false;
  std::array<std::int32_t, 3> story{};
  bool night = false;
  std::vector<std::int32_t> flags;
  std::vector<std::int32_t> marks;
  std::vector<std::int32_t> global;
  std::vector<std::int32_t> items;
  std::int32_t summary = 0;
  // Cut by `writable` to 32 characters, not bytes: 32 letters of two UTF-8 bytes each take 64
  // bytes and stay whole.
  std::string name;
  field::Appearance look;
  std::vector<std::uint32_t> opened;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> bag;
  std::optional<std::array<std::uint32_t, 8>> pocket;
  std::uint32_t gold = 0;
  std::uint32_t exp = 0;
  // A double, so 1e40 is finite here and is kept, where a float member would make it an infinity.
  double playtime = 0;
  // An entry with a non-finite time stays in the list with time 0.
  std::vector<std::pair<std::string, double>> gathered;
  std::optional<std::int32_t> companion;
  // None differs from 0, here and for `mp`: 0 is a saved amount.
  std::optional<std::int32_t> hp;
  std::optional<std::int32_t> mp;
  // `writable` bounds the names here and in `roster`; another list of members would have to join
  // its loop.
  std::vector<party::Member> party;
  std::vector<party::Member> roster;
  std::vector<std::tuple<std::int32_t, std::int32_t, bool>> nodes;
  std::vector<Thread> threads;
  std::uint64_t live = 0;
  // Dropped to none when non-finite, since 0 would pass for a saved time.
  std::optional<float> clock;
  std::vector<std::int32_t> learned;
  party::Seeds seeds;
  std::optional<std::int32_t> revive_map;
  std::uint32_t banked = 0;
  std::uint32_t medals_given = 0;
  bool online_unlocked = false;
  std::vector<std::int32_t> recipes;
  std::vector<std::int32_t> recipes_made;
  std::uint32_t alchemies = 0;
  std::optional<std::uint32_t> hero_vocation;
  // An ordered map yields its keys ascending whatever the order of insertion, so the text does not
  // depend on how the record was filled.
  std::map<std::uint32_t, std::uint32_t> hero_exps;
  std::vector<std::pair<std::int32_t, std::uint8_t>> quests;
  std::vector<scene::QuestEntry> quest_log;
  party::Skills skills;
  std::int32_t express_stop = 0;
  std::map<std::uint32_t, std::uint8_t> hero_revocations;
  bool hero_poisoned = false;
  party::Outfits hero_outfits;
  // When its place, facing or speed is not finite it becomes a default `field::Ship`, not none:
  // the record still has a ship.
  std::optional<field::Ship> ship;
  // One non-finite value among its four floats drops the whole pair.
  std::optional<Sky> sky;
  party::Book bestiary;
  std::vector<std::uint8_t> tactics;
  std::vector<bool> back_line;
  grotto::MapList treasure_maps;
  std::int32_t map_label = 0;
  std::int32_t quest_tally = 0;
  std::int32_t express_landings = 0;
  std::uint32_t guests = 0;
  std::uint32_t royal_guests = 0;
  std::uint8_t realm_visit = 0;
  bool quest_news = false;
  party::VpcState vpc;
  net::RencontreSave rencontre;
  party::Accolades accolades;
  std::optional<map::attitudes::Slots> attitudes;

  // The key's number 0 to 63, or none for a key the record does not have.
  static std::optional<std::size_t> field_index(std::string_view key);

  // `write_to` compares the record with its own text read back before it replaces the journal. NaN
  // is not equal to itself, so a NaN left in a float would fail that check on a good record;
  // `writable` therefore runs first.
  friend bool operator==(const SaveData&, const SaveData&) = default;
};

// The order of this list fixes both the order of the text and the numbers of `field_index`: map is
// 0, spawn 3, opened 13, attitudes 63. A key inserted in the middle shifts the number of each key
// after it.
constexpr auto json_fields(std::type_identity<SaveData>) {
  namespace json = core::json;
  using S = SaveData;
  // Carried by spawn and by each key from opened on; the twelve others up to look go without. A
  // new key needs it so that journals lacking that key still read, with the member's initialiser
  // as the value.
  constexpr auto d = json::Absent::Defaulted;
  return json::fields<S>(
      "SaveData", json::field<&S::map>("map"), json::field<&S::position>("position"), json::field<&S::facing>("facing"),
      json::field<&S::spawn>("spawn", d), json::field<&S::story>("story"), json::field<&S::night>("night"),
      json::field<&S::flags>("flags"), json::field<&S::marks>("marks"), json::field<&S::global>("global"),
      json::field<&S::items>("items"), json::field<&S::summary>("summary"), json::field<&S::name>("name"),
      json::field<&S::look>("look"), json::field<&S::opened>("opened", d), json::field<&S::bag>("bag", d),
      json::field<&S::pocket>("pocket", d), json::field<&S::gold>("gold", d), json::field<&S::exp>("exp", d),
      json::field<&S::playtime>("playtime", d), json::field<&S::gathered>("gathered", d),
      json::field<&S::companion>("companion", d), json::field<&S::hp>("hp", d), json::field<&S::mp>("mp", d),
      json::field<&S::party>("party", d), json::field<&S::roster>("roster", d), json::field<&S::nodes>("nodes", d),
      json::field<&S::threads>("threads", d), json::field<&S::live>("live", d), json::field<&S::clock>("clock", d),
      json::field<&S::learned>("learned", d), json::field<&S::seeds>("seeds", d),
      json::field<&S::revive_map>("revive_map", d), json::field<&S::banked>("banked", d),
      json::field<&S::medals_given>("medals_given", d), json::field<&S::online_unlocked>("online_unlocked", d),
      json::field<&S::recipes>("recipes", d), json::field<&S::recipes_made>("recipes_made", d),
      json::field<&S::alchemies>("alchemies", d), json::field<&S::hero_vocation>("hero_vocation", d),
      json::field<&S::hero_exps>("hero_exps", d), json::field<&S::quests>("quests", d),
      json::field<&S::quest_log>("quest_log", d), json::field<&S::skills>("skills", d),
      json::field<&S::express_stop>("express_stop", d), json::field<&S::hero_revocations>("hero_revocations", d),
      json::field<&S::hero_poisoned>("hero_poisoned", d), json::field<&S::hero_outfits>("hero_outfits", d),
      json::field<&S::ship>("ship", d), json::field<&S::sky>("sky", d), json::field<&S::bestiary>("bestiary", d),
      json::field<&S::tactics>("tactics", d), json::field<&S::back_line>("back_line", d),
      json::field<&S::treasure_maps>("treasure_maps", d), json::field<&S::map_label>("map_label", d),
      json::field<&S::quest_tally>("quest_tally", d), json::field<&S::express_landings>("express_landings", d),
      json::field<&S::guests>("guests", d), json::field<&S::royal_guests>("royal_guests", d),
      json::field<&S::realm_visit>("realm_visit", d), json::field<&S::quest_news>("quest_news", d),
      json::field<&S::vpc>("vpc", d), json::field<&S::rencontre>("rencontre", d),
      json::field<&S::accolades>("accolades", d), json::field<&S::attitudes>("attitudes", d));
}

// The journal's text of a record: pretty JSON, every key in table order.
std::string serialize(const SaveData& data);
// Reads a record from journal text: one value, then only white space.
core::Result<SaveData> deserialize_json(std::string_view text);
// Reads a record from a value tree.
core::Result<SaveData> deserialize_value(core::json::Value value);

}  // namespace lumo::save
