/*
 * Turns a character's look into model pieces, texture files, palette replacements and motion
 * folders. Outfit::of drives the work: a Chooser looks up item data and turns it into file
 * numbers, skin ramps and worn gear, falling back to fixed items or the look's own numbers where
 * data is missing. The torso and weapon items then go through motion_class to name a MotionSet,
 * whose folder lists have the form that motions() loads. Motion classes and motion tables are
 * cached per thread, so the caches need no lock.
 */
#include "runtime/hero/outfit.hpp"

#include <algorithm>
#include <map>
#include <tuple>

#include <fmt/format.h>

#include "core/checked.hpp"
#include "formats/bytes.hpp"
#include "formats/cfgbin.hpp"
#include "runtime/battle/data/data.hpp"

namespace lumo::hero {
namespace {

using field::Appearance;

// The palette entries of the character colour table.
constexpr std::uint16_t kEyebrows = 0x64;
constexpr std::uint16_t kEyes = 0x68;

// Order counts: the same replacements listed in another order compare as different.
bool same_recolor(const gfx::Recolor& a, const gfx::Recolor& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const auto& x, const auto& y) { return x.index == y.index && x.color == y.color; });
}

// The integer values of every entry of the palette table, by entry id (the
// first entry of an id holds); empty when the table is missing or unreadable.
using Palette = std::map<std::uint16_t, std::vector<std::uint16_t>>;

Palette read_palette(const Assets& assets) {
  Palette out;
  const auto bytes = assets.read(PALETTE_TABLE);
  if (!bytes) return out;
  const auto table = formats::CfgBin::parse(*bytes);
  if (!table) return out;
  for (const auto& entry : table->entries) {
    if (out.contains(entry.id)) continue;
    std::vector<std::uint16_t>& values = out[entry.id];
    // Values that are not integers are skipped, so later integers move up; row positions count
    // integers only.
    for (const auto& v : entry.values)
      if (const auto* i = std::get_if<formats::cfgbin::Int>(&v)) values.push_back(static_cast<std::uint16_t>(i->value));
  }
  return out;
}

// Row `index` of `n` values of entry `id`: values n·index to n·index + n − 1,
// listed from palette slot `slot`. The index is a look field that may hold any
// number: computed without wrapping, a row past the table gives nothing.
gfx::Recolor row_at(const Palette& palette, std::uint16_t id, std::uint64_t n, std::uint64_t index,
                    std::uint32_t slot) {
  gfx::Recolor out;
  const auto hit = palette.find(id);
  if (hit == palette.end()) return out;
  const std::vector<std::uint16_t>& values = hit->second;
  const std::uint64_t start = n * index;
  // The first test catches an index so large that n·index wrapped to a small start. With n = 4,
  // index 2 and 10 values, start is 8 and end is cut from 12 to 10, so a partial row of two
  // entries comes back.
  if (index > values.size() || start >= values.size()) return out;
  const std::uint64_t end = std::min<std::uint64_t>(start + n, values.size());
  for (std::uint64_t k = start; k < end; ++k)
    out.push_back({slot + static_cast<std::uint32_t>(k - start), values[static_cast<std::size_t>(k)]});
  return out;
}

// Item lookups for one look, remembered for the life of the object. It holds references to the
// store and the look, so both must outlive it.
struct Chooser {
  const Assets& assets;
  const Appearance& look;
  Palette palette;
  std::map<std::uint32_t, std::optional<battle::data::EquipmentValues>> looks;

  // Misses are stored as well, so an unknown item is looked up once. The returned reference stays
  // valid while other items are added, because map nodes do not move.
  const std::optional<battle::data::EquipmentValues>& item(std::uint32_t id) {
    const auto hit = looks.find(id);
    if (hit != looks.end()) return hit->second;
    return looks.emplace(id, battle::data::equipment(assets, id)).first->second;
  }
  bool has(std::uint32_t id) { return item(id).has_value(); }
  std::optional<char> letter(std::uint32_t id) {
    const auto& v = item(id);
    if (!v) return std::nullopt;
    return static_cast<char>((*v)[0]);
  }
  // The model number for this character; the other sex's when it is 999.
  std::uint32_t number(std::uint32_t id, std::uint32_t fallback) {
    // Value 1 is the man's number and value 2 the woman's. The fallback serves unknown items only:
    // if both numbers are 999, the result is 999.
    const auto& v = item(id);
    if (!v) return fallback;
    const std::uint32_t mine = look.female() ? (*v)[2] : (*v)[1];
    const std::uint32_t other = look.female() ? (*v)[1] : (*v)[2];
    return mine == 999 ? other : mine;
  }
  // The skin ramp of the item's shade code at `slot`, for the look's skin tone.
  gfx::Recolor skin(std::uint32_t id, std::uint32_t slot) {
    const auto& v = item(id);
    if (!v) return {};
    // Value 3 holds the man's shade code and value 4 the woman's; the code selects both the
    // palette entry and the row length. Code 2 with skin tone 3 and slot 2 takes values 12 to 15
    // of entry 0x66 into slots 2 to 5. Other codes leave the texture colours alone.
    switch (look.female() ? (*v)[4] : (*v)[3]) {
      case 1: return row_at(palette, 0x65, 2, look.skin, slot);
      case 2: return row_at(palette, 0x66, 4, look.skin, slot);
      case 4: return row_at(palette, 0x67, 8, look.skin, slot);
      default: return {};
    }
  }
  // The order of the worn list decides between two items with the same letter. Unknown items have
  // no letter and so cannot match.
  std::optional<std::uint32_t> first_worn(char wanted) {
    for (const std::uint32_t id : look.worn)
      if (letter(id) == wanted) return id;
    return std::nullopt;
  }
};

