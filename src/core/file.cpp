/*
 * Reads and writes whole files on POSIX calls and reports failures as errors that mostly carry the
 * path. Reading opens regular files only and stops at a byte limit. Replacing goes through
 * AtomicFile: create opens a temporary file beside the target, bytes arrive by write, write_at or
 * map, and commit renames it into place; without a commit the destructor removes it. The plain
 * writers work directly on the target name and remove it after a failed write.
 */
#include "core/file.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <expected>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/system_error.hpp"
#include "core/try.hpp"

namespace lumo::core {
namespace {

std::string path_text(const std::filesystem::path& p) { return p.string(); }

// Takes the error number as an argument so that callers can save errno before a close, which may
// change it.
Error io_error(const std::filesystem::path& path, int err) {
  return Error::format("{} : {}", path_text(path), system_text(err));
}

// A name no other writer in this process or another one uses at the same time.
std::filesystem::path temporary_beside(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  auto name = target.filename().string();
  // The process id separates processes and the counter separates writers within one: for a.json in
  // process 42 the first name is ".a.json.42.0.tmp". remove_stale_temporaries reads the id back,
  // so the two must agree on this form.
  name = fmt::format(".{}.{}.{}.tmp", name, static_cast<long>(::getpid()), counter.fetch_add(1));
  return target.parent_path() / name;
}

// open_regular's work: the descriptor, or the reason alone.
std::expected<int, std::string> open_checked(const std::filesystem::path& path) {
  // Without O_NONBLOCK, opening a named pipe that has no writer would wait here, before the type
  // check below can refuse it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(system_text(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int err = errno;
    ::close(fd);
    return std::unexpected(system_text(err));
  }
  // Checked on the descriptor and not on the path, so the file examined is the one that will be
  // read.
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::unexpected(std::string("pas un fichier ordinaire"));
  }
  return fd;
}

}  // namespace

Result<int> open_regular(const std::filesystem::path& path) {
  auto fd = open_checked(path);
  if (!fd) return std::unexpected(Error::format("{} : {}", path_text(path), fd.error()));
  return *fd;
}

// Unlike open_regular, the error holds the reason without the path. On success the stream owns the
// descriptor, and closing the stream closes both.
Result<std::FILE*> open_regular_stream(const std::filesystem::path& path) {
  auto fd = open_checked(path);
  if (!fd) return std::unexpected(Error(std::move(fd).error()));
  std::FILE* file = ::fdopen(*fd, "rb");
  if (file == nullptr) {
    const int err = errno;
    ::close(*fd);
    return std::unexpected(Error(system_text(err)));
  }
  return file;
}

namespace {

// The bytes of an open file from where it stands, at most `most`: reading
// stops there, whatever the file holds. None past `most` are asked for.
Result<std::vector<std::uint8_t>> read_up_to(int fd, const std::filesystem::path& path, std::uint64_t most) {
  std::vector<std::uint8_t> out;
  std::uint8_t chunk[1 << 16];
  while (out.size() < most) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, most - out.size()));
    const ssize_t got = ::read(fd, chunk, want);
    if (got < 0) {
      // A signal came before any byte was read; the same read is tried again.
      if (errno == EINTR) continue;
      return std::unexpected(io_error(path, errno));
    }
    if (got == 0) break;
    out.insert(out.end(), chunk, chunk + got);
  }
  return out;
}

}  // namespace

Result<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path) {
  // One below the maximum, because the other overload adds 1 to the limit: the maximum itself
  // would wrap to 0 and nothing would be read.
  return read_file(path, std::numeric_limits<std::uint64_t>::max() - 1);
}

Result<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path, std::uint64_t limit) {
  LUMO_TRY_ASSIGN(const int fd, open_regular(path));
  struct stat info {};
  // Refuses a file known to be too large before reading any of it. If the size cannot be had, the
  // count after reading decides.
  if (::fstat(fd, &info) == 0 && static_cast<std::uint64_t>(info.st_size) > limit) {
    ::close(fd);
    return std::unexpected(Error::format("{} : fichier trop grand ({} octets, au plus {})", path_text(path),
                                         static_cast<std::uint64_t>(info.st_size), limit));
  }
  // One byte past the limit tells a file that grew since, or one whose size
  // says nothing (the system's own files), from one that fits.
  auto bytes = read_up_to(fd, path, limit + 1);
  ::close(fd);
  // With a limit of 10, up to 11 bytes are asked for: 10 bytes pass, and an 11th shows the file is
  // too large.
  if (bytes && bytes->size() > limit)
    return std::unexpected(Error::format("{} : fichier trop grand (plus de {} octets)", path_text(path), limit));
  return bytes;
}

