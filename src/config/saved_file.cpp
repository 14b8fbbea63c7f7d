#include "config/saved_file.hpp"

#include <cstdio>
#include <system_error>

#include "core/file.hpp"

namespace lumo::config {

core::Result<void> save_player_file(const std::filesystem::path& path, std::string_view text,
                                    core::Result<void> (*readable)(std::string_view)) {
  std::error_code ec;
  if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found && !ec) {
    core::Result<void> check = [&]() -> core::Result<void> {
      auto bytes = core::read_file(path, PLAYER_FILE_LIMIT);
      if (!bytes) return std::unexpected(std::move(bytes).error());
      return readable(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    }();
    if (!check) {
      auto bad = path;
      bad += ".bad";
      std::filesystem::rename(path, bad, ec);
      if (ec) return std::unexpected(core::Error::format("{} : {}", bad.string(), ec.message()));
      std::fprintf(stderr, "lumo : %s illisible (%s), gardé sous %s\n", path.string().c_str(),
                   check.error().to_string().c_str(), bad.string().c_str());
    }
  }
  return core::write_file(path, text);
}

}  // namespace lumo::config
