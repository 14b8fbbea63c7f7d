// The lines a battle said, in order, as the program writes them on its error
// output under LUMO_DEBUG_BATTLE ("\tcombat : " before each):
//
//   const std::vector<std::string> lines = test::battle_lines(run.err);
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::test {

inline std::vector<std::string> battle_lines(const std::string& err) {
  std::vector<std::string> out;
  constexpr std::string_view MARK = "\tcombat : ";
  for (std::size_t at = err.find(MARK); at != std::string::npos; at = err.find(MARK, at + 1)) {
    const std::size_t start = at + MARK.size();
    out.push_back(err.substr(start, err.find('\n', start) - start));
  }
  return out;
}

}  // namespace lumo::test
