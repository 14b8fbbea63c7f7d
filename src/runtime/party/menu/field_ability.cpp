/*
 * Casts the field menu's special spells on an `AbilityWorld` and words the result from three text
 * tables. A cast is first checked for its spell and party members, then the caster is read once,
 * and the branch of the spell decides when the MP is paid, what changes and which line is shown.
 * Lines are templates rendered for the actor, cleaned and put on one line. A branch that closes
 * the menu hands its words to the world and returns a handled result without a line.
 */
#include "runtime/party/menu/field_ability.hpp"

#include <algorithm>
#include <variant>

#include "core/checked.hpp"
#include "formats/cfgbin.hpp"
#include "runtime/battle/data/grammar.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::party {
namespace {

constexpr std::string_view kTm = "data/bin/menu/str_tm.gp2/str_tm_<LG>.nat";
constexpr std::string_view kStd = "data/bin/strstd.gp2/strstd_<LG>.nat";
constexpr std::string_view kPit = "data/bin/str_pit.gp2/str_pit_<LG>.bin";
constexpr std::string_view kYesNo = "<YESNO>";

// Maps on which the treasures are not counted.
constexpr std::uint32_t kUncountedFirst = 40001;
constexpr std::uint32_t kUncountedLast = 40096;

std::string text_of(const TextMap& texts, std::uint32_t number) {
  const auto it = texts.find(number);
  return it == texts.end() ? std::string{} : it->second;
}

std::string spaced(std::string s) {
  std::replace(s.begin(), s.end(), '\n', ' ');
  return s;
}

std::string erase_all(std::string s, std::string_view what) {
  for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at)) s.erase(at, what.size());
  return s;
}

std::string joined(const std::string& a, const std::string& b) { return a + " " + b; }

// Whether a pit may be dug here: not on a map whose entry forbids it, nor on
// a battle stage that does.
bool pit_allowed(const AbilityWorld& world) {
  const auto v = world.map_value(3);
  // A map without this value does not forbid the pit.
  if (!v) return true;
  if (*v != 0) {
    const auto slot = world.map_value(19);
    // An even value forbids the pit, 0 included; an odd or absent one allows it.
    return !(slot && *slot % 2 == 0);
  }
  const auto stage = world.battle_stage();
  if (!stage) return true;
  const auto slot = world.stage_value(*stage, 18);
  // Only the low four bits count: 16 allows the pit, 17 forbids it.
  return !(slot && (*slot & 0xF) != 0);
}

}  // namespace

AbilityTexts ability_texts(const Assets& assets) {
  return {battle::data::numbered_texts(assets, kTm), battle::data::numbered_texts(assets, kStd),
          pit_texts(assets, kPit)};
}

// An unreadable or malformed table gives an empty map, and `text_of` then turns its lines into
// empty strings. When a key occurs twice, the later entry wins.
TextMap pit_texts(const Assets& assets, std::string_view path) {
  TextMap out;
  const auto bytes = assets.read(path);
  if (!bytes) return out;
  const auto table = formats::CfgBin::parse(*bytes);
  if (!table) return out;
  for (const auto& e : table->entries) {
    if (e.id != 103 || e.values.size() < 2) continue;
    const auto* key = std::get_if<formats::cfgbin::Int>(&e.values[0]);
    const auto* text = std::get_if<formats::cfgbin::Str>(&e.values[1]);
    if (key == nullptr || text == nullptr || !text->bytes) continue;
    out[key->value] = battle::data::game_text(*text->bytes);
  }
  return out;
}

std::string ability_line(const battle::Noun& actor, bool solo, const TextMap& texts, std::uint32_t number,
                         const battle::Noun* target, std::array<std::int64_t, 4> values, std::string_view name) {
  battle::grammar::Context c;
  c.actor = &actor;
  c.target = target;
  c.values = values;
  // The spell's name is the second string of the context; the first stays empty.
  c.strings = {"", std::string(name)};
  c.solo = solo;
  return spaced(text::clean(battle::grammar::render(text_of(texts, number), c)));
}

