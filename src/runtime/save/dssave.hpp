// The handheld game's save file and its import into a journal.
//
// The file is a run of 0x8000-byte slots; slot 0 holds the journal, slot 1
// the quick save. A slot, little-endian, from its first byte:
//   0x10  u32  CRC-32 of 0x14..0x23        0x14  u8  quick-save flag (not 0: quick)
//   0x15  u8   in use (0: empty)            0x18  8   version tag, ends at a 0 byte, "save..."
//   0x24  u32  CRC-32 of 0x28..0x83         0x84  u32 CRC-32 of 0x88..0x6FE3 (the data block)
// The data block holds the 13 character records (572 bytes each from 136),
// the team and waiting counts, the pockets, then the journal fields read by
// `party_records`.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "runtime/field/appearance.hpp"
#include "runtime/map/guests.hpp"
#include "runtime/party/member.hpp"
#include "runtime/save/save_data.hpp"
#include "runtime/save/save_world.hpp"

namespace lumo::save::dssave {

inline constexpr std::size_t SLOT_SIZE = 0x8000;
// Nothing past the first two slots is read.
inline constexpr std::size_t USED_BYTES = 2 * SLOT_SIZE;
inline constexpr std::size_t RECORD_SIZE = 572;
inline constexpr std::size_t RECORDS = 13;

// A checked slot. `bytes` borrows the caller's buffer.
struct DsSlot {
  std::span<const std::uint8_t> bytes;
  std::string tag;
  bool quick = false;
};

// Checks slot `index` of a file: in range, long enough, in use, its three checksums, its tag.
core::Result<DsSlot> slot(std::span<const std::uint8_t> file, std::uint64_t index);
// "sauvegarde trop courte ({} octets)".
core::Error too_short(std::uint64_t length);
// The slot to import: the quick save when it checks and is one, else the journal when it checks.
std::optional<std::uint8_t> find_valid(std::span<const std::uint8_t> file);

// The handheld character code.
std::optional<char32_t> char_of_code(std::uint8_t code);
std::optional<std::uint8_t> code_of_char(char32_t c);
// Codes up to the first 0; a code without character becomes "?".
std::string ds_text_to_utf8(std::span<const std::uint8_t> codes);
// Characters without code are skipped; at most `max` codes.
std::vector<std::uint8_t> utf8_to_ds_text(std::string_view text, std::size_t max);

// One character record as read.
struct MemberForm {
  std::string name;
  std::vector<std::uint32_t> learned;
  std::array<std::optional<std::uint32_t>, 10> equipment{};
  std::uint32_t vocation = 0;  // as stored: any number
  std::array<std::uint32_t, 13> exps{};
  std::array<std::array<std::uint32_t, 9>, 13> seeds{};
  std::uint32_t hp = 0;
  std::uint32_t mp = 0;
  std::uint32_t skin = 0;
  std::uint32_t eyes = 0;
  std::uint32_t hair_colour = 0;
  std::array<std::uint16_t, 2> build{4096, 4096};
  std::uint16_t skill_pool = 0;
  std::array<std::uint8_t, 27> skill_trees{};
  bool female = false;
  bool dead = false;
};

struct BagEntry {
  std::uint32_t id = 0;
  std::uint32_t count = 0;
};

struct DsThread {
  std::array<std::int32_t, 3> stage{};
  std::vector<std::int32_t> flags;
  std::vector<std::int32_t> marks;
};

struct Recipe {
  std::int32_t id = 0;
  bool known = false;
  bool made = false;
};

// Everything the import takes from a slot.
struct DsJournal {
  std::vector<MemberForm> team;  // the hero first
  std::vector<MemberForm> waiting;
  std::vector<party::Pocket> pockets;  // in `team` order
  std::vector<std::uint32_t> pocket_items;

  std::vector<BagEntry> bag;
  std::array<DsThread, 5> threads;
  std::vector<std::int32_t> global;
  std::vector<std::pair<std::int32_t, std::uint8_t>> quests;
  std::vector<scene::QuestEntry> quest_log;
  std::vector<Recipe> recipes;
  std::set<std::uint16_t> earned;
  std::vector<std::optional<core::json::Hex>> places;
  std::uint32_t total = 0;
  std::uint32_t rank = 1;
  core::json::Hex card;
  std::uint32_t canvassed = 0;
  std::array<std::uint8_t, 6> player_id{};
  party::Records records;
  std::optional<party::FirstClear> first_clear;
  std::uint16_t end_title = 0;
  std::uint16_t worn_title = 0;
  std::uint32_t gold = 0;
  std::uint32_t banked = 0;
  std::uint32_t medals = 0;
  map::attitudes::Slots attitudes{};
  std::uint16_t revive_map = 0;
  std::uint8_t express_stop = 0;
  std::uint32_t royal_guests = 0;
  std::array<std::int32_t, 3> story{};
  std::int32_t summary = 0;
  std::uint32_t alchemies = 0;
  std::uint32_t playtime = 0;  // seconds
  std::uint8_t live = 0;
  std::vector<party::Offer> stock;
  std::int64_t expires = 0;
  bool quick = false;
  std::uint16_t quick_map = 0;
  std::uint16_t quick_facing = 0;
  std::array<std::int32_t, 3> quick_position{};
};

// Decodes one 572-byte character record.
MemberForm decode_record(std::span<const std::uint8_t, RECORD_SIZE> record);
// The look of a character record.
field::Appearance appearance(const MemberForm& form, const SaveWorld& world);
// A character record as a companion.
party::Member guest_member(const MemberForm& form, const SaveWorld& world);
// A story guest of the preset table as a companion in `vocation`: a new
// member with the default look, then the preset's look applied as a
// character record's is: the build of its body type, its skin, eyes and hair
// colour (the preset's 3-bit and two 4-bit look values), and the items of its
// first ten slots in the record's ten equipment places. An empty place keeps
// the default piece.
party::Member guest_appearance(const map::GuestPreset& preset, std::uint32_t vocation, const SaveWorld& world);
// Checks the slot and reads the characters and the journal fields.
core::Result<DsJournal> party_records(std::span<const std::uint8_t> file, std::uint64_t index);
// Seconds since 1970 of a packed date (year, month, day, hour, minute); 0 when it is no date.
std::int64_t expiry(std::uint32_t packed);
core::Result<SaveData> to_save_data(const DsJournal& journal, const SaveWorld& world);
// The slot of a handheld save file as a saved game.
core::Result<SaveData> import(std::span<const std::uint8_t> file, std::uint64_t index, const SaveWorld& world);

// The same, resolved against the extracted game files (`item_names`).
core::Result<SaveData> import(std::span<const std::uint8_t> file, std::uint64_t index, const Assets& assets);

// The first `USED_BYTES` of a handheld save file: nothing past its two slots
// is read, whatever the file's size. Errors read "{path} : {reason}".
core::Result<std::vector<std::uint8_t>> read_save_file(const std::filesystem::path& path);

}  // namespace lumo::save::dssave