// An item number from a base and a look field; saturates instead of wrapping
// onto an unrelated item.
std::uint32_t plus(std::uint32_t base, std::uint32_t n) {
  return core::saturating_cast<std::uint32_t>(std::uint64_t{base} + n);
}

std::string in_hero_dir(std::string_view file) { return fmt::format("{}/{}", HERO_DIR, file); }

std::string set_dir(std::string_view name, std::string_view suffix) {
  return fmt::format("{}/{}{}.chr", MOTION_DIR, name, suffix);
}

}  // namespace

// Outfit's defaulted comparison relies on this for its pieces; the texture lists must match in
// order too.
bool operator==(const Piece& a, const Piece& b) {
  return a.model == b.model && same_recolor(a.recolor, b.recolor) &&
         std::equal(
             a.textures.begin(), a.textures.end(), b.textures.begin(), b.textures.end(),
             [](const auto& x, const auto& y) { return x.first == y.first && same_recolor(x.second, y.second); });
}

std::optional<char> hair_under(std::optional<std::uint32_t> head_model, bool male_9001) {
  if (!head_model) return 'a';
  // Indexed by the model number's hundred. The length is given explicitly because the table
  // contains zero characters, at which a plain string constructor would stop. Model 312 gives 'c',
  // or 'f' with male_9001; model 512 meets a zero and hides the hair, as does any number from 1000
  // up.
  constexpr std::string_view kTable("bbdcc\0cea\0", 10);
  const std::uint32_t hundred = *head_model / 100;
  if (hundred >= kTable.size()) return std::nullopt;
  const char letter = kTable[hundred];
  if (letter == '\0') return std::nullopt;
  if (letter == 'c' && hundred == 3 && male_9001) return 'f';
  return letter;
}

std::optional<std::uint32_t> weapon_kind(std::uint32_t item) {
  if (item >= 19000 && item < 19100) return 2;
  if (item >= 19100 && item < 19200) return 9;
  // This range check keeps the index below within 0 to 9. Item 20350, for example, has index 3 and
  // gives kind 4.
  if (item < 20000 || item >= 21000) return std::nullopt;
  constexpr std::array<std::uint32_t, 10> kByHundred{0, 7, 8, 4, 3, 1, 5, 10, 6, 11};
  return kByHundred[(item - 20000) / 100];
}

std::optional<std::uint8_t> motion_class(const Assets& assets, std::uint32_t item) {
  // Keyed by the store too, so that a store opened anew (a new import, mods
  // toggled) never answers from another store's table.
  thread_local std::map<std::pair<std::uint64_t, std::uint32_t>, std::optional<std::uint8_t>> cache;
  const auto key = std::make_pair(assets.serial(), item);
  if (const auto hit = cache.find(key); hit != cache.end()) return hit->second;
  const auto answer = [&]() -> std::optional<std::uint8_t> {
    const auto file = assets.read(ITEM_TABLE);
    // The size check guarantees the two header reads below, which are dereferenced without a test.
    if (!file || file->size() < 4) return std::nullopt;
    const formats::Bytes bytes(*file);
    const std::uint64_t count = *formats::read_u16(bytes, 0);
    const std::uint64_t rows = *formats::read_u16(bytes, 2) & 0x7FFF;
    for (std::uint64_t k = 0; k < count; ++k) {
      // A 12-byte header is followed by `count` item records of 32 bytes, then by the extra rows
      // of the same size. The id sits at byte 24 of a record, so once it has been read, the word
      // at byte 0 is in bounds too.
      const std::uint64_t at = 12 + 32 * k;
      const auto id = formats::read_u16(bytes, at + 24);
      if (!id) return std::nullopt;
      if (*id != (item & 0xFFFF)) continue;
      const std::uint64_t j = *formats::read_u32(bytes, at);
      if (j >= rows) return std::nullopt;
      // Extra row j comes after the item records: with count = 100 and j = 5 the word is at 12 +
      // 32·105 + 4 = 3376.
      const auto word = formats::read_u32(bytes, 12 + 32 * (count + j) + 4);
      if (!word) return std::nullopt;
      return static_cast<std::uint8_t>((*word >> 12) & 0xFF);
    }
    return std::nullopt;
  }();
  // Failures are cached like answers, so an item without a class does not cause the table to be
  // read again.
  cache.emplace(key, answer);
  return answer;
}

