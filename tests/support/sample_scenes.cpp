/*
 * Builds the sample cartridge's event scenes and story triggers as a map from game path to bytes.
 * sample_scene_files writes the scene lists, adds the scripts that scene_10 and scene_11 assemble
 * and scene 10's text in five languages, then the trigger table of M01. The pieces are tied
 * together by numbers alone: a trigger word names a scene, the scene list gives that scene's
 * script and its three section numbers, and the script must declare the same sections.
 */
#include "support/sample_scenes.hpp"

#include <fmt/format.h>

#include "formats/sb2.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/game_text.hpp"
#include "support/sample_online.hpp"
#include "support/sample_said.hpp"
#include "support/sample_services.hpp"
#include "support/sample_tale_scene.hpp"
#include "support/sb2_writer.hpp"

namespace lumo::test {

namespace {

using formats::sb2::SCOPE_LOCAL;

// The script's name is stored through `w`, so the returned row belongs in a table of that same
// writer.
std::vector<RawValue> scene_entry(CfgBinWriter& w, std::uint32_t id, std::uint32_t map, std::string_view script) {
  std::vector<RawValue> v(22, raw_int(0));
  v[4] = raw_int(map);
  v[5] = raw_int(id);
  v[8] = raw_str(w.string(script));
  // Fields 9 to 11 hold section numbers and must agree with the section() calls in the scripts
  // below.
  v[9] = raw_int(0);   // scene
  v[10] = raw_int(1);  // cast
  v[11] = raw_int(2);  // end
  v[12] = raw_float(1.0F);
  v[14] = raw_float(1.0F);
  return v;
}

std::vector<std::uint8_t> scene_10() {
  Sb2Writer w;
  w.inline_headers().section(0, "scene").section(1, "cast").section(2, "end");
  // A call's number is pushed before its arguments, and engine() counts it with them: 202 and
  // three arguments make engine(4).
  w.function("cast").push_int(202).push_int(10).push_int(0).push_int(0).engine(4).ret();
  // After showing the text, the script polls 405 through local 0 and yields while the value is
  // true, so it gives up control between two reads. Without the yield the loop would spin.
  w.function("scene", 1)
      .push_int(400)
      .push_int(1)
      .engine(2)
      .label("read")
      .push_int(405)
      .push_ref(SCOPE_LOCAL, 0)
      .engine(2)
      .push_var(SCOPE_LOCAL, 0)
      .jump_if_false("read_done")
      .yield()
      .jump("read")
      .label("read_done")
      .push_int(538)
      .push_int(11)
      .engine(2)
      .ret();
  w.function("end").push_int(1).engine(1).push_int(1).engine(1).ret();
  return w.build();
}

std::vector<std::uint8_t> scene_11() {
  Sb2Writer w;
  w.inline_headers().section(0, "scene").section(1, "cast").section(2, "end");
  w.function("cast").push_int(2).push_ref(SCOPE_LOCAL, 0).engine(2).ret();
  w.function("scene", 1).push_int(204).push_int(10).push_ref(SCOPE_LOCAL, 0).engine(3).ret();
  // The second call takes its number from local 0, so no constant in the script gives it.
  w.function("end", 1).push_int(8).engine(1).push_var(SCOPE_LOCAL, 0).engine(1).ret();
  return w.build();
}

// The argument must stay below 0x10000, or it would run into the code: word(119, 10) gives
// 0x0077000A.
std::uint32_t word(std::uint32_t code, std::uint32_t arg) { return code << 16 | arg; }

std::vector<RawValue> record(std::uint32_t map, std::uint32_t from_major, std::uint32_t from_minor, std::uint32_t kind,
                             std::vector<std::uint32_t> words) {
  // Six fixed fields come first, so the words start at index 6 and the row's length varies with
  // them. Stage 1000 is passed as major 1, minor 0.
  std::vector<RawValue> v{raw_int(map), raw_int(from_major), raw_int(from_minor),
                          raw_int(99),  raw_int(0),          raw_int(kind)};
  for (const std::uint32_t w : words) v.push_back(raw_int(w));
  return v;
}

}  // namespace

std::map<std::string, std::vector<std::uint8_t>> sample_scene_files() {
  std::map<std::string, std::vector<std::uint8_t>> files;
  constexpr std::uint32_t MAP = 2;  // M01

  CfgBinWriter list;
  list.entry(102, scene_entry(list, 10, MAP, "ev00010.stb"));
  list.entry(102, scene_entry(list, 11, MAP, "ev00011.stb"));
  list.entry(102, scene_entry(list, 12, MAP, "ev00012.stb"));
  // The tale has no place of its own: the hero stays where he talks.
  auto tale = scene_entry(list, SAMPLE_TALE_SCENE, MAP, "ev00030.stb");
  tale[12] = tale[14] = raw_float(0.0F);
  list.entry(102, std::move(tale));
  files["data/event/eventlist6.bin"] = list.build();
  CfgBinWriter quests;
  quests.entry(102, scene_entry(quests, 10, MAP, "ev00010.stb"));
  files["data/event/evl_quest.bin"] = quests.build();

  files["data/event/ev00010.gp2/ev00010.stb"] = scene_10();
  files["data/event/ev00011.gp2/ev00011.stb"] = scene_11();
  for (const std::string_view lang : {"de", "en", "es", "fr", "it"}) {
    CfgBinWriter text;
    const Said welcome{1, "Bienvenue.", "Welcome.", "Willkommen.", "Bienvenido.", "Benvenuto."};
    text.entry(0, {raw_int(1), raw_str(text.string(game_text(welcome.in(lang))))});
    files[fmt::format("data/event/ev00010.gp2/ev00010_{}.bin", lang)] = text.build();
  }

  CfgBinWriter triggers;
  triggers.entry(1, record(MAP, 1, 0, 0, {word(0, 5), word(10, 0), word(119, 10)}));
  triggers.entry(1, record(MAP, 2, 0, 11, {word(8, 10), word(107, 0)}));
  triggers.entry(1, record(MAP, 0, 500, 27, {word(1000, 1)}));
  // Talking to the storyteller plays his tale.
  triggers.entry(
      1, record(MAP, 0, 0, 0, {word(6, SAMPLE_STORYTELLER), word(119, static_cast<std::uint32_t>(SAMPLE_TALE_SCENE))}));
  // When the old man's line closes, the first time only: a grotto map of
  // quality 210 and seed 0x2345 at dig spot 1, then flag 0x600.
  triggers.entry(
      1, record(MAP, 0, 0, 1,
                {word(6, 6), word(5, 0x600), word(178, 0), (1U << 16) | 210U, 0x2345, 1U << 16, word(104, 0x600)}));
  // When the portal keeper's line closes: the portal counter (facility 2).
  triggers.entry(
      1, record(MAP, 0, 0, 1,
                {word(6, static_cast<std::uint32_t>(SAMPLE_PORTAL_KEEPER)), word(145, SAMPLE_PORTAL_FACILITY)}));
  // Service records carry a kind and words but no map or stage: here they all get M01 and stage 0.
  for (const ServiceRecord& r : sample_service_records())
    triggers.entry(1, record(MAP, 0, 0, static_cast<std::uint32_t>(r.kind), r.words));
  files["data/scenario/triggerM01.bin"] = triggers.build();

  Sb2Writer other;
  other.section(0, "main").function("main").ret();
  files["data/menu/m.stb"] = other.build();
  files["data/scenario/q.stb"] = other.build();
  return files;
}

}  // namespace lumo::test