std::optional<std::filesystem::path> free_name_beside(const std::filesystem::path& file, std::string_view suffix) {
  for (int i = 1; i <= 99; ++i) {
    auto candidate = file;
    // For x and ".bad" the names tried are x.bad, x.bad.2 and so on up to x.bad.99.
    candidate += i == 1 ? std::string(suffix) : fmt::format("{}.{}", suffix, i);
    std::error_code ec;
    // Links are not followed, so a link to nothing counts as taken. So does a name whose state
    // cannot be determined.
    if (std::filesystem::symlink_status(candidate, ec).type() == std::filesystem::file_type::not_found)
      return candidate;
  }
  return std::nullopt;
}

void remove_stale_temporaries(const std::filesystem::path& target) {
  const std::string prefix = "." + target.filename().string() + ".";
  std::error_code ec;
  // A bare file name has an empty parent, which cannot be opened as a folder.
  const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    const std::string name = it->path().filename().string();
    if (!name.starts_with(prefix) || !name.ends_with(".tmp")) continue;
    // ".{name}.{pid}.{n}.tmp": only a writer that no longer runs leaves one for good.
    const std::string_view rest = std::string_view(name).substr(prefix.size());
    long pid = 0;
    const auto [end, parsed] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    // For a.json, "42.0.tmp" gives 42 and stops at the dot. For a target named "a", the rest
    // "json.42.0.tmp" has no number and is skipped. Zero and negative ids are refused because kill
    // takes them as groups of processes.
    if (parsed != std::errc() || end == rest.data() || *end != '.' || pid <= 0) continue;
    // Signal 0 sends nothing and only tests for the process. Only ESRCH means it is gone; a
    // refusal for lack of permission means it still runs, and its file is left alone.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    std::filesystem::remove(it->path(), ec);
  }
}

namespace {

// Makes a rename in the folder durable. A file system that cannot sync a folder says EINVAL: nothing more to do there.
Result<void> sync_folder(const std::filesystem::path& target) {
  const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(io_error(folder, errno));
  const int synced = ::fsync(fd);
  // Saved before the close, which may change errno.
  const int err = errno;
  ::close(fd);
  if (synced != 0 && err != EINVAL) return std::unexpected(io_error(folder, err));
  return {};
}

Result<void> write_all(int fd, std::span<const std::uint8_t> bytes, const std::filesystem::path& path) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(io_error(path, errno));
    }
    // A write may take fewer bytes than offered; the loop goes on from the first one not yet
    // written.
    done += static_cast<std::size_t>(put);
  }
  return {};
}

}  // namespace

Result<void> write_plain_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(io_error(path, errno));
  auto written = write_all(fd, bytes, path);
  // Closing can report a write error that came late. An error from the writing itself is kept in
  // preference to it.
  if (::close(fd) != 0 && written) written = std::unexpected(io_error(path, errno));
  if (!written) ::unlink(path.c_str());
  return written;
}

Result<KeptFile> KeptFile::write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(io_error(path, errno));
  // Owns the descriptor from here on, so the error return below closes it, and on success it stays
  // open in the object returned.
  KeptFile file(fd);
  if (auto written = write_all(fd, bytes, path); !written) {
    ::unlink(path.c_str());
    return std::unexpected(std::move(written).error());
  }
  return file;
}

KeptFile::~KeptFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Lets the kernel copy from the open file where it can, and writes what remains from memory. The
// bytes must be the content of the source from its start, since either may supply any part: if 60
// of 100 are copied, bytes 60 to 99 come from memory.
Result<void> copy_plain_file(const std::filesystem::path& path, int from, std::span<const std::uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(io_error(path, errno));
  loff_t in = 0;
  std::size_t done = 0;
  while (done < bytes.size()) {
    // The source offset is kept in `in`, so the position of `from` does not move. The target's own
    // position does, which is where write_all then continues.
    const ssize_t put = ::copy_file_range(from, &in, fd, nullptr, bytes.size() - done, 0);
    if (put < 0 && errno == EINTR) continue;
    // Not offered here (another file system, an old kernel), or the source
    // ended early: the rest is written from memory.
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  auto written = write_all(fd, bytes.subspan(done), path);
  if (::close(fd) != 0 && written) written = std::unexpected(io_error(path, errno));
  if (!written) ::unlink(path.c_str());
  return written;
}

Result<void> write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, Sync sync) {
  // A buffer of one byte: the bytes go straight to the file in one pass.
  LUMO_TRY_ASSIGN(auto file, AtomicFile::create(path, 1));
  // If this fails, the destructor of the file removes the temporary one and the target stays
  // untouched.
  LUMO_TRY(file.write(bytes));
  return file.commit(sync);
}

