// Release packages read with libarchive: a zip archive (".zip") or a
// gzip-compressed tar archive (".tar.gz"), member by member, without holding
// the package in memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "runtime/launcher/update_install.hpp"

namespace lumo::platform {

// Opens the package; its kind comes from the name's ending ("paquet inconnu : {}" otherwise).
core::Result<std::unique_ptr<launcher::PackageReader>> open_package(const std::filesystem::path& file,
                                                                    std::string_view name);
// The same over a package held in memory, which the reader keeps.
core::Result<std::unique_ptr<launcher::PackageReader>> open_package_bytes(std::vector<std::uint8_t> bytes,
                                                                          std::string_view name);

}  // namespace lumo::platform
