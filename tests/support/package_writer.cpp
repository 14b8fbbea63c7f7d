/*
 * Makes zip and tar packages with libarchive, on disk or in memory. package_writer picks the
 * format, the caller opens the destination, and write_members fills it and frees the writer, so
 * the pointer is dead after that call.
 */
#include "support/package_writer.hpp"

#include <archive.h>
#include <archive_entry.h>

namespace lumo::test {
namespace {

enum class Form { Zip, TarGz, Tar };

archive* package_writer(Form form) {
  archive* a = archive_write_new();
  if (form == Form::Zip) {
    archive_write_set_format_zip(a);
  } else {
    if (form == Form::TarGz) archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
  }
  return a;
}

// Writes the members, then closes and frees the writer.
void write_members(archive* a, const std::vector<PackageMember>& members) {
  for (const auto& m : members) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.path.c_str());
    const bool regular = m.kind == PackageMember::Kind::File;
    archive_entry_set_filetype(e, regular ? AE_IFREG : m.kind == PackageMember::Kind::Directory ? AE_IFDIR : AE_IFLNK);
    archive_entry_set_perm(e, 0755);
    // Each symlink gets this absolute target, which lies outside the package; the member's data is
    // ignored.
    if (m.kind == PackageMember::Kind::Symlink) archive_entry_set_symlink(e, "/etc/passwd");
    // The size has to be set before the header is written, since the header carries it.
    archive_entry_set_size(e, regular ? static_cast<la_int64_t>(m.data.size()) : 0);
    archive_write_header(a, e);
    if (regular) archive_write_data(a, m.data.data(), m.data.size());
    archive_entry_free(e);
  }
  // Closing flushes what libarchive still buffers, so the destination must outlive this call.
  archive_write_close(a);
  archive_write_free(a);
}

la_ssize_t append(archive*, void* out, const void* data, std::size_t n) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(out);
  const auto* from = static_cast<const std::uint8_t*>(data);
  bytes->insert(bytes->end(), from, from + n);
  // Returning the full count tells libarchive that the whole block was taken.
  return static_cast<la_ssize_t>(n);
}

std::vector<std::uint8_t> bytes_of(Form form, const std::vector<PackageMember>& members) {
  std::vector<std::uint8_t> bytes;
  archive* a = package_writer(form);
  // Without this, libarchive pads the last block of callback output to its full block size.
  archive_write_set_bytes_in_last_block(a, 1);
  archive_write_open(a, &bytes, nullptr, append, nullptr);
  // The vector is complete only once this has closed the archive.
  write_members(a, members);
  return bytes;
}

}  // namespace

void write_package(const std::filesystem::path& file, bool zip, const std::vector<PackageMember>& members) {
  archive* a = package_writer(zip ? Form::Zip : Form::TarGz);
  archive_write_open_filename(a, file.c_str());
  write_members(a, members);
}

std::vector<std::uint8_t> package_bytes(bool zip, const std::vector<PackageMember>& members) {
  return bytes_of(zip ? Form::Zip : Form::TarGz, members);
}

std::vector<std::uint8_t> tar_bytes(const std::vector<PackageMember>& members) { return bytes_of(Form::Tar, members); }

}  // namespace lumo::test
