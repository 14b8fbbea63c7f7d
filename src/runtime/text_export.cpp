/*
 * Picks the game texts of one language out of the asset listing and shares them among worker
 * threads that turn each into a JSON file. export_texts filters the listing with
 * text_file_language, cuts the result into chunks and hands each to export_text_file through
 * parallel_chunks. The workers share the assets and the target folder and return counts, which are
 * added up once all have finished.
 */
#include "runtime/text_export.hpp"

#include <array>
#include <numeric>

#include "core/file.hpp"
#include "core/safe_path.hpp"
#include "core/try.hpp"
#include "runtime/assets.hpp"
#include "runtime/translation.hpp"
#include "text/document.hpp"

namespace lumo {

// The result is a view into `path`, so it lasts only as long as that string. In "foo_fr.nat", ten
// characters long, the "_" is expected at index 3 and the code is read at index 4.
std::optional<std::string_view> text_file_language(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // "_LL.ext": at least seven characters.
  if (name.size() < 7) return std::nullopt;
  const std::string_view extension = name.substr(name.size() - 4);
  if (extension != ".bin" && extension != ".nat") return std::nullopt;
  if (name[name.size() - 7] != '_') return std::nullopt;
  const std::string_view code = name.substr(name.size() - 6, 2);
  static constexpr std::array<std::string_view, 5> CODES{"de", "en", "es", "fr", "it"};
  if (std::find(CODES.begin(), CODES.end(), code) == CODES.end()) return std::nullopt;
  return code;
}

core::Result<std::size_t> export_text_file(std::span<const std::string> paths, const Assets& assets,
                                           const std::filesystem::path& dir) {
  std::size_t written = 0;
  for (const std::string& path : paths) {
    LUMO_TRY_ASSIGN(const std::vector<std::uint8_t> bytes, read_original(assets, path));
    auto document = text::write_text_document(path, bytes);
    if (!document) return std::unexpected(std::move(document).error().context(path));
    if (!*document) continue;
    // The game path comes from the store's listing, which a pack file can fill
    // with any name: the target must stay inside the folder.
    LUMO_TRY_ASSIGN(const std::filesystem::path relative, core::safe_relative_path(path + ".json"));
    LUMO_TRY(core::write_file(dir / relative, **document));
    ++written;
  }
  return written;
}

core::Result<std::size_t> export_texts(const Assets& assets, const std::filesystem::path& dir) {
  const std::string_view code = language_code();
  std::vector<std::string> kept;
  // A name without a language gives nullopt, which equals no code, so one comparison does both
  // tests.
  for (std::string& path : assets.all_files())
    if (text_file_language(path) == code) kept.push_back(std::move(path));
  if (kept.empty()) return 0;
  // hardware_concurrency may report 0 when the number is unknown.
  const unsigned reported = std::thread::hardware_concurrency();
  const std::size_t threads = reported == 0 ? 4 : reported;
  // Rounded up, so that there are never more chunks than `threads`: 10 files on 4 threads give
  // chunks of 3, 3, 3 and 1.
  const std::size_t chunk = std::max<std::size_t>(1, kept.size() / threads + (kept.size() % threads != 0 ? 1 : 0));
  LUMO_TRY_ASSIGN(const std::vector<std::size_t> counts,
                  parallel_chunks<std::string>(kept, chunk, [&](std::span<const std::string> part) {
                    return export_text_file(part, assets, dir);
                  }));
  return std::accumulate(counts.begin(), counts.end(), std::size_t{0});
}

}  // namespace lumo
