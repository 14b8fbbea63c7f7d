// Read-only memory-mapped files. The mapping is made once and stays valid for
// the life of the object, even when the file is renamed over or removed in the
// meantime (a writer that replaces the file whole makes a new one; the old
// bytes stay mapped). An empty file gives an empty view without a mapping.
//
// POSIX here; a Windows build puts CreateFileMapping / MapViewOfFile behind the
// same class.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "core/error.hpp"

namespace lumo::core {

class MappedFile {
 public:
  // Maps the whole file. Errors read "{path} : {reason}".
  static Result<MappedFile> open(const std::filesystem::path& path);

  MappedFile() = default;
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
  std::size_t size() const { return size_; }

 private:
  MappedFile(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  void release() noexcept;

  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace lumo::core
