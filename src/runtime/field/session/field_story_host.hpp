// The story's actions as the running field carries them out: the party's
// tables give the members' health, gifts and gear; the roaming foes, the
// last battle and the giving window come from the field's other parts.
#pragma once

#include "runtime/field/encounter/encounters.hpp"
#include "runtime/field/menu/field_menu_host.hpp"
#include "runtime/field/talk/story_party.hpp"

namespace lumo::field {

class FieldStoryHost final : public StoryHost {
 public:
  FieldStoryHost(const party::PartyTables& tables, Encounters& encounters, MenuHost& menu)
      : tables_(tables), encounters_(encounters), menu_(menu) {}

  Vitals vitals(const Field& field, std::size_t who) override;
  std::int32_t best_level(const Field& field) override;
  std::uint32_t give(Saved& saved, std::uint32_t item, std::uint32_t n) override;
  std::optional<std::uint32_t> unequip(Appearance& look, std::uint32_t category) override;
  party::TitleFacts facts(Field& field) override;
  std::optional<party::Member> guest(const Field& field, std::int32_t n) override;
  std::optional<std::int32_t> last_battle() const override;
  void clear_roamers() override;
  void open_giving(Field& field) override;

 private:
  const party::PartyTables& tables_;
  Encounters& encounters_;
  MenuHost& menu_;
};

}  // namespace lumo::field
