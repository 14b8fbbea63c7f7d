/*
 * Turns a map's treasure spots into chests, pots, barrels and furniture that have bodies, can be
 * found in front of the hero and can be examined. place_treasures builds the list from the spots
 * and the opened keys; treasure_bodies and treasure_in_front read it, the latter giving an index
 * into it. examine_treasure changes one entry together with the save and the generator, so later
 * searches and radii follow the new state. It returns sounds and text lines, and treasure_message
 * renders such lines into one text.
 */
#include "runtime/field/game/treasures.hpp"

#include <algorithm>
#include <cmath>

#include "runtime/battle/data/data.hpp"
#include "runtime/battle/data/grammar.hpp"
#include "runtime/battle/data/noun.hpp"
#include "runtime/field/game/give_take.hpp"
#include "runtime/party/gear/inventory.hpp"

namespace lumo::field {

namespace {

using map::treasure::Kind;

constexpr float CHEST_RADIUS = 0.45F;
constexpr float POT_RADIUS = 0.25F;
constexpr float FURNITURE_REACH = 1.2F;
constexpr float FRONT_DOT = 0.3F;
constexpr float HEIGHT_REACH = 1.5F;
constexpr std::string_view LINE_TEXTS = "data/bin/strstd.gp2/strstd_<LG>.nat";

scene::Sound se(std::uint32_t index) { return scene::sound::Se{TREASURE_SOUNDS, index}; }

}  // namespace

bool FieldTreasure::breakable() const {
  return spot.kind.type == Kind::Type::Pot || spot.kind.type == Kind::Type::Barrel;
}

// A broken pot or barrel drops to radius 0, as does furniture, whose reach is computed separately
// in treasure_in_front.
float FieldTreasure::radius() const {
  if (spot.kind.type == Kind::Type::Chest) return CHEST_RADIUS;
  if (breakable() && !broken_at) return POT_RADIUS;
  return 0.0F;
}

std::vector<FieldTreasure> place_treasures(std::span<const map::treasure::Spot> spots, const map::MapData& map,
                                           const std::set<std::uint32_t>& opened) {
  std::vector<FieldTreasure> out;
  out.reserve(spots.size());
  for (const map::treasure::Spot& s : spots) {
    FieldTreasure t{.spot = s, .opened = false, .broken_at = std::nullopt, .gimmick_open = false};
    if (s.kind.type == Kind::Type::Furniture) {
      const std::size_t n = s.kind.number;
      // Zone numbers start at 1. A number of 0 or past the last zone drops the spot, so the result
      // can be shorter than `spots` and their indexes need not match.
      if (n == 0 || n > map.furniture_zones.size()) continue;
      t.spot.pos = map.furniture_zones[n - 1].center;
    } else {
      // broken_at stays none even for an opened key, so an emptied pot stands whole again after
      // placing and can be broken once more.
      t.opened = opened.contains(s.key);
      // Where no ground height is found, the spot keeps its own y.
      if (const auto y = map.ground.height(s.pos.x, s.pos.z, s.pos.y + 1.0F)) t.spot.pos.y = *y;
    }
    out.push_back(t);
  }
  return out;
}

std::vector<TreasureSpot> treasure_bodies(std::span<const FieldTreasure> treasures) {
  std::vector<TreasureSpot> out;
  out.reserve(treasures.size());
  for (const FieldTreasure& t : treasures) out.push_back({t.spot.pos, t.radius()});
  return out;
}

std::optional<std::size_t> treasure_in_front(std::span<const FieldTreasure> treasures, Vec3 position, float facing,
                                             float h) {
  // Facing 0 looks along +z, and a quarter turn (pi / 2) along +x.
  const float fx = std::sin(facing);
  const float fz = std::cos(facing);
  std::optional<std::size_t> best;
  float best_d = 0.0F;
  for (std::size_t k = 0; k < treasures.size(); ++k) {
    const FieldTreasure& t = treasures[k];
    if (t.breakable() && t.broken_at) continue;
    const float dx = t.spot.pos.x - position.x;
    const float dz = t.spot.pos.z - position.z;
    const float d = std::hypot(dx, dz);
    // At the hero's very place there is no direction: not in front.
    if (!(d > 0.0F)) continue;
    // With h at 0.5, a chest is reached within 0.95, a whole pot within 0.75 and furniture within
    // 0.6.
    const float reach = t.spot.kind.type == Kind::Type::Furniture ? FURNITURE_REACH * h : t.radius() + h;
    // The dot product over the distance is the cosine of the angle to the treasure, so above 0.3
    // means within about 72 degrees to either side. The negated tests also reject NaN, which fails
    // every ordered comparison.
    if (!(d < reach) || !((dx * fx + dz * fz) / d > FRONT_DOT)) continue;
    if (!(std::fabs(t.spot.pos.y - position.y) < HEIGHT_REACH * h)) continue;
    // The strict comparison keeps the earlier treasure when two are equally far.
    if (!best || d < best_d) {
      best = k;
      best_d = d;
    }
  }
  return best;
}

std::optional<Examined> examine_treasure(FieldTreasure& t, Saved& saved, map::treasure::Rng& rng, double time,
                                         const DrawContents& draw, const ExamineStory& story,
                                         const PocketGive& pocket) {
  Examined out;
  const Kind::Type type = t.spot.kind.type;
  // The story is asked before anything changes, with the low 16 bits of the key. When it takes
  // over, the pot is neither broken nor marked opened here.
  if (t.breakable() && story && story(t.spot.key & 0xFFFFU)) {
    out.by_story = true;
    return out;
  }
  const bool chest = type == Kind::Type::Chest;
  if (chest) {
    // An opened chest gives none, with no line at all, whereas a locked one answers with its line
    // and stays unopened, so it can be examined again.
    if (t.opened) return std::nullopt;
    if (t.spot.kind.locked) {
      out.lines.push_back({TEXT_CHEST_LOCKED, 0, 0});
      return out;
    }
    out.lines.push_back({TEXT_CHEST_OPENS, 0, 0});
  }

  // The contents are drawn on a copy of the generator, so that a refusal
  // leaves everything as it was.
  map::treasure::Rng next = rng;
  // Something already opened gives nothing without a draw, so the generator does not advance.
  const map::treasure::Content found = t.opened ? map::treasure::Content{map::treasure::Nothing{}} : draw(t.spot, next);
  // The bag's pair of the found item (the bag holds at most 99 of a kind);
  // the field library reads the saved pairs without the bag's own module.
  auto held = saved.bag.end();
  bool pocketed = false;
  if (const auto* item = std::get_if<map::treasure::Item>(&found)) {
    held = std::ranges::find_if(saved.bag, [id = item->id](const auto& p) { return p.first == id; });
    // Nothing below refuses once the item has a place: the hero's free slot
    // may be taken here.
    pocketed = item->id != 0 && pocket && pocket(saved, item->id);
    // A kind held 98 times still fits and becomes 99; at 99 the item is refused unless a pocket
    // took it. Item number 0 is refused the same way.
    if (item->id == 0 || (!pocketed && held != saved.bag.end() && held->second >= party::BAG_KIND_MAX)) {
      // A fresh result is returned because `out` may already hold the chest's opening line, which
      // must not show when the chest stays shut.
      Examined full;
      full.bag_full = true;
      return full;
    }
  }

  // Refusals are over, so the advanced generator is kept and the changes to the treasure and the
  // save begin.
  rng = next;
  out.found = found;
  out.at = t.spot.pos;
  out.from_chest = chest;
  const bool first = !t.opened;
  t.opened = true;
  saved.opened.insert(t.spot.key);
  if (chest && first) out.sounds.push_back(se(SE_CHEST));
  if (t.breakable() && !t.broken_at) {
    // The time of breaking also marks the pot or barrel as gone for treasure_in_front and radius.
    t.broken_at = time;
    out.sounds.push_back(se(type == Kind::Type::Pot ? SE_POT : SE_BARREL));
  }
  if (type == Kind::Type::Furniture && !t.gimmick_open) {
    t.gimmick_open = true;
    out.sounds.push_back(se(SE_FURNITURE));
  }

  if (const auto* item = std::get_if<map::treasure::Item>(&found)) {
    // The pocket call has already stored the item, so the bag must stay untouched here or the item
    // would be given twice.
    if (pocketed) {
    } else if (held != saved.bag.end()) {
      ++held->second;
    } else {
      saved.bag.emplace_back(item->id, 1);
    }
    out.sounds.push_back(se(SE_FOUND));
    out.lines.push_back({TEXT_FOUND_ITEM, item->id, 0});
  } else if (const auto* gold = std::get_if<map::treasure::Gold>(&found)) {
    saved.gold = add_gold(saved.gold, gold->amount);
    out.sounds.push_back(se(SE_FOUND));
    out.lines.push_back({TEXT_FOUND_GOLD, 0, gold->amount});
  } else {
    out.lines.push_back({TEXT_NOTHING, 0, 0});
  }
  return out;
}

std::string treasure_message(const Assets& assets, std::span<const TreasureLine> lines, std::string_view hero,
                             bool female) {
  const auto texts = battle::data::numbered_texts(assets, LINE_TEXTS);
  const battle::Noun who = battle::Noun::proper(hero, !female);
  std::string out;
  for (const TreasureLine& line : lines) {
    const auto text = texts.find(line.text);
    // A line whose number has no text is skipped, and since the page break is added only after
    // earlier output, a skipped first line leaves no empty page.
    if (text == texts.end()) continue;
    const std::optional<battle::Noun> item =
        line.text == TEXT_FOUND_ITEM ? battle::data::item(assets, line.item) : std::nullopt;
    battle::grammar::Context c;
    c.hero = &who;
    // The gold line names the hero as a leader alone and carries the amount as its first value;
    // the other lines name the hero as the actor.
    if (line.text == TEXT_FOUND_GOLD) {
      c.leader = &who;
      c.solo = true;
      c.values = {line.gold, 0, 0, 0};
    } else {
      c.actor = &who;
    }
    if (item) c.item = &*item;
    if (!out.empty()) out += "<PAGE>";
    out += battle::grammar::render(text->second, c);
  }
  return out;
}

}  // namespace lumo::field
