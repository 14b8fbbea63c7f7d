/*
 * Carries out the use of a battle item and reads the binary tables that describe items and worn
 * pieces. use_item checks the stock and calls apply_item, which takes one from the stock,
 * announces the item, gathers its targets and then branches on the kind of its action. Hit points
 * and gone flags of the turn come in from the caller and are changed in place, while the item list
 * and the pockets of the state are kept in step. ItemParamsCache reads the tables at the first
 * need and keeps one result per item.
 */
#include "runtime/battle/rules/items.hpp"

#include <algorithm>

#include "core/checked.hpp"
#include "formats/bytes.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/battle/rules/conditions.hpp"
#include "runtime/battle/rules/effects.hpp"
#include "runtime/battle/rules/foe_steps.hpp"
#include "runtime/battle/rules/lists.hpp"
#include "runtime/battle/rules/party_actions.hpp"
#include "runtime/battle/rules/shared_steps.hpp"

namespace lumo::battle {

namespace {

std::int32_t trunc(float x) { return core::saturating_cast<std::int32_t>(x); }

// A fighter absent from the map counts as 0, which the callers treat as fallen.
std::int32_t hp_in(const HpMap& hp, const Who& who) {
  const auto it = hp.find(who);
  return it == hp.end() ? 0 : it->second;
}

// The ally is looked up apart from the members. An unknown fighter gives 0.
std::int32_t max_hp_of(const BattleCore& core, const Who& who) {
  if (const Fighter* f = core.member(who)) return f->max_hp;
  if (who::is_ally(who) && core.ally) return core.ally->max_hp;
  return 0;
}

// A damage factor on a foe: its resistance with its wards for element 1-21, else 1.
float foe_factor(const BattleCore& core, std::uint64_t foe, std::uint32_t element) {
  // Outside the range the factor is 1, so the amount passes unchanged.
  if (element < 1 || element > 21 || foe >= core.state.foes.size()) return 1.0F;
  return resist_factor(core, who::foe(foe), element);
}

// (flag, message) of the cures.
enum class Cure : std::uint8_t { Poison, Sleep, Paralysis, Confusion };

// Returns whether there was something to cure. The caller decides if a false result deserves the
// no-effect message.
bool cure_one(Rules& r, const Who& who, Cure cure) {
  const auto it = r.core.state.status.find(who);
  if (it == r.core.state.status.end()) return false;
  Ailments& a = it->second;
  switch (cure) {
    case Cure::Poison:
      if (!a.poison && !a.venom) return false;
      // One cure lifts both forms, with a single message.
      a.poison = a.venom = false;
      say(r, 84, std::nullopt, who);
      return true;
    case Cure::Sleep:
      if (!a.sleep) return false;
      a.sleep.reset();
      say(r, 64, std::nullopt, who);
      return true;
    case Cure::Paralysis:
      if (!a.paralysis) return false;
      a.paralysis.reset();
      say(r, 505, std::nullopt, who);
      return true;
    default:
      if (!a.confusion) return false;
      a.confusion.reset();
      say(r, 367, std::nullopt, who);
      return true;
  }
}

void restore_mp(Rules& r, const Who& who, std::int64_t amount, bool say_top) {
  Fighter* f = member_of(r.core, who);
  if (f == nullptr) return;
  const std::int64_t current = f->mp;
  const std::int64_t sum = current + std::max<std::int64_t>(amount, 0);
  const std::int64_t next = std::min<std::int64_t>(sum, f->max_mp);
  // The larger value is kept so that points already above the maximum are not cut. With 20 of 30
  // and an amount of 15, the sum is 35, the fighter ends at 30 and the message names 10.
  f->mp = static_cast<std::int32_t>(std::max(next, current));
  push(r, ev::Mp{who, f->mp});
  // Landing exactly on the maximum also counts as full.
  if (say_top && sum >= f->max_mp) {
    say(r, 106, std::nullopt, std::nullopt, f->mp - current);
  } else {
    say(r, 571, who, std::nullopt, f->mp - current);
  }
}

// Six bits in two's complement, -32 to 31: 31 stays 31, 32 becomes -32 and 63 becomes -1.
std::int32_t signed6(std::uint32_t word, std::uint32_t shift) {
  const auto v = static_cast<std::int32_t>((word >> shift) & 0x3FU);
  return v >= 32 ? v - 64 : v;
}

// Returns the byte offset of the first record with this id. The low 20 bits of the header hold the
// count, and records follow right after its 4 bytes.
std::optional<std::size_t> record_at(std::span<const std::uint8_t> table, std::uint32_t id) {
  const auto header = formats::read_u32(table, 0);
  if (!header) return std::nullopt;
  const std::uint32_t count = *header & 0xFFFFFU;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t start = 4 + ITEM_BATTLE_RECORD_SIZE * i;
    const auto found = formats::read_u16(table, start + 40);
    if (!found) return std::nullopt;  // this record and every later one end past the file
    if (*found == id) return static_cast<std::size_t>(start);
  }
  return std::nullopt;
}

}  // namespace

