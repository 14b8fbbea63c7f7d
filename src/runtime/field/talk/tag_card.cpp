/*
 * Builds the card that tag mode shows for the player. `own_tag_card` first renews the profile
 * record and, if needed, the identity in the save, then gathers look, gear and play figures into
 * `CardFacts`, from which `net::own_card` makes the card. The map the player chose is found by
 * `offered_map` and packed by `map_share` into a fixed byte layout.
 */
#include "runtime/field/talk/tag_card.hpp"

#include <algorithm>

#include "formats/text.hpp"
#include "runtime/party/gear/equipment.hpp"
#include "runtime/party/gear/stats.hpp"
#include "runtime/save/dssave.hpp"

namespace lumo::field {
namespace {

// The offsets in `map_share` rest on this length: the names fill bytes 1 to 10 and 11 to 20, right
// up to the location at 21.
constexpr std::size_t SHARE_NAME_LEN = 10;
// The gear categories whose worn piece a card shows besides the look's own.
constexpr std::uint32_t CATEGORY_HEAD = 4;
constexpr std::uint32_t CATEGORY_SHIELD = 1;
constexpr std::uint32_t CATEGORY_ACCESSORY = 7;

// The name in game text, cut to ten bytes; a name that does not encode is left empty.
void put_name(net::MapShare& out, std::size_t at, const std::string& name) {
  const auto bytes = formats::text::encode(name);
  // The field then keeps the zeros `map_share` started with, as does the tail of a shorter name.
  if (!bytes) return;
  std::copy_n(bytes->begin(), std::min(bytes->size(), SHARE_NAME_LEN), out.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

net::MapShare map_share(const grotto::TreasureMap& m) {
  net::MapShare out{};
  std::uint8_t flags = 0;
  // States 1, 2 and 3 become bits 1, 2 and 4; any other state sets none. A chosen map of state 2
  // and kind 1 gives 2 + 8 + 32 = 42.
  if (m.state >= 1 && m.state <= 3) flags = static_cast<std::uint8_t>(1U << (m.state - 1U));
  if (m.kind == 1) flags |= 8U;
  if (m.kind == 2) flags |= 16U;
  if (m.chosen) flags |= 32U;
  out[0] = flags;
  put_name(out, 1, m.discoverer);
  put_name(out, 11, m.conqueror);
  out[21] = m.location;
  out[22] = static_cast<std::uint8_t>(m.loot_taken & 7U);
  out[23] = m.quality;
  out[24] = m.legend_level;
  // The seed is stored low byte first: 0x1234 becomes 0x34, 0x12. Byte 25 is not written and stays
  // 0.
  out[26] = static_cast<std::uint8_t>(m.seed);
  out[27] = static_cast<std::uint8_t>(m.seed >> 8U);
  return out;
}

// The pointer leads into the list, so it must be used before the list changes.
const grotto::TreasureMap* offered_map(const grotto::MapList& maps) {
  const auto it = std::find_if(maps.maps.begin(), maps.maps.end(), [](const auto& m) { return m.chosen; });
  return it == maps.maps.end() ? nullptr : &*it;
}

net::Card own_tag_card(Saved& s, const Progress& progress, const party::PartyTables* tables, std::uint64_t seed) {
  net::RencontreSave& r = s.rencontre;
  const Appearance& look = s.look;
  const bool face = look.female();
  const std::span<const std::uint8_t> stored =
      r.card ? std::span<const std::uint8_t>(r.card->bytes) : std::span<const std::uint8_t>{};
  const net::Profile profile = net::refresh_profile(stored, face, s.accolades.worn, s.hero_vocation);
  // This replaces the bytes that `stored` views, so the span must not be read afterwards;
  // `profile` is a separate copy.
  r.card = core::json::Hex{std::vector<std::uint8_t>(profile.begin(), profile.end())};
  // The seed matters just the first time; later cards keep the identity already saved.
  if (!r.player_id) r.player_id = net::draw_identity(seed);

  net::CardFacts f;
  f.name = save::dssave::utf8_to_ds_text(s.hero_name, net::CARD_NAME_LEN);
  f.vocation = s.hero_vocation;
  f.level = tables ? party::level(*tables, s.hero_vocation, s.exp) : 1;
  f.identity = *r.player_id;
  f.profile = profile;
  f.body = look.body;
  f.legs = look.legs;
  f.feet = look.feet;
  f.weapon = look.weapon;
  if (tables) {
    f.category4 = party::worn_in(*tables, look, CATEGORY_HEAD);
    f.category1 = party::worn_in(*tables, look, CATEGORY_SHIELD);
    f.category7 = party::worn_in(*tables, look, CATEGORY_ACCESSORY);
  }
  f.face = face;
  f.skin = look.skin;
  f.eyes = look.eyes;
  f.hair_colour = look.hair_colour;
  f.build_width = look.build.width;
  f.build_height = look.build.height;
  f.playtime = s.playtime;
  f.victories = s.accolades.records.victories;
  f.grottos = s.accolades.records.grottos;
  // Capped before the cast, so a larger count would saturate and not wrap.
  f.titles = static_cast<std::uint32_t>(std::min<std::size_t>(s.accolades.earned.size(), UINT32_MAX));
  f.canvassed = r.canvassed;
  // Counts the nodes whose value is true, not every node in the record.
  f.nodes_done = static_cast<std::uint32_t>(
      std::count_if(progress.nodes.begin(), progress.nodes.end(), [](const auto& n) { return n.second; }));
  // Without a chosen map `offered` keeps its default.
  if (const grotto::TreasureMap* m = offered_map(s.treasure_maps)) f.offered = map_share(*m);
  return net::own_card(f);
}

}  // namespace lumo::field
