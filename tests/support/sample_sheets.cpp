/*
 * Builds two archives in memory, one of item texts and one of action texts, each with a file per
 * language, and returns them keyed by data path.
 */
#include "support/sample_sheets.hpp"

#include <fmt/format.h>

#include "support/battle_tables_writer.hpp"
#include "support/game_text.hpp"
#include "support/rom_writer.hpp"
#include "support/sample_battle_data.hpp"

namespace lumo::test {

std::map<std::string, std::vector<std::uint8_t>> sample_sheet_files() {
  Gpc2Writer items;
  Gpc2Writer actions;
  // The language only changes the file name, such as itemexpl_de.nat: all five files in an archive
  // hold the same French texts.
  for (const std::string_view lang : {"de", "en", "es", "fr", "it"}) {
    items.file(fmt::format("itemexpl_{}.nat", lang),
               numbered_text_file(game_texts({{1, "Une herbe qui soigne un peu."},
                                              {SAMPLE_SWEEP_SWORD, "Une lame large\nqui balaie les rangs."},
                                              {SAMPLE_TWIN_DAGGERS, "Deux dagues qui frappent deux fois."},
                                              {SAMPLE_SURE_SPEAR, "Une lance qui ne manque pas."}})));
    actions.file(fmt::format("actexp_{}.nat", lang),
                 numbered_text_file(game_texts({{SAMPLE_HEAL_SPELL, "Rend des PV à un allié."}})));
  }
  // Built after the loop, once each archive has its five files.
  return {{"data/prm/itemexpl.gp2", items.build()}, {"data/prm/actexp.gp2", actions.build()}};
}

}  // namespace lumo::test
