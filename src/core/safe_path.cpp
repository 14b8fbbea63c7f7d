/*
 * Runs both public checks through one function, which scans the bytes, then splits the text on "/"
 * and looks at each component. An accepted text becomes the path unchanged: nothing is normalised
 * or looked up on disk.
 */
#include "core/safe_path.hpp"

#include <string>

#include "core/utf8.hpp"

namespace lumo::core {
namespace {

Result<std::filesystem::path> check(std::string_view text, bool single) {
  auto refuse = [&](std::string_view reason) -> Result<std::filesystem::path> {
    return std::unexpected(Error::format("chemin refusé « {} » : {}", escaped_text(text), reason));
  };
  if (text.empty()) return refuse("chemin vide");
  for (const char c : text) {
    // With a signed char, bytes from 0x80 up would be negative and fall under the 0x20 test; as
    // unsigned they pass, so accented names are accepted.
    const auto b = static_cast<unsigned char>(c);
    if (b == 0) return refuse("caractère NUL");
    if (b < 0x20 || b == 0x7F) return refuse("caractère de contrôle");
    if (c == '\\') return refuse("barre oblique inverse");
    if (c == ':') return refuse("deux-points (lecteur ou flux)");
  }
  if (text.front() == '/') return refuse("chemin absolu");
  if (single && text.find('/') != std::string_view::npos) return refuse("un seul nom attendu");
  std::size_t start = 0;
  // `<=` lets the loop see the empty component after a final slash: for "a/" the second round
  // starts at 2, the size, and refuses it.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('/', start), text.size());
    const std::string_view part = text.substr(start, end - start);
    if (part.empty()) return refuse("composant vide");
    if (part == "." || part == "..") return refuse(fmt::format("composant « {} »", part));
    start = end + 1;
  }
  return std::filesystem::path(std::string(text));
}

}  // namespace

Result<std::filesystem::path> safe_relative_path(std::string_view text) { return check(text, false); }

Result<std::filesystem::path> safe_path_component(std::string_view text) { return check(text, true); }

}  // namespace lumo::core
