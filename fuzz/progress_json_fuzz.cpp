// The roadmap, config/progress.json, from outside bytes, and its English
// names: what parses gives shares and percentages within 0 to 100 and the
// labels both launchers show, without a fault.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/support/seeds.hpp"
#include "runtime/launcher/roadmap.hpp"

namespace {

std::vector<std::vector<std::uint8_t>> seeds() {
  const std::string_view builtin = lumo::launcher::builtin_progress();
  const std::string_view names = lumo::launcher::builtin_names_en();
  const std::string small =
      R"({"updated":"2027-01-02","domains":[{"name":"Carte","items":[{"name":"a","state":"done"},)"
      R"({"name":"b","state":"partial","note":"n"},{"name":"c","state":"later"}]}]})";
  return {{builtin.begin(), builtin.end()}, {names.begin(), names.end()}, {small.begin(), small.end()}};
}

void check_share(float share) {
  if (!std::isfinite(share) || share < 0.0f || share > 1.0f) std::abort();
  (void)lumo::launcher::percent_text(share);
  (void)lumo::launcher::percent_label(share);
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumo::launcher;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto names = parse_names_en(text);
  const auto progress = parse_progress(text);
  if (!progress) return 0;
  const float overall = overall_progress(*progress);
  check_share(overall);
  for (const Domain& d : progress->domains) {
    const float share = domain_share(d).value();
    check_share(share);
    const float percent = progress_percent(d);
    if (!std::isfinite(percent) || percent < 0.0f || percent > 100.0f) std::abort();
    (void)domain_header(share, roadmap_label(d.name, true, names));
    for (const RoadmapItem& item : d.items) {
      (void)state_tag(state_word(item.state()));
      (void)roadmap_label(item.name, false, names);
    }
  }
  return 0;
}
