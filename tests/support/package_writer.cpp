#include "support/package_writer.hpp"

#include <archive.h>
#include <archive_entry.h>

namespace lumo::test {

void write_package(const std::filesystem::path& file, bool zip, const std::vector<PackageMember>& members) {
  archive* a = archive_write_new();
  if (zip) {
    archive_write_set_format_zip(a);
  } else {
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
  }
  archive_write_open_filename(a, file.c_str());
  for (const auto& m : members) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.path.c_str());
    const bool regular = m.kind == PackageMember::Kind::File;
    archive_entry_set_filetype(e, regular ? AE_IFREG : m.kind == PackageMember::Kind::Directory ? AE_IFDIR : AE_IFLNK);
    archive_entry_set_perm(e, 0755);
    if (m.kind == PackageMember::Kind::Symlink) archive_entry_set_symlink(e, "/etc/passwd");
    archive_entry_set_size(e, regular ? static_cast<la_int64_t>(m.data.size()) : 0);
    archive_write_header(a, e);
    if (regular) archive_write_data(a, m.data.data(), m.data.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
}

}  // namespace lumo::test