// These are the kinds whose case in apply_item works through its list of foes, so the two must
// change together. Kinds 3 to 5 are not among them, though they can aim at foes as well.
bool aims_at_foes(std::uint32_t kind) { return kind == 1 || kind == 8 || kind == 10 || kind == 21 || kind == 24; }

// Always takes two draws, the first for the place between min and max, the second for the spread
// around it. With 30, 40 and spread 4, draws of 0.5 and 0.75 give 35 + 2 = 37.
std::int32_t item_amount(Draws& draws, std::int32_t min, std::int32_t max, std::int32_t spread, std::int32_t cap) {
  const float r1 = draws.fraction();
  const float r2 = draws.fraction();
  const float value = static_cast<float>(min) + r1 * (static_cast<float>(max) - static_cast<float>(min)) +
                      static_cast<float>(spread) * (2.0F * r2 - 1.0F);
  const std::int32_t amount = std::max(trunc(value), 0);
  // A cap below 1 means no cap.
  return cap >= 1 ? std::min(amount, cap) : amount;
}

void item_effect(Rules& r, const ActionRecord& action, const Who& actor,
                 std::vector<std::pair<Who, std::uint8_t>> results) {
  // Effects are keyed by signed numbers, so the range is tested before the cast. A loaded effect
  // takes the results and replaces the plain sound.
  if (action.number <= INT32_MAX && r.core.effects.contains(static_cast<std::int32_t>(action.number))) {
    queue_effect(r, static_cast<std::int32_t>(action.number), actor, std::move(results));
    return;
  }
  if (std::any_of(results.begin(), results.end(), [](const auto& t) { return t.second == TRANSFER_RECEIVER; }))
    push(r, ev::Sound{101, 101});
}

