#include "platform/launcher_archive.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>

#include "core/try.hpp"

namespace lumo::platform {
namespace {

core::Result<archive*> reader_for(std::string_view name);

class ArchivePackage final : public launcher::PackageReader {
 public:
  // Read from the file, or from `bytes` when no file is given.
  ArchivePackage(archive* a, std::string name, std::filesystem::path file, std::vector<std::uint8_t> bytes = {})
      : archive_(a), name_(std::move(name)), file_(std::move(file)), bytes_(std::move(bytes)) {}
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

  core::Result<std::size_t> read(std::span<std::uint8_t> out) override {
    const la_ssize_t n = archive_read_data(archive_, out.data(), out.size());
    if (n < 0) return std::unexpected(error());
    return static_cast<std::size_t>(n);
  }

  // The archive opened again from its start: a compressed stream reads forward only.
  core::Result<void> rewind() override {
    auto a = reader_for(name_);
    if (!a) return std::unexpected(std::move(a).error());
    archive_read_free(archive_);
    archive_ = *a;
    return open();
  }

  core::Result<void> open() {
    const int r = file_.empty() ? archive_read_open_memory(archive_, bytes_.data(), bytes_.size())
                                : archive_read_open_filename(archive_, file_.c_str(), 32 * 1024);
    if (r != ARCHIVE_OK) {
      const char* text = archive_error_string(archive_);
      return std::unexpected(core::Error(fmt::format("paquet illisible : {}", text != nullptr ? std::string(text)
                                                                              : file_.empty() ? "mémoire"
                                                                                              : file_.string())));
    }
    return {};
  }

 private:
  core::Error error() const {
    const char* text = archive_error_string(archive_);
    return core::Error(text != nullptr ? text : "erreur d'archive");
  }

  archive* archive_;
  std::string name_;            // whose ending gives the kind
  std::filesystem::path file_;  // empty for a package read from memory
  std::vector<std::uint8_t> bytes_;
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

}  // namespace

core::Result<std::unique_ptr<launcher::PackageReader>> open_package(const std::filesystem::path& file,
                                                                    std::string_view name) {
  auto a = reader_for(name);
  if (!a) return std::unexpected(std::move(a).error());
  auto package = std::make_unique<ArchivePackage>(*a, std::string(name), file);
  LUMO_TRY(package->open());
  return package;
}

core::Result<std::unique_ptr<launcher::PackageReader>> open_package_bytes(std::vector<std::uint8_t> bytes,
                                                                          std::string_view name) {
  auto a = reader_for(name);
  if (!a) return std::unexpected(std::move(a).error());
  auto package = std::make_unique<ArchivePackage>(*a, std::string(name), std::filesystem::path(), std::move(bytes));
  LUMO_TRY(package->open());
  return package;
}

}  // namespace lumo::platform
