// A folder of its own for a fuzz target that writes files: in memory where the
// system has such a file system (/dev/shm), so that writing costs no disk, and
// emptied before each input. Removed when the target ends.
//
//   static lumo::fuzz::Scratch scratch("extract");
//   const auto& dir = scratch.fresh();
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

namespace lumo::fuzz {

class Scratch {
 public:
  explicit Scratch(std::string_view name) {
    std::error_code ec;
    std::filesystem::path base = "/dev/shm";
    if (!std::filesystem::is_directory(base, ec)) base = std::filesystem::temp_directory_path();
    const std::string stem = "lumo-fuzz-" + std::string(name) + "-";
    path_ = base / (stem + std::to_string(::getpid()));
    // What an earlier run that crashed left behind, its process gone.
    for (const auto& e : std::filesystem::directory_iterator(base, ec)) {
      const std::string file = e.path().filename().string();
      if (file.starts_with(stem) && !std::filesystem::exists("/proc/" + file.substr(stem.size()), ec))
        std::filesystem::remove_all(e.path(), ec);
    }
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // The folder, empty.
  const std::filesystem::path& fresh() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    std::filesystem::create_directories(path_, ec);
    return path_;
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace lumo::fuzz
