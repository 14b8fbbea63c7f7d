// The battle data readers and the message grammar: a full text table, the item
// lookups of a shop list, the look of entry 0 of a crafted 65,535-entry look
// table (linear, not quadratic), and one message with three noun phrases.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "config/language.hpp"
#include "runtime/assets.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/battle/data/grammar.hpp"
#include "support/battle_tables_writer.hpp"
#include "support/table_store.hpp"

namespace {

namespace data = lumo::battle::data;
namespace grammar = lumo::battle::grammar;

// The benchmark tables, the game set to French.
lumo::test::GameFiles tables() {
  lumo::config::apply_language(lumo::config::Language::builtin(lumo::config::Lang::Fr));
  lumo::test::GameFiles files;
  // 4,095 texts of 48 bytes: about 200 KB.
  std::vector<std::pair<std::uint32_t, std::string>> texts;
  for (std::uint32_t i = 0; i < 4095; ++i)
    texts.emplace_back(i, "Texte num<'e>ro " + std::to_string(i) + std::string(30, 'x'));
  files["data/bin/strstd.gp2/strstd_fr.nat"] = lumo::test::numbered_text_file(texts);

  lumo::test::ItemTablesWriter items;
  for (std::uint16_t id = 1; id <= 3000; ++id) {
    items.item({.id = id, .sell = id, .price_code = 0xFFFD});
    items.name({.id = id, .name = "objet " + std::to_string(id), .plural = "objets", .article_code = 1});
  }
  // Every string empty, so that all offsets fit 16 bits, and the writer's
  // closing entry (65,535 entries in all) made to name string 0: every
  // string is then named by an entry other than entry 0, the worst case of
  // the entry-0 rule.
  for (std::uint32_t id = 0; id < 65534; ++id) items.look('w', static_cast<std::uint16_t>(id), {id}, "");
  const auto item_files = items.files("fr");
  files.insert(item_files.begin(), item_files.end());
  auto& looks = files["data/prm/itemdt_w.gp2/itemdt_w_fr.nat"];
  looks[16 + 32 * 65534] = 0;
  looks[17 + 32 * 65534] = 0;
  files["data/prm/article.gp2/article_fr.nat"] = lumo::test::numbered_text_file({{101, "un"}, {2, "le"}});
  return files;
}

// A folder store holding the tables, made once and removed at exit.
const lumo::Assets& assets() {
  static const lumo::test::TableStore store(tables());
  return store.assets();
}

void BM_NumberedTexts4095(benchmark::State& state) {
  const auto& a = assets();
  for (auto _ : state) benchmark::DoNotOptimize(data::numbered_texts(a, "data/bin/strstd.gp2/strstd_<LG>.nat"));
}
BENCHMARK(BM_NumberedTexts4095)->Unit(benchmark::kMillisecond);

void BM_ItemOf3000(benchmark::State& state) {
  const auto& a = assets();
  for (auto _ : state) benchmark::DoNotOptimize(data::item(a, 2999));
}
BENCHMARK(BM_ItemOf3000)->Unit(benchmark::kMicrosecond);

void BM_ItemRecordOf3000(benchmark::State& state) {
  const auto& a = assets();
  for (auto _ : state) benchmark::DoNotOptimize(data::item_record(a, 2999));
}
BENCHMARK(BM_ItemRecordOf3000)->Unit(benchmark::kMicrosecond);

void BM_ItemLookEntryZeroOf65535(benchmark::State& state) {
  const auto& a = assets();
  for (auto _ : state) benchmark::DoNotOptimize(data::item_look(a, 0));
}
BENCHMARK(BM_ItemLookEntryZeroOf65535)->Unit(benchmark::kMillisecond);

void BM_RenderThreeNounPhrases(benchmark::State& state) {
  using lumo::battle::Forms;
  using lumo::battle::Noun;
  const Noun wolf{"Wolf", "Wölfe", 1, 0, Forms{"Wolf[ges]", "Wölfe", {"[indefm]", "", "[defm]", "[defplr]"}}};
  const Noun hero = Noun::proper("Ana", false);
  const Noun herb{"herbe", "herbes", 2, 0, Forms{"herbe", "herbes", {"une", "des", "l’", "les"}}};
  grammar::Context c;
  c.actor = &hero;
  c.target = &wolf;
  c.item = &herb;
  c.values = {12, 0, 0, 0};
  const std::string text =
      "<CAP><ACTOR> lance <DEF_ART_I_NAME> sur <DEF_ART_GEN_TARGET> : <VAL_1> points de <IF_SING "
      "VAL_1>vie<ELSE_>vies<ENDIF_>.";
  for (auto _ : state) benchmark::DoNotOptimize(grammar::render_in(0, text, c));
}
BENCHMARK(BM_RenderThreeNounPhrases)->Unit(benchmark::kMicrosecond);

}  // namespace
