#include "extract/unpack.hpp"

#include <algorithm>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "core/file.hpp"
#include "core/safe_path.hpp"
#include "core/system_error.hpp"
#include "core/try.hpp"
#include "core/utf8.hpp"
#include "formats/bytes.hpp"

namespace lumo::extract {
namespace {

namespace compression = formats::compression;

// Archives nested deeper than this are stored as files.
constexpr std::uint32_t kMaxDepth = 8;

}  // namespace

core::Result<void> FolderCache::make(const std::filesystem::path& dir) {
  auto key = dir.native();
  {
    std::shared_lock lock(mutex_);
    if (made_.contains(key)) return {};
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return std::unexpected(core::Error::format("{} : {}", dir.string(), core::system_text(ec)));
  std::unique_lock lock(mutex_);
  made_.insert(std::move(key));
  return {};
}

core::Result<void> AssetSink::store(const std::string& path, std::span<const std::uint8_t> bytes,
                                    std::shared_ptr<const void> owner) {
  if (mode_ != Mode::Pack) {
    const auto target = base_ / path;
    if (auto made = folders_.make(target.parent_path()); !made) return made;
    if (mode_ == Mode::Staging) return core::write_plain_file(target, bytes);
    return core::write_file(target, bytes, core::Sync::No);
  }
  std::lock_guard lock(mutex_);
  if (broken_) return std::unexpected(core::Error("paquet verrouillé"));
  try {
    const bool lasting = !bytes.empty() && !lasting_.empty() && bytes.data() >= lasting_.data() &&
                         bytes.data() + bytes.size() <= lasting_.data() + lasting_.size();
    if (!owner && !lasting && !bytes.empty()) {
      auto copy = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
      bytes = *copy;
      owner = std::move(copy);
    }
    map_.insert_or_assign(path, PackBlob{bytes, std::move(owner)});
  } catch (const std::bad_alloc&) {
    // The map may hold a node without its bytes: nothing more goes in, and the
    // pack is not written.
    broken_ = true;
    return std::unexpected(core::Error("paquet verrouillé"));
  }
  return {};
}

core::Result<void> AssetSink::store_copy(const std::string& path, std::span<const std::uint8_t> bytes, int twin) {
  if (mode_ != Mode::Staging) return store(path, bytes, nullptr);
  const auto target = base_ / path;
  if (auto made = folders_.make(target.parent_path()); !made) return made;
  return core::copy_plain_file(target, twin, bytes);
}

core::Result<core::KeptFile> AssetSink::store_kept(const std::string& path, std::span<const std::uint8_t> bytes) {
  const auto target = base_ / path;
  if (auto made = folders_.make(target.parent_path()); !made) return std::unexpected(std::move(made).error());
  return core::KeptFile::write(target, bytes);
}

core::Result<PackBlobs> AssetSink::take_blobs() {
  std::lock_guard lock(mutex_);
  if (broken_) return std::unexpected(core::Error("paquet verrouillé"));
  return std::exchange(map_, {});
}

core::Result<PackMap> AssetSink::take_pack() {
  LUMO_TRY_ASSIGN(const auto blobs, take_blobs());
  PackMap map;
  for (const auto& [name, blob] : blobs)
    map.emplace(name, std::vector<std::uint8_t>(blob.bytes.begin(), blob.bytes.end()));
  return map;
}

std::string format_of(std::span<const std::uint8_t> bytes) {
  auto magic = formats::magic_of(bytes);
  if (!magic) return "bin";
  while (!magic->empty() && magic->back() == ' ') magic->pop_back();
  return *magic;
}

std::optional<std::string> member_name(std::string_view raw) {
  std::string name(raw);
  std::replace(name.begin(), name.end(), '\\', '/');
  // The components as a path reader sees them: empty ones and "." after the
  // first are no components. A plain component is a name of its own (no drive
  // or stream colon, no control character).
  bool plain = !name.empty() && name.front() != '/';
  bool any = false;
  std::string_view last;
  for (std::size_t start = 0; start <= name.size();) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = std::string_view(name).substr(start, end - start);
    if (part == ".." || (part == "." && start == 0)) plain = false;
    if (!part.empty() && part != ".") {
      if (part != ".." && !core::safe_path_component(part)) plain = false;
      last = part;
      any = true;
    }
    start = end + 1;
  }
  if (plain && any) return name;
  if (!last.empty() && last != ".." && core::safe_path_component(last)) return std::string(last);
  return std::nullopt;
}

std::string compression_text(const Compression& c) {
  return fmt::format("{}({})", compression::variant_name(c), compression::method_name(c));
}

namespace {

// A warning as the report shows it: the names in it come from the image, and
// none of their control characters reaches a terminal.
void warn(Unpacked& out, const std::string& text) { out.warnings.push_back(core::escaped_text(text)); }

// An archive's members, or the file itself, handed to the sink; `owner` keeps
// `bytes` alive (nothing when they are the caller's or the image's).
void unpack_node(AssetSink& sink, const std::string& path, std::span<const std::uint8_t> bytes,
                 const std::shared_ptr<const void>& owner, std::optional<Compression> compression, std::uint32_t depth,
                 Unpacked& out, const RawTwin* twin = nullptr) {
  const auto container = depth < kMaxDepth ? formats::archive::container_of(bytes) : std::nullopt;
  out.records.push_back({path, format_of(bytes), bytes.size(), compression, container});
  if (container) {
    auto members = formats::archive::members(*container, bytes);
    if (members) {
      for (auto& member : *members) {
        auto name = member_name(member.path);
        if (!name) {
          warn(out, fmt::format("{} : nom de fichier refusé {}", path, member.path));
          continue;
        }
        const auto member_path = fmt::format("{}/{}", path, *name);
        if (!member.compression) {
          // Stored as it is: a view into the archive, kept alive by the archive's owner.
          unpack_node(sink, member_path, member.stored, owner, std::nullopt, depth + 1, out);
          continue;
        }
        // Decoded bytes are the member's own: they move to whoever keeps them.
        auto decoded = std::make_shared<const std::vector<std::uint8_t>>(std::move(member.decoded));
        const std::span<const std::uint8_t> view = *decoded;
        unpack_node(sink, member_path, view, decoded, member.compression, depth + 1, out);
      }
      return;  // the members take the archive's place
    }
    warn(out, fmt::format("{} : archive illisible ({}), copiée telle quelle", path, members.error().message()));
  }
  const bool same = twin != nullptr && bytes.data() == twin->bytes.data() && bytes.size() == twin->bytes.size();
  if (auto stored = same ? sink.store_copy(path, bytes, twin->fd) : sink.store(path, bytes, owner); !stored)
    warn(out, fmt::format("{} : {}", path, stored.error().to_string()));
}

}  // namespace

void unpack_archive(AssetSink& sink, const std::string& path, std::span<const std::uint8_t> bytes,
                    std::optional<Compression> compression, std::uint32_t depth, Unpacked& out) {
  unpack_node(sink, path, bytes, nullptr, compression, depth, out);
}

Unpacked unpack_file(AssetSink& sink, std::span<const std::uint8_t> image, const formats::RomFile& file,
                     const RawTwin* twin) {
  Unpacked out;
  // Names from the image become paths in the output only when they are plain
  // relative paths: nothing may land outside the output folder.
  if (auto safe = core::safe_relative_path(file.path); !safe) {
    warn(out, fmt::format("{} : {}, fichier ignoré", file.path, safe.error().to_string()));
    return out;
  }
  if (file.start > file.end || file.end > image.size()) {
    warn(out, fmt::format("{} : fichier hors de l'image ({:#x}..{:#x}, taille {:#x})", file.path, file.start, file.end,
                          image.size()));
    return out;
  }
  const auto bytes = image.subspan(file.start, file.end - file.start);
  if (!formats::archive::container_of(bytes) && !sink.is_pack()) {
    // Written and then dropped: each worker decodes file after file into the
    // same memory, neither allocated nor zero-filled again. The memory is
    // taken out while in use, so a call that would start on this thread
    // meanwhile gets its own; a large one is not kept.
    constexpr std::size_t kKeptStorage = 16 * 1024 * 1024;
    thread_local std::vector<std::uint8_t> kept;
    auto storage = std::exchange(kept, {});
    if (auto unwrapped = compression::unwrap(bytes, storage)) {
      unpack_node(sink, file.path, unwrapped->bytes, nullptr, unwrapped->compression, 0, out);
      if (unwrapped->bytes.capacity() <= kKeptStorage) kept = std::move(unwrapped->bytes);
      return out;
    }
    if (storage.capacity() <= kKeptStorage) kept = std::move(storage);
  } else if (!formats::archive::container_of(bytes)) {
    if (auto unwrapped = compression::unwrap(bytes)) {
      // The decoded bytes go to the sink as they are: written from this
      // buffer, or kept by the pack without a copy.
      auto decoded = std::make_shared<const std::vector<std::uint8_t>>(std::move(unwrapped->bytes));
      const std::span<const std::uint8_t> view = *decoded;
      unpack_node(sink, file.path, view, decoded, unwrapped->compression, 0, out);
      return out;
    }
  }
  unpack_node(sink, file.path, bytes, nullptr, std::nullopt, 0, out, twin);
  return out;
}

void list_assets(const std::vector<AssetEntry>& records, Reporter& reporter) {
  std::uint64_t files = 0, archives = 0, bytes = 0;
  std::map<std::string, std::uint64_t> formats;
  std::map<std::string, std::uint64_t> compressions;
  for (const auto& r : records) {
    if (r.container) {
      ++archives;
    } else {
      ++files;
      bytes += r.size;
      ++formats[r.format];
    }
    if (r.compression) ++compressions[compression_text(*r.compression)];
  }
  reporter.line(fmt::format("Assets : {} fichiers ({:.1f} Mio décompressés), {} archives déballées", files,
                            static_cast<double>(bytes) / 1048576.0, archives));

  std::vector<std::pair<std::string, std::uint64_t>> by_count(formats.begin(), formats.end());
  stable_sort_by(by_count, [](const auto& a, const auto& b) { return a.second > b.second; });
  reporter.line("Formats :");
  for (std::size_t i = 0; i < by_count.size() && i < 20; ++i)
    reporter.line(fmt::format("  {:12} {}", by_count[i].first, by_count[i].second));
  reporter.line("Compressions :");
  for (const auto& [text, count] : compressions) reporter.line(fmt::format("  {:24} {}", text, count));
}

}  // namespace lumo::extract