Result<void> write_file(const std::filesystem::path& path, std::string_view text) {
  return write_file(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Result<AtomicFile> AtomicFile::create(const std::filesystem::path& path, std::size_t buffer_size) {
  std::error_code ec;
  if (path.has_parent_path()) {
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return std::unexpected(io_error(path.parent_path(), ec.value()));
  }
  // In the target's own folder, because a rename cannot cross file systems.
  auto tmp = temporary_beside(path);
  const int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);  // read too: a mapping needs it
  if (fd < 0) return std::unexpected(io_error(path, errno));
  return AtomicFile(path, std::move(tmp), fd, buffer_size);
}

AtomicFile::AtomicFile(std::filesystem::path path, std::filesystem::path tmp, int fd, std::size_t buffer_size)
    : path_(std::move(path)), tmp_(std::move(tmp)), fd_(fd), buffer_(std::max<std::size_t>(buffer_size, 1)) {}

// The source is left with no descriptor and no mapping, so its destructor neither closes the file
// nor removes the temporary one now owned here.
AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : path_(std::move(other.path_)),
      tmp_(std::move(other.tmp_)),
      fd_(std::exchange(other.fd_, -1)),
      buffer_(std::move(other.buffer_)),
      used_(std::exchange(other.used_, 0)),
      mapped_(std::exchange(other.mapped_, nullptr)),
      mapped_size_(std::exchange(other.mapped_size_, 0)) {}

AtomicFile::~AtomicFile() { abandon(); }

void AtomicFile::unmap() {
  if (mapped_ != nullptr) ::munmap(mapped_, mapped_size_);
  mapped_ = nullptr;
  mapped_size_ = 0;
}

void AtomicFile::abandon() {
  unmap();
  // A negative descriptor means committed, moved from or already abandoned: there is no temporary
  // file left to remove, and calling again does nothing.
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(tmp_.c_str());
  fd_ = -1;
}

Result<void> AtomicFile::flush() {
  auto written = write_all(fd_, std::span(buffer_.data(), used_), path_);
  used_ = 0;
  return written;
}

Result<void> AtomicFile::write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return std::unexpected(Error::format("{} : fichier déjà fermé", path_text(path_)));
  if (bytes.empty()) return {};
  // With a buffer of 8 holding 6, 5 more bytes cause a flush and are then buffered, while 10 more
  // cause a flush and go straight to the file. Flushing first keeps the bytes in order.
  if (used_ + bytes.size() > buffer_.size()) {
    LUMO_TRY(flush());
    if (bytes.size() >= buffer_.size()) return write_all(fd_, bytes, path_);
  }
  std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
  return {};
}

Result<void> AtomicFile::write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) const {
  if (fd_ < 0) return std::unexpected(Error::format("{} : fichier déjà fermé", path_text(path_)));
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Writes at a given offset without moving the file position, so sequential writes go on where
    // they were.
    const ssize_t put = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(io_error(path_, errno));
    }
    done += static_cast<std::size_t>(put);
  }
  return {};
}

// Gives the file's content as writable memory, valid until commit or destruction. The space is
// reserved first, so a full disk is reported here as an error and not as a fatal signal when a
// page is touched.
Result<std::span<std::uint8_t>> AtomicFile::map(std::uint64_t size) {
  if (fd_ < 0) return std::unexpected(Error::format("{} : fichier déjà fermé", path_text(path_)));
  if (mapped_ != nullptr || used_ != 0)
    return std::unexpected(Error::format("{} : fichier déjà en cours d'écriture", path_text(path_)));
  // A mapping of length zero is refused by the system, so an empty file gets an empty span and no
  // mapping.
  if (size == 0) return std::span<std::uint8_t>();
  if (size > std::numeric_limits<std::size_t>::max() || size > std::uint64_t{std::numeric_limits<off_t>::max()})
    return std::unexpected(io_error(path_, EFBIG));
  // posix_fallocate returns the error instead of setting errno.
  if (const int err = ::posix_fallocate(fd_, 0, static_cast<off_t>(size)); err != 0)
    return std::unexpected(io_error(path_, err));
  void* data = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (data == MAP_FAILED) return std::unexpected(io_error(path_, errno));
  mapped_ = static_cast<std::uint8_t*>(data);
  mapped_size_ = static_cast<std::size_t>(size);
  return std::span(mapped_, mapped_size_);
}

// The order matters: buffered bytes reach the file, then the disk if asked, and only then does the
// rename give them the target's name. A crash in between leaves the old file in place.
Result<void> AtomicFile::commit(Sync sync) {
  if (fd_ < 0) return std::unexpected(Error::format("{} : fichier déjà fermé", path_text(path_)));
  unmap();
  if (auto flushed = flush(); !flushed) {
    abandon();
    return flushed;
  }
  if (sync == Sync::Yes && ::fsync(fd_) != 0) {
    const int err = errno;
    abandon();
    return std::unexpected(io_error(path_, err));
  }
  // Given up before the close, since the descriptor must not be closed a second time even if this
  // close fails. It also makes the destructor do nothing afterwards.
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(tmp_.c_str());
    return std::unexpected(io_error(path_, err));
  }
  if (::rename(tmp_.c_str(), path_.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp_.c_str());
    return std::unexpected(io_error(path_, err));
  }
  // The rename has already happened: an error from here means that the new file is in place but
  // may not survive a power cut.
  if (sync == Sync::Yes) return sync_folder(path_);
  return {};
}

}  // namespace lumo::core
