// Release packages written with libarchive: a zip or a gzip-compressed tar.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumo::test {

struct PackageMember {
  enum class Kind { File, Directory, Symlink };
  std::string path;
  std::string data;
  Kind kind = Kind::File;
};

void write_package(const std::filesystem::path& file, bool zip, const std::vector<PackageMember>& members);
// The same package's bytes.
std::vector<std::uint8_t> package_bytes(bool zip, const std::vector<PackageMember>& members);
// The members as an uncompressed tar.
std::vector<std::uint8_t> tar_bytes(const std::vector<PackageMember>& members);

}  // namespace lumo::test
