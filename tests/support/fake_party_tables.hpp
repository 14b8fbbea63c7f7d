// Party tables made in code from maps, for the equipment and statistics rules.
//
//   FakePartyTables t;
//   t.add(13005, 2);                  // a named torso piece
//   t.data[13005].words[4] = 1U << 27;
#pragma once

#include <map>
#include <set>
#include <string>

#include "runtime/party/gear/item_data.hpp"

namespace lumo::test {

// Each table is a public map that a test fills directly or through `add`. The lookups are
// independent, so an item can have a name but no record, or a record but no look, and a missing
// key gives none or an empty list.
class FakePartyTables final : public party::PartyTables {
 public:
  std::map<std::uint32_t, party::ItemData> data;
  std::map<std::uint32_t, std::string> names;
  std::map<std::uint32_t, battle::data::ItemRecord> records;
  std::map<std::uint32_t, battle::data::ItemLook> looks;
  std::set<std::uint32_t> cursed_ids;
  bool params = true;
  std::map<std::uint32_t, battle::Piece> pieces;
  std::map<std::uint32_t, std::uint8_t> motions;
  std::map<std::uint32_t, std::vector<battle::data::LevelRow>> level_rows;
  std::vector<party::SkillPanel> panel_list;
  std::map<std::uint32_t, std::vector<std::pair<std::int32_t, std::int32_t>>> spell_rows;
  std::map<std::int64_t, map::companion::Attendant> sheets;

  // A named item with a record of that category and item data.
  FakePartyTables& add(std::uint32_t id, std::uint32_t category, party::ItemData d = {}) {
    // The name is derived from the id, such as "item 13005". Adding the same id again overwrites
    // its name, record and data, but leaves looks, pieces and motions alone.
    names[id] = "item " + std::to_string(id);
    records[id] = battle::data::ItemRecord{.category = category};
    data[id] = d;
    return *this;
  }

  std::optional<party::ItemData> item_data(std::uint32_t id) const override { return find(data, id); }
  std::optional<battle::Noun> item(std::uint32_t id) const override {
    const auto name = find(names, id);
    // The name alone decides whether an item exists here; its record and data are not consulted.
    if (!name) return std::nullopt;
    battle::Noun n;
    n.name = *name;
    return n;
  }
  std::optional<battle::data::ItemRecord> item_record(std::uint32_t id) const override { return find(records, id); }
  std::optional<battle::data::ItemLook> item_look(std::uint32_t id) const override { return find(looks, id); }
  bool cursed(std::uint32_t id) const override { return cursed_ids.contains(id); }
  bool has_battle_params() const override { return params; }
  std::optional<battle::Piece> battle_piece(std::uint32_t id) const override { return find(pieces, id); }
  std::optional<std::uint8_t> weapon_motion(std::uint32_t id) const override { return find(motions, id); }
  battle::data::Resistances resistances(std::span<const std::uint32_t>) const override {
    battle::data::Resistances r;
    // Every resistance is 100 whatever is worn, so gear never changes the resistances in these
    // tests.
    r.fill(100);
    return r;
  }
  const std::vector<battle::data::LevelRow>& levels(std::uint32_t vocation) const override {
    // The method returns a reference, so the empty list for an unknown vocation must outlive the
    // call; a plain local would dangle.
    static const std::vector<battle::data::LevelRow> none;
    const auto it = level_rows.find(vocation);
    return it == level_rows.end() ? none : it->second;
  }
  const std::vector<party::SkillPanel>& panels() const override { return panel_list; }
  std::vector<std::pair<std::int32_t, std::int32_t>> spells(std::uint32_t vocation) const override {
    // A vocation without rows gives an empty list, since the return type has no way to say that it
    // is unknown.
    return find(spell_rows, vocation).value_or(std::vector<std::pair<std::int32_t, std::int32_t>>{});
  }
  std::optional<map::companion::Attendant> attendant(std::int64_t number) const override {
    return find(sheets, number);
  }

 private:
  // Shared by the optional lookups. It returns a copy, so changing the result leaves the table as
  // it was, and it uses `find` because indexing would insert missing keys and does not work on a
  // const map.
  template <typename M, typename K>
  static std::optional<typename M::mapped_type> find(const M& m, const K& k) {
    const auto it = m.find(k);
    if (it == m.end()) return std::nullopt;
    return it->second;
  }
};

}  // namespace lumo::test