void apply_item(Rules& r, const Who& actor, std::size_t item, const Who& target, HpMap& hp, GoneFlags& foe_gone,
                FoeHp& foe_hp) {
  BattleCore& core = r.core;
  if (item >= core.items.size() || core.items[item].count <= 0) return;
  // This shared pointer keeps the table alive, since the action pointer below refers into it until
  // the end.
  const std::shared_ptr<const ActionTable> actions = core.item_actions;
  const auto found = actions->find(core.items[item].id);
  const ActionRecord* action = found == actions->end() ? nullptr : &found->second;
  BattleItem& entry = core.items[item];
  // A kept item is neither counted down nor logged as used. For the others, one pocket entry at
  // most goes down, the first that matches and still has stock.
  if (!entry.kept) {
    core.used.emplace_back(entry.owner, entry.id);
    entry.count -= 1;
    // The snapshot's stock of the owner follows the list.
    for (PocketItem& p : core.state.pockets) {
      if (friend_of(p.owner) == entry.owner && p.id == entry.id && p.count > 0) {
        p.count -= 1;
        break;
      }
    }
  }
  // A copy taken after the count went down, so the noun and the healing values no longer depend on
  // the list.
  const BattleItem used = entry;
  push(r, ev::Clear{});
  const std::uint32_t text = action == nullptr || action->number == 0 ? 70 : action->number;
  // The item is the message's item (its noun, with its articles and plural).
  const std::shared_ptr<const BattleTexts> texts = core.texts;
  say_text(r, text_of(texts->actions, text), Speech{actor, std::nullopt, 0, std::nullopt, &used.noun});
  push(r, ev::Motion{actor, "item", true, false});

  if (action == nullptr) {
    // An item without an action can only heal. A fallen target is refused, and so is the ally
    // unless hit points are healed.
    const bool ok = hp_in(hp, target) > 0 && (!who::is_ally(target) || (used.heal && used.heal->hp));
    if (!ok || !used.heal) {
      no_effect(r);
      return;
    }
    const ItemHeal& h = *used.heal;
    std::int32_t amount = item_amount(r.draws, h.min, h.max, h.spread, 0);
    // The cap is applied here and not in item_amount, because here a cap of 0 means that nothing
    // is restored.
    amount = std::clamp(amount, 0, std::max(h.cap, 0));
    push(r, ev::Sound{101, 101});
    if (h.hp) {
      heal_fighter(r, target, amount, hp);
    } else if (member_of(core, target) != nullptr) {
      restore_mp(r, target, amount, false);
    }
    return;
  }

  std::vector<std::uint64_t> living;
  for (std::size_t i = 0; i < foe_gone.size() && i < foe_hp.size(); ++i) {
    // A foe must both be unflagged and have hit points left, as the two can differ during a turn.
    if (foe_gone[i] == 0 && foe_hp[i] > 0) living.push_back(i);
  }
  std::vector<std::uint64_t> foes;
  if (action->reach == 3) {
    foes = living;
  } else if (who::is_foe(target)) {
    const std::uint64_t chosen = who::index_of(target);
    // Reach 4 takes the living foes of the chosen one's species, even if the chosen one has
    // fallen. With species A, B, A and foe 2 chosen, foes 0 and 2 are hit.
    if (action->reach == 4 && chosen < core.state.foes.size()) {
      for (std::uint64_t i : living) {
        if (core.state.foes[i].species == core.state.foes[chosen].species) foes.push_back(i);
      }
    } else if (std::find(living.begin(), living.end(), chosen) != living.end()) {
      foes = {chosen};
    } else if (!living.empty()) {
      // The chosen foe has fallen since the order was given or is out of range, so the first
      // living one takes its place.
      foes = {living.front()};
    }
  } else if (!living.empty()) {
    foes = {living.front()};
  }
  const std::vector<Who> party = action->reach == 3 ? core.party() : std::vector<Who>{target};

  switch (action->kind) {
    case 1: {
      // All the amounts are drawn before any is applied, because the effect needs every target's
      // result and must be queued ahead of the blows.
      std::vector<std::pair<std::uint64_t, std::int32_t>> hits;
      for (std::uint64_t foe : foes) {
        const std::int32_t amount =
            item_amount(r.draws, action->amount, action->amount_high, action->spread, action->cap);
        const float value = static_cast<float>(amount) * foe_factor(core, foe, action->element);
        hits.emplace_back(foe, std::max(trunc(value), 0));
      }
      std::vector<std::pair<Who, std::uint8_t>> marks;
      for (const auto& [foe, amount] : hits) marks.emplace_back(who::foe(foe), amount < 1 ? 2 : 0);
      item_effect(r, *action, actor, std::move(marks));
      const auto kind = static_cast<std::uint8_t>(action->result_kind == 0 ? 2 : action->result_kind);
      for (const auto& [foe, amount] : hits) {
        // Set before each call, since fighter_result and the fall it may cause work with the last
        // hit.
        core.last_hit = LastHit{actor, action->number, amount, kind};
        host_of(r).fighter_result(r, foe, amount, 5, kind, foe_hp, foe_gone);
      }
      return;
    }
    case 2:
    case 79:
    case 80: {
      for (const Who& t : party) {
        if (hp_in(hp, t) < 1) {
          no_effect(r);
          continue;
        }
        // Drawn even if the healing is then skipped, so full hit points do not change the sequence
        // of random numbers.
        const std::int32_t amount =
            item_amount(r.draws, action->amount, action->amount_high, action->spread, action->cap);
        // Kinds 79 and 80 pass over healing at full hit points and go straight to the cures; kind
        // 2 heals regardless.
        if (action->kind == 2 || hp_in(hp, t) < max_hp_of(core, t)) heal_fighter(r, t, amount, hp);
        std::vector<Cure> cures;
        if (action->kind == 79) cures = {Cure::Paralysis, Cure::Poison};
        if (action->kind == 80) cures = {Cure::Sleep, Cure::Paralysis, Cure::Confusion, Cure::Poison};
        if (action->kind == 2 && action->cure == 5) cures = {Cure::Poison};
        if (action->kind == 2 && action->cure == 6) cures = {Cure::Paralysis};
        // The result is ignored: with nothing to cure, no message is shown, as the healing was the
        // main part.
        for (Cure c : cures) cure_one(r, t, c);
      }
      return;
    }
    case 7:
    case 9:
    case 20:
    case 27: {
      const Cure c = action->kind == 7    ? Cure::Poison
                     : action->kind == 9  ? Cure::Sleep
                     : action->kind == 20 ? Cure::Paralysis
                                          : Cure::Confusion;
      for (const Who& t : party) {
        // The hit points are tested first, so a fallen fighter keeps its ailments and gets the
        // no-effect message.
        if (hp_in(hp, t) < 1 || !cure_one(r, t, c)) no_effect(r);
      }
      return;
    }
    case 18:
      for (const Who& t : party) {
        // Only a fallen party member can be raised. The living, the ally, foes and unknown
        // fighters get the no-effect message.
        if (hp_in(hp, t) >= 1 || who::is_ally(t) || who::is_foe(t) || !core.exists(t)) {
          no_effect(r);
          continue;
        }
        hp[t] = max_hp_of(core, t);
        push(r, ev::Hp{t, hp[t]});
        push(r, ev::Motion{t, "stand", false, false});
        say(r, 32, std::nullopt, t);
      }
      return;
    case 8:
    case 21:
    case 24: {
      const std::uint8_t kind = action->kind == 8    ? ailment::SLEEP
                                : action->kind == 24 ? ailment::PARALYSIS
                                                     : ailment::CONFUSION;
      // The action's own element decides the resistance; when it is 0, the ailment's usual one is
      // used.
      const std::uint32_t element = action->element != 0 ? action->element
                                                         : (action->kind == 8    ? 10U
                                                            : action->kind == 24 ? 17U
                                                                                 : 13U);
      for (std::uint64_t foe : foes) {
        bool lands = true;
        // Only actions marked as resisted draw; the others land at once. A chance of 75 against a
        // factor of 0.5 gives 37.5 + 0.5 = 38, so draws below 38 land.
        if (action->resisted == 1) {
          const float p = r.draws.percent();
          const std::int32_t threshold =
              trunc(static_cast<float>(action->chance) * foe_factor(core, foe, element) + 0.5F);
          lands = p < static_cast<float>(threshold);
        }
        if (lands) {
          inflict(r, who::foe(foe), kind);
        } else {
          no_effect(r);
        }
      }
      return;
    }
    case 10: {
      std::vector<Who> targets = as_foes(foes);
      std::vector<bool> tried(targets.size(), true);
      ailment_action(r, actor, *action, pair_targets(std::move(targets), std::move(tried)));
      return;
    }
    case 26: {
      const Fighter* f = core.member(target);
      if (f == nullptr || hp_in(hp, target) < 1) {
        no_effect(r);
        return;
      }
      // Actions 411 and 558 offer the whole maximum and take no draw; restore_mp trims the excess.
      const std::int64_t amount =
          action->number == 411 || action->number == 558
              ? f->max_mp
              : item_amount(r.draws, action->amount, action->amount_high, action->spread, action->cap);
      restore_mp(r, target, amount, true);
      return;
    }
    case 3:
    case 4:
    case 5: {
      // An action on all foes overrides the target. For the ally the aim stays empty.
      std::optional<Target> aim;
      if (action->all_foes) {
        aim = Target{std::in_place_index<target::FOES>, std::nullopt};
      } else if (who::is_hero(target) || who::is_mate(target)) {
        aim = Target{std::in_place_index<target::FRIEND>, target};
      } else if (who::is_foe(target)) {
        aim = Target{std::in_place_index<target::FOE>, who::index_of(target)};
      }
      buff_action(r, actor, *action, aim, core.party(), living);
      return;
    }
    default: no_effect(r); return;
  }
}