std::string pit_line(const battle::Noun& actor, bool solo, const TextMap& pit, std::uint32_t number) {
  battle::grammar::Context c;
  c.actor = &actor;
  c.solo = solo;
  return spaced(erase_all(text::clean(battle::grammar::render(text_of(pit, number), c)), kYesNo));
}

std::vector<bool> counted_chests(const std::vector<AbilityTreasure>& treasures) {
  std::vector<bool> out;
  // Treasures that do not count leave no gap, so positions in the result do not match those in
  // `treasures`.
  for (const AbilityTreasure& t : treasures)
    if (t.chest && !t.blue && t.contents != 0) out.push_back(t.opened);
  return out;
}

std::int32_t self_heal_amount(const battle::data::Action& action, std::int32_t mending, std::uint32_t w) {
  const float base = static_cast<float>(action.party_amount(mending));
  // The draw scales the spread from -1 to 1: a base of 30 and a spread of 5 give 25.5 at 0, 30.5
  // at 1000 and 35.5 at 2000, before the cast.
  const float x = base + (static_cast<float>(w) / 1000.0F - 1.0F) * static_cast<float>(action.spread) + 0.5F;
  std::int64_t amount = std::max<std::int64_t>(core::saturating_cast<std::int32_t>(x), 0);
  // A cap of 0 means no upper limit.
  if (action.cap > 0) amount = std::min<std::int64_t>(amount, action.cap);
  return static_cast<std::int32_t>(amount);
}

