/*
 * Replaces a player file, first moving aside one that the caller's check rejects. A file found at
 * the path is read back and passed to the check; a failure renames it beside itself before the new
 * text is written.
 */
#include "config/saved_file.hpp"

#include <cstdio>
#include <system_error>

#include "core/file.hpp"
#include "core/system_error.hpp"

namespace lumo::config {

core::Result<void> save_player_file(const std::filesystem::path& path, std::string_view text,
                                    core::Result<void> (*readable)(std::string_view)) {
  std::error_code ec;
  if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found && !ec) {
    core::Result<void> check = [&]() -> core::Result<void> {
      auto bytes = core::read_file(path, PLAYER_FILE_LIMIT);
      // A file that cannot be read, or is over the limit, counts as damaged just like one whose
      // text is rejected.
      if (!bytes) return std::unexpected(std::move(bytes).error());
      return readable(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    }();
    if (!check) {
      // Beside those kept before: a second damaged file does not replace the first.
      const auto free = core::free_name_beside(path, ".bad");
      if (!free) {
        return std::unexpected(
            core::Error::format("{} : fichier illisible, et plus de place pour le garder", path.string()));
      }
      const auto& bad = *free;
      std::filesystem::rename(path, bad, ec);
      // Returning here leaves the damaged file where it is: the write below would replace it.
      if (ec) return std::unexpected(core::Error::format("{} : {}", bad.string(), core::system_text(ec)));
      std::fprintf(stderr, "lumo : %s illisible (%s), gardé sous %s\n", path.string().c_str(),
                   check.error().to_string().c_str(), bad.string().c_str());
    }
  }
  return core::write_file(path, text);
}

}  // namespace lumo::config
