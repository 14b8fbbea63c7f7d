/*
 * Times translation lookups, the filling of named placeholders and the parsing of settings text.
 * The lookups take no language argument: they read the one last applied, so each translation
 * benchmark applies its own before its loop.
 */
#include <string_view>

#include <benchmark/benchmark.h>

#include "config/language.hpp"
#include "config/settings.hpp"
#include "config/tr.hpp"
#include "core/json_write.hpp"

namespace {

namespace config = lumo::config;

// Interface texts are translated every frame: a lookup must stay a probe per table.
void BM_TrFound(benchmark::State& state) {
  config::apply_language(config::Language::builtin(config::Lang::De));
  for (auto _ : state) benchmark::DoNotOptimize(config::tr("Touches non enregistrées : {e}"));
}
BENCHMARK(BM_TrFound);

void BM_TrMissing(benchmark::State& state) {
  config::apply_language(config::Language::builtin(config::Lang::It));
  for (auto _ : state) benchmark::DoNotOptimize(config::tr("a text that no table holds"));
}
BENCHMARK(BM_TrMissing);

void BM_FormatNamed(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        config::format_named("Volume : {bar} {n}/{max}", {{"bar", "#####"}, {"n", 5}, {"max", 10}}));
}
BENCHMARK(BM_FormatNamed);

void BM_SettingsParse(benchmark::State& state) {
  // The input is the default settings as the program itself writes them, so it follows the format
  // when settings are added. Its size also gives the bytes per second.
  const std::string text = config::Settings{}.to_text();
  for (auto _ : state) benchmark::DoNotOptimize(config::Settings::parse(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_SettingsParse);

}  // namespace
