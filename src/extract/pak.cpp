#include "extract/pak.hpp"

#include <array>
#include <limits>

#include "core/try.hpp"

namespace lumo::extract {
namespace {

template <typename T>
std::array<std::uint8_t, sizeof(T)> le(T v) {
  std::array<std::uint8_t, sizeof(T)> out{};
  for (std::size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
  return out;
}

}  // namespace

core::Result<void> write_pak(core::AtomicFile& out, const PackMap& files) {
  if (files.size() > std::numeric_limits<std::uint32_t>::max())
    return std::unexpected(core::Error::format("paquet d'assets : {} fichiers, trop pour le format", files.size()));
  std::uint64_t index_len = 0;
  for (const auto& [name, bytes] : files) {
    if (name.size() > std::numeric_limits<std::uint16_t>::max())
      return std::unexpected(core::Error::format("paquet d'assets : nom de {} octets trop long", name.size()));
    index_len += 18 + name.size();
  }
  LUMO_TRY(out.write(std::string_view("LMOP")));
  LUMO_TRY(out.write(le<std::uint32_t>(1)));
  LUMO_TRY(out.write(le(static_cast<std::uint32_t>(files.size()))));
  LUMO_TRY(out.write(le(index_len)));
  std::uint64_t offset = 20 + index_len;
  for (const auto& [name, bytes] : files) {
    LUMO_TRY(out.write(le(static_cast<std::uint16_t>(name.size()))));
    LUMO_TRY(out.write(std::string_view(name)));
    LUMO_TRY(out.write(le(offset)));
    LUMO_TRY(out.write(le(static_cast<std::uint64_t>(bytes.size()))));
    offset += bytes.size();
  }
  for (const auto& [name, bytes] : files) LUMO_TRY(out.write(bytes));
  return {};
}

}  // namespace lumo::extract
