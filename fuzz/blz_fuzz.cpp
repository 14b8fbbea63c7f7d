// Any bytes: a BLZ block is refused cleanly or decodes to the length its
// footer announces, with the plain head unchanged; and it decodes exactly when
// a plain byte-by-byte decoding succeeds, to the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "formats/compression/blz.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/compression_writer.hpp"

namespace {

using namespace lumo::formats;

std::vector<std::vector<std::uint8_t>> seeds() {
  std::vector<std::vector<std::uint8_t>> out;
  out.push_back(lumo::test::encode_blz(lumo::test::sample_text(2000)).value());
  out.push_back(lumo::test::encode_blz(lumo::test::sample_binary(2000), 100).value());
  return out;
}

// The decoding done one byte at a time, every position checked; nothing when
// the block is refused. An increment its stream cannot produce is refused too
// (the decoder's own rule), so that nothing huge is allocated here.
std::optional<std::vector<std::uint8_t>> plain(Bytes block) {
  const std::uint64_t l = block.size();
  if (l < 8) return std::nullopt;
  const std::uint64_t increment = read_u32(block, l - 4).value();
  if (increment == 0) return std::vector<std::uint8_t>(block.begin(), block.end());
  const std::uint32_t footer = read_u32(block, l - 8).value();
  const std::uint64_t c = footer & 0xFFFFFF;
  const std::uint64_t h = footer >> 24;
  if (c > l || h > l || c <= h || c + increment > 9 * (c - h + 1)) return std::nullopt;
  std::vector<std::uint8_t> buf(block.begin(), block.end());
  buf.resize(l + increment);
  const std::int64_t stop = static_cast<std::int64_t>(l - c);
  std::int64_t in = static_cast<std::int64_t>(l - h);
  std::int64_t out = static_cast<std::int64_t>(buf.size());
  const auto at = [&](std::int64_t i) -> std::optional<std::uint8_t> {
    if (i < 0 || i >= static_cast<std::int64_t>(buf.size())) return std::nullopt;
    return buf[static_cast<std::size_t>(i)];
  };
  while (in > stop) {
    const std::uint8_t flags = at(--in).value();
    for (int bit = 7; bit >= 0 && in > stop; --bit) {
      if (((flags >> bit) & 1) == 0) {
        const auto v = at(--in);
        if (!v || --out < 0) return std::nullopt;
        buf[static_cast<std::size_t>(out)] = *v;
        continue;
      }
      in -= 2;
      const auto lo = at(in);
      const auto hi = at(in + 1);
      if (!lo || !hi) return std::nullopt;
      const std::int64_t back = ((*hi & 0x0F) << 8 | *lo) + 3;
      for (int k = 0; k < (*hi >> 4) + 3; ++k) {
        if (--out < 0) return std::nullopt;
        const auto v = at(out + back);
        if (!v) return std::nullopt;
        buf[static_cast<std::size_t>(out)] = *v;
      }
    }
  }
  if (out != stop) return std::nullopt;
  return buf;
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes in(data, size);
  const auto out = blz::decompress(in);
  const auto want = plain(in);
  if (out.has_value() != want.has_value()) std::abort();
  if (!out) return 0;
  if (*out != *want) std::abort();
  const std::uint64_t increment = read_u32(in, size - 4).value();
  if (out->size() != size + increment) std::abort();
  if (increment == 0) {
    if (!std::equal(out->begin(), out->end(), in.begin(), in.end())) std::abort();
    return 0;
  }
  const std::uint64_t plain = size - (read_u32(in, size - 8).value() & 0xFFFFFF);
  if (!std::equal(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(plain), out->begin())) std::abort();
  return 0;
}
