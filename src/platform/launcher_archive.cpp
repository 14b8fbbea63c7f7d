#include "platform/launcher_archive.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>

namespace lumo::platform {
namespace {

class ArchivePackage final : public launcher::PackageReader {
 public:
  explicit ArchivePackage(archive* a, std::vector<std::uint8_t> bytes = {}) : archive_(a), bytes_(std::move(bytes)) {}
  ~ArchivePackage() override { archive_read_free(archive_); }
  ArchivePackage(const ArchivePackage&) = delete;
  ArchivePackage& operator=(const ArchivePackage&) = delete;

  core::Result<std::optional<launcher::PackageEntry>> next() override {
    archive_entry* entry = nullptr;
    const int r = archive_read_next_header(archive_, &entry);
    if (r == ARCHIVE_EOF) return std::nullopt;
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return std::unexpected(error());
    launcher::PackageEntry out;
    const char* path = archive_entry_pathname(entry);
    out.path = path != nullptr ? path : "";
    const auto type = archive_entry_filetype(entry);
    const bool hardlink = archive_entry_hardlink(entry) != nullptr;
    out.kind = hardlink           ? launcher::PackageEntry::Kind::Other
               : type == AE_IFREG ? launcher::PackageEntry::Kind::File
               : type == AE_IFDIR ? launcher::PackageEntry::Kind::Directory
                                  : launcher::PackageEntry::Kind::Other;
    out.mode = static_cast<std::uint32_t>(archive_entry_perm(entry));
    const auto size = archive_entry_size(entry);
    out.size = size > 0 ? static_cast<std::uint64_t>(size) : 0;
    return out;
  }

  // The package held in memory, when it is read from there.
  const std::uint8_t* data() const { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }

  core::Result<std::size_t> read(std::span<std::uint8_t> out) override {
    const la_ssize_t n = archive_read_data(archive_, out.data(), out.size());
    if (n < 0) return std::unexpected(error());
    return static_cast<std::size_t>(n);
  }

 private:
  core::Error error() const {
    const char* text = archive_error_string(archive_);
    return core::Error(text != nullptr ? text : "erreur d'archive");
  }

  archive* archive_;
  std::vector<std::uint8_t> bytes_;  // a package read from memory
};

// A reader for the package's kind, from its name's ending.
core::Result<archive*> reader_for(std::string_view name) {
  archive* a = archive_read_new();
  if (a == nullptr) return std::unexpected(core::Error("paquet illisible : mémoire insuffisante"));
  if (name.ends_with(".zip")) {
    archive_read_support_format_zip(a);
  } else if (name.ends_with(".tar.gz")) {
    archive_read_support_filter_gzip(a);
    archive_read_support_format_tar(a);
  } else {
    archive_read_free(a);
    return std::unexpected(core::Error(fmt::format("paquet inconnu : {}", name)));
  }
  return a;
}

core::Error open_error(archive* a, std::string_view what) {
  const char* text = archive_error_string(a);
  auto e = core::Error(fmt::format("paquet illisible : {}", text != nullptr ? std::string_view(text) : what));
  archive_read_free(a);
  return e;
}

}  // namespace

core::Result<std::unique_ptr<launcher::PackageReader>> open_package(const std::filesystem::path& file,
                                                                    std::string_view name) {
  auto a = reader_for(name);
  if (!a) return std::unexpected(std::move(a).error());
  if (archive_read_open_filename(*a, file.c_str(), 32 * 1024) != ARCHIVE_OK)
    return std::unexpected(open_error(*a, file.string()));
  return std::make_unique<ArchivePackage>(*a);
}

core::Result<std::unique_ptr<launcher::PackageReader>> open_package_bytes(std::vector<std::uint8_t> bytes,
                                                                          std::string_view name) {
  auto a = reader_for(name);
  if (!a) return std::unexpected(std::move(a).error());
  auto package = std::make_unique<ArchivePackage>(*a, std::move(bytes));
  if (archive_read_open_memory(*a, package->data(), package->size()) != ARCHIVE_OK) {
    const char* text = archive_error_string(*a);
    return std::unexpected(core::Error(fmt::format("paquet illisible : {}", text != nullptr ? text : "mémoire")));
  }
  return package;
}

}  // namespace lumo::platform