void use_item(Rules& r, const Who& actor, const ItemOrder& order, HpMap& hp, GoneFlags& foe_gone, FoeHp& foe_hp) {
  // apply_item would return in silence on an empty stock, so the player is told here.
  if (order.item >= r.core.items.size() || r.core.items[order.item].count <= 0) {
    push(r, ev::Clear{});
    no_effect(r);
    return;
  }
  const std::size_t at = order.item;
  // Read ahead of the call so that the test below does not depend on what the item did.
  const std::uint32_t id = r.core.items[at].id;
  apply_item(r, actor, at, order.to, hp, foe_gone, foe_hp);
  // The prayer ring may break once it has worked.
  if (id != data::PRAYER_RING) return;
  if (r.draws.fraction() < PRAYER_RING_BREAK) {
    BattleItem& ring = r.core.items[at];
    r.core.used.emplace_back(ring.owner, data::PRAYER_RING);
    // Breaking clears the whole count of this entry, and the loop below clears every matching
    // pocket instead of taking one away.
    ring.count = 0;
    // The snapshot's stock follows, so that a state put back keeps the ring broken.
    for (PocketItem& p : r.core.state.pockets)
      if (friend_of(p.owner) == ring.owner && p.id == data::PRAYER_RING) p.count = 0;
    say(r, 600);
  }
}