namespace {

inline constexpr std::string_view kSkillDirs = "data/chara";

// "ms", digits, "_" and at least one more character.
bool skill_stem(std::string_view stem) {
  if (!stem.starts_with("ms")) return false;
  std::size_t i = 2;
  while (i < stem.size() && stem[i] >= '0' && stem[i] <= '9') ++i;
  // Digits must have been found and something must follow the underscore: "ms12_a" passes, "ms_a"
  // and "ms12_" do not.
  return i > 2 && i + 1 < stem.size() && stem[i] == '_';
}

}  // namespace

event::Motions motions(const Assets& assets, const std::vector<std::string>& dirs, std::size_t nodes, bool skills) {
  using Key = std::tuple<std::uint64_t, std::vector<std::string>, std::size_t>;
  thread_local std::map<Key, event::MotionMap> cache;
  Key key{assets.serial(), dirs, nodes};
  // The extra list element keeps tables with skills apart from those without; it only marks the
  // key and is not loaded as a folder.
  if (skills) std::get<1>(key).emplace_back("ms_");
  if (const auto hit = cache.find(key); hit != cache.end()) return std::make_shared<event::MotionMap>(hit->second);
  auto table = std::make_shared<event::MotionMap>();
  for (const std::string& dir : dirs) event::load_motions(assets, dir, nodes, *table);
  if (skills) {
    for (const std::string& name : assets.dirs_in(kSkillDirs)) {
      if (!name.ends_with(".chr")) continue;
      const std::string stem = name.substr(0, name.size() - 4);
      if (!skill_stem(stem)) continue;
      // Loaded into a separate map so that only the "skill" motion reaches the result, renamed to
      // the folder's stem; the folder's other motions would otherwise mix with the body's.
      event::MotionMap scratch;
      event::load_motions(assets, fmt::format("{}/{}", kSkillDirs, name), nodes, scratch);
      if (const auto skill = scratch.find(std::string_view("skill")); skill != scratch.end())
        table->insert_or_assign(stem, skill->second);
    }
  }
  cache.emplace(std::move(key), *table);
  return table;
}

MotionSet MotionSet::of(const Assets& assets, std::uint32_t body_item, std::optional<std::uint32_t> weapon_item,
                        bool female) {
  const auto body = motion_class(assets, body_item);
  // A missing class and class 0 both become 2 for the body, while the weapon's class may stay 0.
  // Classes 2 and 1 give "mp0201"; if that set has no "n" folder, the name falls back to "mp0200".
  const std::uint32_t body_class = body && *body != 0 ? *body : 2;
  std::uint32_t weapon_class = 0;
  if (weapon_item)
    if (const auto c = motion_class(assets, *weapon_item)) weapon_class = *c;
  MotionSet set{fmt::format("mp{:02}{:02}", body_class, weapon_class), female};
  if (!assets.is_dir(set_dir(set.name, "n"))) set.name = fmt::format("mp{:02}00", body_class);
  return set;
}

namespace {

std::string sex_aware(const Assets& assets, const MotionSet& set, std::string_view suffix) {
  // The woman's folder swaps the leading "m" for "w", so "mp0201" becomes "wp0201", and is used
  // only if it exists. The empty check matters because substr(1) throws on an empty name.
  if (set.female && !set.name.empty()) {
    const std::string woman = fmt::format("{}/w{}{}.chr", MOTION_DIR, std::string_view(set.name).substr(1), suffix);
    if (assets.is_dir(woman)) return woman;
  }
  return set_dir(set.name, suffix);
}

}  // namespace

std::vector<std::string> MotionSet::field_dirs(const Assets& assets) const {
  return {sex_aware(assets, *this, "n"), set_dir(name, "ne")};
}

std::vector<std::string> MotionSet::battle_dirs(const Assets& assets) const {
  std::vector<std::string> dirs{sex_aware(assets, *this, "n"), sex_aware(assets, *this, "f")};
  for (const std::string_view x : {"b", "be", "bi", "bm", "s"}) dirs.push_back(set_dir(name, x));
  return dirs;
}

std::string MotionSet::weapon_dir() const { return set_dir(name, "bw"); }

