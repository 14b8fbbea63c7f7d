// Unpacking of the cartridge's game files: compressions removed, archives
// opened (also inside archives), every resulting file named by a game path
// and handed to the sink, with one record per file and per archive.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/error.hpp"
#include "core/file.hpp"
#include "extract/reporter.hpp"
#include "formats/compression/compression.hpp"
#include "formats/gpc.hpp"
#include "formats/nds.hpp"

namespace lumo::extract {

using formats::Container;
using formats::compression::Compression;

struct AssetEntry {
  std::string path;
  std::string format;  // the first four bytes when printable, trailing spaces removed; else "bin"
  std::uint64_t size = 0;
  std::optional<Compression> compression;
  std::optional<Container> container;
  friend bool operator==(const AssetEntry&, const AssetEntry&) = default;
};

// Game paths in byte order, with their bytes: the contents of assets.pak.
using PackMap = std::map<std::string, std::vector<std::uint8_t>>;

// The bytes of one file of a pack sink: a view, and what keeps the viewed
// bytes alive (nothing when they outlive the sink, as the image does).
struct PackBlob {
  std::span<const std::uint8_t> bytes;
  std::shared_ptr<const void> owner;
};
using PackBlobs = std::map<std::string, PackBlob>;

// Creates each folder once: a folder made (or found) before is not looked at
// again. Safe to call from several threads.
class FolderCache {
 public:
  core::Result<void> make(const std::filesystem::path& dir);

 private:
  std::shared_mutex mutex_;
  std::unordered_set<std::string> made_;
};

// Where unpacked files go: a folder (each file at base / game path), or an
// ordered map shared by the workers, written later as assets.pak.
class AssetSink {
 public:
  // Each file written whole (temporary file, then rename).
  static AssetSink folder(std::filesystem::path base) { return AssetSink(std::move(base), Mode::Folder, {}); }
  // Each file written with plain calls: `base` lies in a temporary folder
  // that takes its place only once complete.
  static AssetSink staging(std::filesystem::path base) { return AssetSink(std::move(base), Mode::Staging, {}); }
  // Bytes that lie within `lasting` outlive the sink and are kept as views;
  // others are kept by their owner, or copied when they have none.
  static AssetSink pack(std::span<const std::uint8_t> lasting = {}) { return AssetSink({}, Mode::Pack, lasting); }

  bool is_pack() const { return mode_ == Mode::Pack; }

  // Stores one file; `path` has passed the safe-path check. A later file of
  // the same path replaces the earlier one. Safe to call from several threads.
  core::Result<void> store(const std::string& path, std::span<const std::uint8_t> bytes) {
    return store(path, bytes, nullptr);
  }
  // The same, where `owner` keeps `bytes` alive for as long as the pack needs them.
  core::Result<void> store(const std::string& path, std::span<const std::uint8_t> bytes,
                           std::shared_ptr<const void> owner);

  // The same bytes as the open file `twin` holds (the raw file just written):
  // in a staging folder the file is made as a copy of it (see
  // core::copy_plain_file); anywhere else stored as `store` does.
  core::Result<void> store_copy(const std::string& path, std::span<const std::uint8_t> bytes, int twin);

  // Writes a raw file as `store` does in a staging folder, and keeps it open
  // for store_copy.
  core::Result<core::KeptFile> store_kept(const std::string& path, std::span<const std::uint8_t> bytes);

  // The map of a pack sink, taken out (its bytes copied); fails with "paquet
  // verrouillé" when an insertion broke off half-way.
  core::Result<PackMap> take_pack();
  // The same without a copy: the views stay valid while the blobs live (and
  // those into `lasting` while those bytes do).
  core::Result<PackBlobs> take_blobs();

 private:
  enum class Mode : std::uint8_t { Folder, Staging, Pack };
  AssetSink(std::filesystem::path base, Mode mode, std::span<const std::uint8_t> lasting)
      : base_(std::move(base)), mode_(mode), lasting_(lasting) {}

  std::filesystem::path base_;
  Mode mode_ = Mode::Folder;
  std::span<const std::uint8_t> lasting_;
  FolderCache folders_;
  std::mutex mutex_;
  PackBlobs map_;
  bool broken_ = false;
};

// The format text of a record.
std::string format_of(std::span<const std::uint8_t> bytes);

// The name a member takes under its archive's folder: backslashes become
// slashes; a name whose components are all plain names (no root, no drive,
// no "..", no leading ".") is kept as it is; any other keeps only its last
// component; nothing when even that is not a plain name.
std::optional<std::string> member_name(std::string_view raw);

// "Nintendo(Lz10)", "CorvanCo(None)".
std::string compression_text(const Compression& c);

struct Unpacked {
  std::vector<AssetEntry> records;
  std::vector<std::string> warnings;
};

// Records `bytes` under `path` and, when they form an archive and `depth` is
// below 8, unpacks its members under the folder `path`; stores every file.
void unpack_archive(AssetSink& sink, const std::string& path, std::span<const std::uint8_t> bytes,
                    std::optional<Compression> compression, std::uint32_t depth, Unpacked& out);

// The raw file of a cartridge file, written and still open: where the
// unpacked file is the same bytes, it is made as a copy of this one.
struct RawTwin {
  std::span<const std::uint8_t> bytes;
  int fd = -1;
};

// One cartridge file: decompressed when it is not an archive itself, then unpacked.
Unpacked unpack_file(AssetSink& sink, std::span<const std::uint8_t> image, const formats::RomFile& file,
                     const RawTwin* twin = nullptr);

// Sorts `items` by `less`, keeping the order of equal items. (libstdc++'s
// std::stable_sort goes through a deprecated buffer call that clang warns on.)
template <typename T, typename Less>
void stable_sort_by(std::vector<T>& items, Less less) {
  std::vector<std::size_t> order(items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (less(items[a], items[b])) return true;
    if (less(items[b], items[a])) return false;
    return a < b;
  });
  std::vector<T> sorted;
  sorted.reserve(items.size());
  for (const auto i : order) sorted.push_back(std::move(items[i]));
  items = std::move(sorted);
}

// The asset summary: files, archives, formats by count and compressions.
void list_assets(const std::vector<AssetEntry>& records, Reporter& reporter);

}  // namespace lumo::extract