std::optional<ItemBattleRecord> item_battle_record(std::span<const std::uint8_t> table, std::uint32_t id) {
  const std::optional<std::size_t> start = record_at(table, id);
  if (!start) return std::nullopt;
  const auto lo = formats::read_u32(table, *start);
  const auto hi = formats::read_u32(table, *start + 4);
  const auto w8 = formats::read_u32(table, *start + 8);
  const auto w12 = formats::read_u32(table, *start + 12);
  const auto w16 = formats::read_u32(table, *start + 16);
  if (!lo || !hi || !w8 || !w12 || !w16) return std::nullopt;
  ItemBattleRecord record;
  // Keeps 36 bits: the whole low word and the lowest four bits of the high one. piece_of splits
  // them again at bit 32.
  record.flags = (static_cast<std::uint64_t>(*hi) << 32U | *lo) & 0xFFFFFFFFFULL;
  // This bit lies beyond the 36 kept above, so it is taken from the high word directly.
  record.raises_exp = ((*hi >> 16U) & 1U) != 0;
  // Each row is a word and a shift, and its position is the index in values. The order does not
  // follow the file, so sorting the rows would give families the wrong multipliers.
  const std::array<std::pair<std::uint32_t, std::uint32_t>, 12> fields{{
      {*w12, 6},
      {*w8, 0},
      {*w12, 24},
      {*w16, 0},
      {*w12, 18},
      {*w12, 12},
      {*w12, 0},
      {*w8, 6},
      {*w8, 24},
      {*w16, 6},
      {*w8, 18},
      {*w8, 12},
  }};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    record.values[i] = static_cast<std::int8_t>(signed6(fields[i].first, fields[i].second));
  }
  return record;
}

// Entries are 32 bytes apart, with the flag byte 14 bytes before the id. The first entry with the
// id decides, and a missing id or a short table gives false.
bool itemdt_flag(std::span<const std::uint8_t> itemdt, std::uint32_t id) {
  const auto count = formats::read_u16(itemdt, 0);
  if (!count) return false;
  for (std::uint64_t i = 0; i < *count; ++i) {
    const auto entry = formats::read_u16(itemdt, 36 + 32 * i);
    if (!entry) break;
    if (*entry != id) continue;
    const auto flag = formats::read_u8(itemdt, 22 + 32 * i);
    return flag && (*flag & 0x04U) != 0;
  }
  return false;
}

std::tuple<std::int32_t, std::int32_t, bool> worn_piece_flags(std::span<const std::uint8_t> table,
                                                              std::span<const std::uint32_t> ids) {
  std::int32_t bit14 = 0;
  std::int32_t bit15 = 0;
  bool bit22 = false;
  // An id listed twice is counted twice for bits 14 and 15, while bit 22 needs one piece only.
  // Pieces without a record are skipped.
  for (std::uint32_t id : ids) {
    const std::optional<ItemBattleRecord> record = item_battle_record(table, id);
    if (!record) continue;
    if ((record->flags & (1ULL << 14U)) != 0) ++bit14;
    if ((record->flags & (1ULL << 15U)) != 0) ++bit15;
    if ((record->flags & (1ULL << 22U)) != 0) bit22 = true;
  }
  return {bit14, bit15, bit22};
}