std::optional<std::optional<std::string>> field_ability(AbilityWorld& world, const AbilityTexts& texts,
                                                        std::size_t caster, std::uint32_t spell,
                                                        std::optional<std::size_t> target,
                                                        const battle::data::Action& action) {
  if (std::find(ABILITY_SPELLS.begin(), ABILITY_SPELLS.end(), spell) == ABILITY_SPELLS.end()) return std::nullopt;
  // A member outside the party would have another member's values written
  // over the hero's: such a cast is not handled and changes nothing.
  const std::size_t size = world.party_size();
  if (caster >= size || (target && *target >= size)) return std::nullopt;

  // A copy taken before anything changes; the branches below compute from these HP and MP even
  // after they have written new ones.
  const AbilityFighter f = world.fighter(caster);
  const battle::Noun actor = battle::Noun::proper(f.name, !f.female);
  const bool solo = size == 1;
  const std::string name = text::clean(action.name);
  // Writes back the HP read at the start, so it must run before a branch stores healed HP, or the
  // healing would be undone. MP short of the cost end at 0.
  const auto pay = [&] {
    const std::int64_t mp = std::max<std::int64_t>(std::int64_t{f.mp} - action.mp, 0);
    world.set_hp_mp(caster, f.hp, static_cast<std::int32_t>(mp));
  };
  const auto tm = [&](std::uint32_t n, const battle::Noun* t = nullptr, std::array<std::int64_t, 4> v = {},
                      std::string_view nm = {}) { return ability_line(actor, solo, texts.tm, n, t, v, nm); };

  switch (spell) {
    case 35: {
      // Without a chosen target the caster is treated.
      const std::size_t t = target.value_or(caster);
      const AbilityFighter tf = world.fighter(t);
      const battle::Noun tn = battle::Noun::proper(tf.name, !tf.female);
      pay();
      // A target at 0 HP is not cured, though the MP are already paid.
      const bool cured = tf.hp > 0 && world.poisoned(t);
      if (cured) world.cure_poison(t);
      return joined(tm(9005, nullptr, {}, name), tm(cured ? 9017 : 9012, &tn));
    }
    case 162: {
      // Returns before paying: a caster who is not poisoned keeps the MP.
      if (!world.poisoned(caster)) return joined(tm(30028), tm(9003));
      pay();
      world.cure_poison(caster);
      return joined(tm(30028), tm(30029));
    }
    case 164: {
      if (f.hp >= f.max_hp) return joined(tm(30027), tm(9003));
      // Drawn only once healing is due, so a cast at full HP neither costs MP nor advances the
      // generator.
      const std::int32_t amount = self_heal_amount(action, f.mending, world.below(2001));
      pay();
      const std::int64_t hp = std::min<std::int64_t>(std::int64_t{f.hp} + amount, f.max_hp);
      const std::int64_t mp = std::max<std::int64_t>(std::int64_t{f.mp} - action.mp, 0);
      // The MP come from the copy read at the start, so this second write does not charge twice.
      world.set_hp_mp(caster, static_cast<std::int32_t>(hp), static_cast<std::int32_t>(mp));
      return joined(tm(30027), tm(9004, &actor));
    }
    case 206:
      world.set_ward(world.map_id());
      world.play({100, 179});
      pay();
      return tm(9020, nullptr, {}, name);
    case 207:
      world.play({121, 0});
      world.start_whistle(1.0F);
      pay();
      world.close_menu_saying(ability_line(actor, solo, texts.standard, 38));
      // An outer value holding no line: the cast was handled. A plain nullopt would tell the
      // caller that it was not.
      return std::optional<std::string>{};
    case 210: {
      if (!pit_allowed(world)) return pit_line(actor, solo, texts.pit, 2);
      if (!world.has_pit()) {
        // The world pays the MP while digging, so there is no `pay` here; it would charge twice.
        world.dig_pit(caster, action.mp);
        return pit_line(actor, solo, texts.pit, 0);
      }
      battle::grammar::Context c;
      c.actor = &actor;
      c.solo = solo;
      // Cut at the question's own choice before cleaning, which would remove the tag.
      std::string question = battle::grammar::render(text_of(texts.pit, 1), c);
      if (const auto at = question.find(kYesNo); at != std::string::npos) question.resize(at);
      question = spaced(text::clean(question));
      // Nothing is paid or dug yet: the world keeps the caster and the cost until the player
      // answers.
      world.ask_pit(caster, action.mp);
      world.close_menu_saying(question + "<YESNO><YES>" + pit_line(actor, solo, texts.pit, 0) + "<NO>");
      return std::optional<std::string>{};
    }
    case 211: {
      // Paid before the map is checked, so the cast costs MP on the uncounted maps too.
      pay();
      const std::uint32_t map = world.map_id();
      if (map >= kUncountedFirst && map <= kUncountedLast) return joined(tm(30020), tm(9003));
      const auto chests = counted_chests(world.treasures());
      const auto n = static_cast<std::int64_t>(chests.size());
      const auto closed = static_cast<std::int64_t>(std::count(chests.begin(), chests.end(), false));
      if (n == 0) return joined(tm(30020), tm(30023));
      // Five counted chests with two opened give the values 5 and 3.
      if (closed > 0) return joined(tm(30020), tm(30021, nullptr, {n, closed, 0, 0}));
      return joined(tm(30020), tm(30022, nullptr, {n, 0, 0, 0}));
    }
    case 213: {
      pay();
      const auto chests = counted_chests(world.treasures());
      const bool unopened = std::find(chests.begin(), chests.end(), false) != chests.end();
      // Marks already shown, or no closed chest left, lead to the second line; the MP are spent
      // either way.
      if (!world.treasure_marks() && unopened) {
        world.mark_treasures();
        return tm(30019);
      }
      return joined(tm(30019), tm(9003));
    }
    case 215:
      pay();
      world.open_abbey(caster, tm(9019));
      return std::optional<std::string>{};
    // Each number in `ABILITY_SPELLS` needs a case above; one added to the list alone would end
    // here as not handled.
    default: return std::nullopt;
  }
}

}  // namespace lumo::party
