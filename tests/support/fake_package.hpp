// A release package in memory, read member by member like an archive.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/launcher/update_install.hpp"

namespace lumo::test {

// Members are added with `file` and `other`, then walked with `next`, with `read` giving the data
// of the member `next` returned last. The counters let a test check how often the package was read
// or restarted.
class FakePackage final : public launcher::PackageReader {
 public:
  struct Member {
    launcher::PackageEntry entry;
    std::string data;
  };
  FakePackage& file(std::string path, std::string data, std::uint32_t mode = 0644) {
    // Braced initialisers run left to right, so the size is taken before `data` is moved away.
    members.push_back({{std::move(path), launcher::PackageEntry::Kind::File, mode, data.size()}, std::move(data)});
    return *this;
  }
  FakePackage& other(std::string path, launcher::PackageEntry::Kind kind) {
    members.push_back({{std::move(path), kind, 0755, 0}, {}});
    return *this;
  }

  core::Result<std::optional<launcher::PackageEntry>> next() override {
    // Checked before the end, so `fail_at` equal to the member count fails where the archive would
    // have ended. The position does not advance, so calling again fails again.
    if (next_ == fail_at) return std::unexpected(core::Error("archive tronquée"));
    if (next_ >= members.size()) return std::nullopt;
    current_ = next_++;
    offset_ = 0;
    return members[current_].entry;
  }
  core::Result<std::size_t> read(std::span<std::uint8_t> out) override {
    ++reads;
    const auto& data = members[current_].data;
    // Continues where the last read stopped, and 0 marks the end: 10 bytes read through a 4-byte
    // buffer come as 4, 4, 2, then 0.
    const std::size_t n = std::min(out.size(), data.size() - offset_);
    std::memcpy(out.data(), data.data() + offset_, n);
    offset_ += n;
    return n;
  }

  core::Result<void> rewind() override {
    ++rewinds;
    // Only the member position goes back; the data offset is reset by the `next` call that must
    // come before reading.
    next_ = 0;
    return {};
  }

  std::vector<Member> members;
  int rewinds = 0;
  int reads = 0;                                       // of member data
  std::size_t fail_at = static_cast<std::size_t>(-1);  // `next` fails when reaching this member

 private:
  std::size_t next_ = 0;
  std::size_t current_ = 0;
  std::size_t offset_ = 0;
};

}  // namespace lumo::test