Outfit Outfit::of(const Assets& assets, const Appearance& look) {
  Chooser c{assets, look, read_palette(assets), {}};
  const std::uint32_t body_item = plus(13000, look.body);
  const std::uint32_t body_number = c.number(body_item, look.body);

  const auto gloves = c.first_worn('g');
  const std::uint32_t body_arms = plus(14000, look.body);
  // Worn gloves win, then the torso's own arms item, then the fixed item 8010.
  const std::uint32_t arms_item = gloves ? *gloves : c.has(body_arms) ? body_arms : 8010;
  const std::string arms_texture = gloves ? fmt::format("p_g{:03}.nsbtx", c.number(*gloves, 0))
                                          : fmt::format("p_a{:03}.nsbtx", c.number(arms_item, body_number));

  const std::uint32_t legs_item = plus(16000, look.legs);
  const std::uint32_t own_feet = plus(17000, look.feet);
  const std::uint32_t feet_item = c.has(own_feet) ? own_feet : 994;
  // Shared by the dressed and the bare legs, so the footwear stays on when the legs are bare.
  const std::vector<std::pair<std::string, gfx::Recolor>> feet_textures{
      {in_hero_dir(fmt::format("p_r{:03}.nsbtx", c.number(feet_item, look.feet))), c.skin(feet_item, 2)}};

  std::optional<std::uint32_t> hair_item;
  // The first item whose number is ten times the hair style wins: style 3 looks for number 30. The
  // product is taken in 64 bits so that it cannot wrap.
  for (std::uint32_t k = 9000; k <= 9010 && !hair_item; ++k)
    if (c.has(k) && std::uint64_t{c.number(k, 0)} == std::uint64_t{look.hair} * 10) hair_item = k;
  const gfx::Recolor hair_recolor = hair_item ? c.skin(*hair_item, 8) : gfx::Recolor{};

  const auto headgear = c.first_worn('m');
  const auto shield = c.first_worn('s');
  // The look's own weapon takes precedence over a worn item with letter 'w'.
  const std::optional<std::uint32_t> weapon_item =
      look.weapon > 0 ? std::optional(plus(20000, look.weapon)) : c.first_worn('w');
  const auto variant =
      hair_under(headgear ? std::optional(c.number(*headgear, 0)) : std::nullopt, !look.female() && hair_item == 9001U);

  Outfit o;
  o.body = {
      fmt::format("p_b{:03}", body_number), c.skin(body_item, 2), {{in_hero_dir(arms_texture), c.skin(arms_item, 2)}}};
  o.legs = {fmt::format("p_p{:03}", c.number(legs_item, look.legs)), c.skin(legs_item, 2), feet_textures};
  // Style 3 with variant 'a' names model "p_h030a"; with hair colour 2 its texture file is
  // "p_h032a.nsbtx".
  if (variant)
    o.hair = Piece{fmt::format("p_h{:02}0{}", look.hair, *variant),
                   hair_recolor,
                   {{in_hero_dir(fmt::format("p_h{:02}{}a.nsbtx", look.hair, look.hair_colour)), hair_recolor}}};
  if (headgear) o.head = Piece{fmt::format("p_m{:03}", c.number(*headgear, 0)), c.skin(*headgear, 2), {}};
  if (shield) o.shield = Piece{fmt::format("p_s{:03}", c.number(*shield, 0)), {}, {}};
  // Without item data the number comes from the item id, so 20042 gives "p_w042".
  if (weapon_item)
    o.weapon = std::pair(Piece{fmt::format("p_w{:03}", c.number(*weapon_item, *weapon_item % 1000)), {}, {}},
                         weapon_kind(*weapon_item).value_or(0));
  o.motions = MotionSet::of(assets, body_item, weapon_item, look.female());
  o.face.model = fmt::format("p_f{:03}", look.face);
  // The three rows fill separate palette slots: eyebrows 2 and 3, eyes 4 and 5, skin 8 to 15.
  for (const auto& part : {row_at(c.palette, kEyebrows, 2, look.hair_colour, 2),
                           row_at(c.palette, kEyes, 2, look.eyes, 4), row_at(c.palette, 0x67, 8, look.skin, 8)})
    o.face.recolor.insert(o.face.recolor.end(), part.begin(), part.end());
  // The bare pieces use fixed items, but still follow the look's sex and skin tone.
  o.bare_body = {fmt::format("p_b{:03}", c.number(1000, 42)),
                 c.skin(1000, 2),
                 {{in_hero_dir(fmt::format("p_a{:03}.nsbtx", c.number(8010, 42))), c.skin(8010, 2)}}};
  o.bare_legs = {fmt::format("p_p{:03}", c.number(8001, 90)), c.skin(8001, 2), feet_textures};
  return o;
}

}  // namespace lumo::hero
