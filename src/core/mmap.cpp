/*
 * Opens a regular file, sizes it with fstat, maps it read-only and closes the descriptor on each
 * way out, so the object owns nothing but the mapping. A null data_ with size_ 0 means no mapping:
 * empty files, default-built objects and moved-from ones share that state, and release() returns
 * to it.
 */
#include "core/mmap.hpp"

#include <cerrno>
#include <limits>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file.hpp"
#include "core/system_error.hpp"
#include "core/try.hpp"

namespace lumo::core {
namespace {

Error io_error(const std::filesystem::path& path, int err) {
  return Error::format("{} : {}", path.string(), system_text(err));
}

}  // namespace

Result<MappedFile> MappedFile::open(const std::filesystem::path& path) {
  LUMO_TRY_ASSIGN(const int fd, open_regular(path));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // close() may overwrite errno, so the value is saved first.
    const int err = errno;
    ::close(fd);
    return std::unexpected(io_error(path, err));
  }
  // mmap refuses a length of 0 with EINVAL, so an empty file must leave here, as a success.
  if (info.st_size <= 0) {
    ::close(fd);
    return MappedFile();
  }
  // This matters where size_t has 32 bits: a 5 GiB file would be cut to 1 GiB by the cast below.
  if (static_cast<std::uint64_t>(info.st_size) > std::numeric_limits<std::size_t>::max()) {
    ::close(fd);
    return std::unexpected(io_error(path, EFBIG));
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  const int err = errno;
  ::close(fd);  // the mapping keeps the file alive
  // MAP_FAILED is not null, so a null test would miss the failure. Only here does the saved err
  // mean anything.
  if (data == MAP_FAILED) return std::unexpected(io_error(path, err));
  // The readers go through it front to back or in large parts: the kernel
  // reads ahead of them (a hint; nothing depends on it).
  ::madvise(data, size, MADV_WILLNEED);
  return MappedFile(static_cast<const std::uint8_t*>(data), size);
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    // The old mapping goes first, since its address is about to be overwritten. The self test
    // keeps `a = std::move(a)` from unmapping its own bytes.
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

MappedFile::~MappedFile() { release(); }

void MappedFile::release() noexcept {
  if (data_ != nullptr) ::munmap(const_cast<std::uint8_t*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace lumo::core
