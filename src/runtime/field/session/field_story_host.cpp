#include "runtime/field/session/field_story_host.hpp"

#include "runtime/field/game/field.hpp"
#include "runtime/field/talk/party_goods.hpp"
#include "runtime/map/guests.hpp"
#include "runtime/party/gear/equipment.hpp"
#include "runtime/save/dssave.hpp"
#include "runtime/save/save_world.hpp"

namespace lumo::field {
namespace {

// A guest joins in the first vocation until the preset's own values are
// carried over to the member.
constexpr std::uint32_t GUEST_VOCATION = 1;

}  // namespace

Vitals FieldStoryHost::vitals(const Field& field, std::size_t who) {
  const battle::Fighter f = member_fighter(field, tables_, who);
  Vitals v{.hp = f.hp, .max_hp = f.max_hp, .mp = f.mp, .max_mp = f.max_mp};
  // The hero's battle figures stand him up at 1 hit point; the story must
  // see him down, or nothing would ever raise him.
  if (const auto& hp = field.saved().hp; who == 0 && hp && *hp <= 0) v.hp = 0;
  return v;
}

std::int32_t FieldStoryHost::best_level(const Field& field) { return field::best_level(tables_, field.saved()); }

std::uint32_t FieldStoryHost::give(Saved& saved, std::uint32_t item, std::uint32_t n) {
  return give_hero(tables_, saved, item, n);
}

std::optional<std::uint32_t> FieldStoryHost::unequip(Appearance& look, std::uint32_t category) {
  return party::unequip(tables_, look, category);
}

party::TitleFacts FieldStoryHost::facts(Field& field) { return title_facts(field, tables_); }

std::optional<party::Member> FieldStoryHost::guest(const Field& field, std::int32_t n) {
  // The slots' record lists are not read: every slot keeps 0.
  const auto preset = map::guest_preset(field.assets(), n, [](std::size_t) { return std::span<const std::uint8_t>{}; });
  if (!preset) return std::nullopt;
  // The preset's build, look values and equipment, as a character of the handheld's save is dressed.
  const save::GameSaveWorld world = save::item_names(field.assets());
  return save::dssave::guest_appearance(*preset, GUEST_VOCATION, world);
}

std::optional<std::int32_t> FieldStoryHost::last_battle() const {
  if (encounters_.battle_id < 0) return std::nullopt;
  return encounters_.battle_id;
}

void FieldStoryHost::clear_roamers() { encounters_.roaming.reset(); }

void FieldStoryHost::open_giving(Field& field) {
  menu_.menu = party::FieldMenu::giving();
  menu_.data = menu_data(field, tables_, &menu_.titles, &menu_.records);
}

}  // namespace lumo::field