Piece piece_of(const ItemBattleRecord& record, std::uint32_t id) {
  Piece p;
  p.id = id;
  p.flags = static_cast<std::uint32_t>(record.flags & 0xFFFFFFFFULL);
  // The four bits above the low word become the riders. Flags 0x500000080 give flags 0x80 and
  // riders 5, which gear_reaction reads as venom and the lowering of attack.
  p.riders = static_cast<std::uint32_t>(record.flags >> 32U) & 0xFU;
  // Slot 0 gets the neutral ten tenths, and the twelve values move up by one so that the family
  // number is the index.
  p.kin[0] = 10;
  std::copy(record.values.begin(), record.values.end(), p.kin.begin() + 1);
  return p;
}

namespace {

constexpr std::string_view ITEM_BATTLE_TABLE = "data/prm/itembtlprm.nat";
constexpr std::string_view ITEM_DATA_TABLE = "data/prm/itemdt.gp2/itemdt_<LG>.nat";

}  // namespace

const ItemBattleParams* ItemParamsCache::get(std::uint32_t id) {
  if (const auto it = entries_.find(id); it != entries_.end()) return &it->second;
  std::optional<Noun> noun = data::item(assets_, id);
  // An item without a noun is not stored, so a later call asks for it again.
  if (!noun) return nullptr;
  if (!read_) {
    // Set before the reads, so a table that cannot be read is not tried again by this cache.
    read_ = true;
    if (auto bytes = assets_.read(ITEM_BATTLE_TABLE)) battle_table_ = std::move(*bytes);
    if (auto bytes = assets_.read(ITEM_DATA_TABLE)) itemdt_ = std::move(*bytes);
  }
  ItemBattleParams p;
  p.noun = std::move(*noun);
  p.id = id;
  if (const std::optional<data::ItemLook> look = data::item_look(assets_, id))
    p.model = static_cast<std::uint16_t>((*look)[5] & 0x3FFU);
  // The tables are searched by the low 16 bits, while the cache keeps the full id.
  const auto key = id & 0xFFFFU;
  if (itemdt_) p.itemdt_flag = itemdt_flag(*itemdt_, key);
  // Without a record the entry is still stored with its noun, and found keeps its default.
  if (battle_table_) {
    if (const std::optional<ItemBattleRecord> record = item_battle_record(*battle_table_, key)) {
      p.found = true;
      p.flags = record->flags;
      p.values = record->values;
      p.raises_exp = record->raises_exp;
      if (look_of_item_) p.look = look_of_item_(id);
    }
  }
  // The pointer leads into the cache, which goes on owning the entry.
  return &entries_.emplace(id, std::move(p)).first->second;
}

const ItemBattleParams* item_battle_params(ItemParamsCache& cache, std::uint32_t id) { return cache.get(id); }

// Copies the stock of the state back into the item list, matching repeated entries by order. If
// one owner has pockets of 3 and 2 of an item, the first two entries get 3 and 2, and a third gets
// 0.
void items_from_pockets(BattleCore& core) {
  std::map<std::pair<Who, std::uint32_t>, std::vector<std::uint32_t>> stock;
  for (const PocketItem& p : core.state.pockets) stock[{friend_of(p.owner), p.id}].push_back(p.count);
  std::map<std::pair<Who, std::uint32_t>, std::size_t> seen;
  for (BattleItem& item : core.items) {
    const std::pair<Who, std::uint32_t> key{item.owner, item.id};
    const std::size_t k = seen[key]++;
    const auto found = stock.find(key);
    const std::uint32_t count = found != stock.end() && k < found->second.size() ? found->second[k] : 0;
    // Limited before the cast, so a huge unsigned count cannot turn negative.
    item.count = static_cast<std::int32_t>(std::min<std::uint32_t>(count, INT32_MAX));
  }
}

}  // namespace lumo::battle
