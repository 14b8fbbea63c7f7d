#include "extract/unpack.hpp"

#include <algorithm>
#include <new>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "core/file.hpp"
#include "core/safe_path.hpp"
#include "formats/bytes.hpp"

namespace lumo::extract {
namespace {

namespace compression = formats::compression;

// Archives nested deeper than this are stored as files.
constexpr std::uint32_t kMaxDepth = 8;

}  // namespace

core::Result<void> AssetSink::store(const std::string& path, std::span<const std::uint8_t> bytes) {
  if (!pack_) return core::write_file(base_ / path, bytes, core::Sync::No);
  std::lock_guard lock(mutex_);
  if (broken_) return std::unexpected(core::Error("paquet verrouillé"));
  try {
    map_.insert_or_assign(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  } catch (const std::bad_alloc&) {
    // The map may hold a node without its bytes: nothing more goes in, and the
    // pack is not written.
    broken_ = true;
    return std::unexpected(core::Error("paquet verrouillé"));
  }
  return {};
}

core::Result<PackMap> AssetSink::take_pack() {
  std::lock_guard lock(mutex_);
  if (broken_) return std::unexpected(core::Error("paquet verrouillé"));
  return std::exchange(map_, {});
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

void unpack_archive(AssetSink& sink, const std::string& path, std::span<const std::uint8_t> bytes,
                    std::optional<Compression> compression, std::uint32_t depth, Unpacked& out) {
  const auto container = depth < kMaxDepth ? formats::archive::container_of(bytes) : std::nullopt;
  out.records.push_back({path, format_of(bytes), bytes.size(), compression, container});
  if (container) {
    auto members = formats::archive::files(*container, bytes);
    if (members) {
      for (const auto& member : *members) {
        auto name = member_name(member.path);
        if (!name) {
          out.warnings.push_back(fmt::format("{} : nom de fichier refusé {}", path, member.path));
          continue;
        }
        unpack_archive(sink, fmt::format("{}/{}", path, *name), member.data, member.compression, depth + 1, out);
      }
      return;  // the members take the archive's place
    }
    out.warnings.push_back(
        fmt::format("{} : archive illisible ({}), copiée telle quelle", path, members.error().message()));
  }
  if (auto stored = sink.store(path, bytes); !stored)
    out.warnings.push_back(fmt::format("{} : {}", path, stored.error().to_string()));
}

Unpacked unpack_file(AssetSink& sink, std::span<const std::uint8_t> image, const formats::RomFile& file) {
  Unpacked out;
  // Names from the image become paths in the output only when they are plain
  // relative paths: nothing may land outside the output folder.
  if (auto safe = core::safe_relative_path(file.path); !safe) {
    out.warnings.push_back(fmt::format("{} : {}, fichier ignoré", file.path, safe.error().to_string()));
    return out;
  }
  if (file.start > file.end || file.end > image.size()) {
    out.warnings.push_back(fmt::format("{} : fichier hors de l'image ({:#x}..{:#x}, taille {:#x})", file.path,
                                       file.start, file.end, image.size()));
    return out;
  }
  const auto bytes = image.subspan(file.start, file.end - file.start);
  if (!formats::archive::container_of(bytes)) {
    if (auto unwrapped = compression::unwrap(bytes)) {
      unpack_archive(sink, file.path, unwrapped->bytes, unwrapped->compression, 0, out);
      return out;
    }
  }
  unpack_archive(sink, file.path, bytes, std::nullopt, 0, out);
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
