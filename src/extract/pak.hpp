// assets.pak: every unpacked game file in one file that the game maps once.
//
//   0   "LMOP"   4   u32 version 1   8   u32 count   12  u64 index length
//   20  index rows, names in byte order: u16 name length, name (UTF-8),
//       u64 absolute offset, u64 size
//   then the files' bytes back to back, in the order of the rows.
#pragma once

#include "core/error.hpp"
#include "core/file.hpp"
#include "extract/unpack.hpp"

namespace lumo::extract {

// Writes the whole pack front to back through `out`. A name longer than 65535
// bytes or more files than 32 bits count are refused before anything is written.
core::Result<void> write_pak(core::AtomicFile& out, const PackMap& files);

// The same pack written by the worker pool: header and index first, then
// every file's bytes at its offset, straight from the blobs. Nothing has been
// written through `out` yet. The first failure is returned.
core::Result<void> write_pak_parallel(core::AtomicFile& out, PackBlobs& files);

}  // namespace lumo::extract
