// The field menu driven by outside bytes: a random snapshot of the party
// (members, pockets, bag, spells, maps, books), then one frame of keys per
// byte, the snapshot shrinking or growing between frames as the field's
// commands would change it. Nothing may crash or read out of range, and every
// frame's view must build.
#include <cstdint>
#include <cstdlib>

#include "fuzz/support/byte_reader.hpp"
#include "fuzz/support/seeds.hpp"
#include "runtime/party/menu/field_menu.hpp"
#include "support/menu_fixture.hpp"

namespace {

namespace party = lumo::party;
using lumo::input::Action;

using Reader = lumo::fuzz::ByteReader;

// Three draws out of four give an id from 1 to 12, so ids often repeat between the pockets and the
// bag; the fourth takes any 32-bit value.
party::MenuItem item(Reader& in) {
  party::MenuItem i;
  i.id = in.byte() % 4 == 0 ? in.u32() : 1U + in.byte() % 12;
  i.name = "item";
  i.count = in.byte() % 101;
  i.category = in.byte() % 12;
  i.wear = in.u32();
  i.attack = static_cast<std::int32_t>(in.u32());
  i.defense = static_cast<std::int32_t>(in.u32());
  return i;
}

// Changes the snapshot in place and can run many times on the same one. Pockets, spells and the
// bag are emptied and drawn again, while the resized lists keep their leading entries, and fields
// not touched here keep the values they had before.
void reshape(Reader& in, party::MenuData& d) {
  // Zero members is a possible outcome, and the next call then has no first member to copy, hence
  // the default one. Otherwise added members start as copies of the first.
  d.members.resize(in.byte() % 6, d.members.empty() ? party::MenuMember{} : d.members.front());
  for (auto& m : d.members) {
    m.mp = static_cast<std::int32_t>(in.u32());
    m.attack = static_cast<std::int32_t>(in.u32());
    m.pocket.clear();
    for (std::size_t k = in.byte() % 10; k > 0; --k) m.pocket.push_back(item(in));
    m.spells.clear();
    for (std::size_t k = in.byte() % 4; k > 0; --k) {
      const std::uint32_t numbers[] = {202, 215, 35, 1};
      m.spells.push_back({numbers[in.byte() % 4], "s", static_cast<std::int32_t>(in.byte()), in.byte() % 3U});
    }
    // Sized apart from the spells, so the two lists can differ in length, for example three spells
    // with no text.
    m.spell_about.resize(in.byte() % 4);
    for (auto& w : m.worn) w = in.byte() % 3 == 0 ? std::optional(item(in)) : std::nullopt;
  }
  d.bag.clear();
  for (std::size_t k = in.byte() % 40; k > 0; --k) d.bag.push_back(item(in));
  d.zoom.resize(in.byte() % 3, "z");
  d.maps.resize(in.byte() % 4);
  for (auto& m : d.maps) m.followed = in.byte() % 2 == 0;
  d.quests.resize(in.byte() % 3);
  d.titles.resize(in.byte() % 3, "t");
  d.entries.resize(in.byte() % 8, "e");
  d.attitudes.known = in.u32();
  for (auto& s : d.attitudes.slots) s = in.byte();
  d.attitudes.directions.resize(in.byte() % 5, "d");
  // Once set, the refusal stays for the rest of the run, since no later call clears it.
  if (in.byte() % 4 == 0) d.map_texts.refusal = "r";
  d.online = in.byte() % 2 == 0;
  for (auto& c : d.cheats) c = in.u32();
}

}  // namespace

LUMO_FUZZ_SEEDS([] {
  return std::vector<std::vector<std::uint8_t>>{{3, 1, 2, 3, 4, 5, 6, 7, 8, 9}, std::vector<std::uint8_t>(200, 0x41)};
})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  Reader in(bytes, size);
  party::MenuData data = lumo::test::menu_fixture();
  reshape(in, data);
  const std::uint8_t start = in.byte() % 3;
  party::FieldMenu menu = start == 0   ? party::FieldMenu::make()
                          : start == 1 ? party::FieldMenu::giving()
                                       : party::FieldMenu::story();
  // These books belong to the starting menu alone; the one that replaces it after a close comes
  // straight from make().
  for (std::size_t k = in.byte() % 3; k > 0; --k) menu.books.push_back({"b", {}, {{"e", std::nullopt, {}}}});
  constexpr Action kActions[] = {Action::Up,     Action::Down,  Action::Left, Action::Right, Action::Confirm,
                                 Action::Cancel, Action::Start, Action::Run,  Action::Menu,  Action::Map};
  // Each turn takes at least one byte, so the run ends with the input.
  while (in.more()) {
    const std::uint8_t b = in.byte();
    // No frame runs on this byte. The menu keeps its state while the lists change under it, so the
    // next frame may meet a shorter list than the last one did.
    if (b == 0xFF) {
      reshape(in, data);
      continue;
    }
    // A new Input for each frame, so no key carries over from the frame before.
    lumo::input::Input frame{lumo::input::Bindings{}};
    // Mostly one key a frame, sometimes two at once.
    frame.press(kActions[b % 10]);
    // 213 presses Right (213 % 10 = 3) and Down (21 % 10 = 1). With 255 taken above, the second
    // key is one of the first six, and 211 names the same key twice.
    if (b >= 200) frame.press(kActions[(b / 10) % 10]);
    const party::MenuUpdate u = menu.update(frame, data);
    (void)menu.view(data);
    (void)menu.equip_preview(data);
    // A closed menu gives way to a new one, so the remaining bytes still have a menu to drive.
    if (!u.open) menu = party::FieldMenu::make();
  }
  return 0;
}
