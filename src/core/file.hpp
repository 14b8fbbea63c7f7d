// Whole-file reading and writing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.hpp"

namespace lumo::core {

// Opens a file for reading without waiting (a FIFO would wait for a writer
// for ever) and keeps it only when it is a regular file: a folder, a device,
// a pipe or a socket is refused with "{path} : pas un fichier ordinaire".
// The descriptor is the caller's to close.
Result<int> open_regular(const std::filesystem::path& path);
// The same as a stdio stream ("rb"), the caller's to close. The error is the
// reason alone (the system's words, or "pas un fichier ordinaire"), for
// callers that name the file in their own words.
Result<std::FILE*> open_regular_stream(const std::filesystem::path& path);

// Reads a whole regular file (see open_regular). Errors read "{path} : {reason}".
Result<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path);
// Reads a whole regular file of at most `limit` bytes. One whose size says
// more is refused before anything is read: "{path} : fichier trop grand
// ({size} octets, au plus {limit})"; whatever its size says, the read stops at
// `limit` + 1 bytes: "{path} : fichier trop grand (plus de {limit} octets)".
Result<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path, std::uint64_t limit);

// The first of "{file}{suffix}", "{file}{suffix}.2" … "{file}{suffix}.99" that
// does not exist, for keeping a damaged file beside its place without losing
// one kept before; none when all are taken.
std::optional<std::filesystem::path> free_name_beside(const std::filesystem::path& file, std::string_view suffix);

// Removes the temporary files that writers of `target` killed half-way left
// beside it (those of processes no longer running). Nothing is reported.
void remove_stale_temporaries(const std::filesystem::path& target);

// Writes a whole file: the bytes go to a temporary file beside the target, which
// then replaces it, so a reader never sees half a file and a failed write leaves
// the old one in place. The folder is created first.
//
// With `Sync::No` the data is not forced to the disk before the rename: a crash
// of this process still never leaves half a file, only a power cut can. Bulk
// writers of files that can be made again (an extraction) use it, since a sync
// per file costs more than the write.
enum class Sync : std::uint8_t { Yes, No };
Result<void> write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, Sync sync = Sync::Yes);
Result<void> write_file(const std::filesystem::path& path, std::string_view text);

// Writes a file with plain calls (create, write, close) into a folder that
// exists, without a temporary file of its own: for the files of a folder that
// is itself temporary and takes its place whole once complete. A failed write
// removes what it had written.
Result<void> write_plain_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// A file written with write_plain_file's plain calls and kept open for
// reading, so that a copy can be made from it (copy_plain_file). Closed when
// destroyed.
class KeptFile {
 public:
  static Result<KeptFile> write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
  KeptFile(KeptFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  KeptFile& operator=(KeptFile&&) = delete;
  KeptFile(const KeptFile&) = delete;
  ~KeptFile();
  int fd() const { return fd_; }

 private:
  explicit KeptFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Writes `bytes` at `path` with plain calls, as a copy of the first
// bytes.size() bytes of the open file `from` (which must hold them), made by
// the kernel (copy_file_range: a shared extent where the file system offers
// reflinks). Where the kernel cannot copy, the rest is written from `bytes`.
// The new file is its own: never a link to `from`.
Result<void> copy_plain_file(const std::filesystem::path& path, int from, std::span<const std::uint8_t> bytes);

// A file written whole through a buffer: the bytes go to a temporary file beside
// the target, and only `commit` puts it in the target's place. Destroyed
// without a commit, it removes the temporary file, so a failed writer never
// leaves a file that looks complete.
class AtomicFile {
 public:
  // Creates the folder and the temporary file. Errors name the target.
  static Result<AtomicFile> create(const std::filesystem::path& path, std::size_t buffer_size = 1 << 20);

  AtomicFile(AtomicFile&& other) noexcept;
  AtomicFile& operator=(AtomicFile&&) = delete;
  AtomicFile(const AtomicFile&) = delete;
  ~AtomicFile();

  Result<void> write(std::span<const std::uint8_t> bytes);
  Result<void> write(std::string_view text) {
    return write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }
  // Writes `bytes` at `offset` without the buffer, leaving the position of
  // `write` alone: several threads may each write a different part of a file
  // whose layout is known, once every buffered write has been flushed.
  Result<void> write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) const;
  // The whole file, `size` bytes, as memory to fill (from several threads if
  // need be), in place of `write`. The space is reserved on the disk first, so
  // that filling it never meets a full disk: where the file system cannot
  // reserve it, an error says so and the caller writes instead. Valid until
  // `commit`, which unmaps it.
  Result<std::span<std::uint8_t>> map(std::uint64_t size);
  // Flushes the buffer, syncs the file (unless told not to), renames it over
  // the target and then syncs the folder, so that the new name survives a power cut.
  Result<void> commit(Sync sync = Sync::Yes);

  const std::filesystem::path& path() const { return path_; }

 private:
  AtomicFile(std::filesystem::path path, std::filesystem::path tmp, int fd, std::size_t buffer_size);
  Result<void> flush();
  void abandon();

  std::filesystem::path path_;
  std::filesystem::path tmp_;
  int fd_ = -1;
  void unmap();

  std::vector<std::uint8_t> buffer_;
  std::size_t used_ = 0;
  std::uint8_t* mapped_ = nullptr;
  std::size_t mapped_size_ = 0;
};

}  // namespace lumo::core
