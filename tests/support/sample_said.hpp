// A text of the sample in its five languages, French first, and the rows of
// a table in one language:
//
//   const Said s{1, "Oui", "Yes", "Ja", "Sí", "Sì"};
//   s.in("en")   // "Yes"; an unknown code reads as French
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumo::test {

inline constexpr std::string_view SAMPLE_LANGS[] = {"de", "en", "es", "fr", "it"};

struct Said {
  std::uint32_t id;
  std::string_view fr, en, de, es, it;
  std::string_view in(std::string_view lang) const {
    if (lang == "en") return en;
    if (lang == "de") return de;
    if (lang == "es") return es;
    if (lang == "it") return it;
    return fr;
  }
};
using Saids = std::vector<Said>;

inline std::vector<std::pair<std::uint32_t, std::string>> rows_in(const Saids& saids, std::string_view lang) {
  std::vector<std::pair<std::uint32_t, std::string>> out;
  for (const Said& s : saids) out.emplace_back(s.id, std::string(s.in(lang)));
  return out;
}

}  // namespace lumo::test
