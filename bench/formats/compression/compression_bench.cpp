// Decoding throughput of each codec, in bytes of output per second, on 16 MiB
// of mixed data (text-like, binary-like and incompressible thirds), beside a
// memcpy of the same size as the ceiling.
#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "formats/compression/blz.hpp"
#include "formats/compression/compression.hpp"
#include "support/compression_writer.hpp"

namespace {

using namespace lumo::formats;
using namespace lumo::formats::compression;

// 16,777,216 bytes. It is both the size every payload must decode to and the divisor of the ratio
// counter.
constexpr std::size_t kSize = std::size_t{16} << 20;

// Builds the input on the first call and hands the same vector to every later one. Callers fetch
// it before their timed loop, so the building never counts.
const std::vector<std::uint8_t>& mixed() {
  static const std::vector<std::uint8_t> data = [] {
    std::vector<std::uint8_t> out;
    out.reserve(kSize);
    const std::size_t third = kSize / 3;
    // The last part takes the remainder of the division, so the parts add up to exactly `kSize`:
    // 5,592,405 twice, then 5,592,406.
    for (const auto& part : {lumo::test::sample_text(third), lumo::test::sample_binary(third),
                             lumo::test::sample_noise(kSize - 2 * third)}) {
      out.insert(out.end(), part.begin(), part.end());
    }
    return out;
  }();
  return data;
}

// Throughput counts decoded bytes, whatever the payload's size, so codecs compare directly. The
// ratio is encoded over decoded size: 8 MiB of payload gives 0.5, and the memcpy, which passes
// `kSize`, gives 1.
void report(benchmark::State& state, std::size_t in_size) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSize));
  state.counters["ratio"] = static_cast<double>(in_size) / static_cast<double>(kSize);
}

void BM_Memcpy(benchmark::State& state) {
  const auto& data = mixed();
  std::vector<std::uint8_t> out(kSize);
  for (auto _ : state) {
    std::memcpy(out.data(), data.data(), kSize);
    // Without these two barriers the compiler could drop a copy that nothing reads.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  report(state, kSize);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

// Encodes once outside the timing, then decodes once and compares with the input, so a codec that
// gets the data wrong reports an error instead of a speed.
template <typename Encode, typename Decode>
void run_codec(benchmark::State& state, Encode&& encode, Decode&& decode) {
  const auto& data = mixed();
  const std::vector<std::uint8_t> payload = encode(data);
  {
    // The inner scope frees this decoded copy before the timing starts.
    const auto check = decode(payload);
    if (!check || check->bytes != data) {
      state.SkipWithError("décodage incorrect");
      return;
    }
  }
  for (auto _ : state) {
    // The result is created and destroyed in each turn, so that cost is part of the figure; the
    // memcpy reuses one buffer.
    auto r = decode(payload);
    benchmark::DoNotOptimize(r);
  }
  report(state, payload.size());
}

// The decoders are given the expected output size as 32 bits, which 2^24 fits. At namespace scope,
// the lambdas below use it without a capture.
const auto kSize32 = static_cast<std::uint32_t>(kSize);

void BM_Lz10(benchmark::State& state) {
  run_codec(state, lumo::test::encode_lz10, [](Bytes p) { return decompress_lz10(p, kSize32); });
}
void BM_Lz11(benchmark::State& state) {
  run_codec(state, lumo::test::encode_lz11, [](Bytes p) { return decompress_lz11(p, kSize32); });
}
// The same last argument must go to the encoder and the decoder, here 4 and below 8.
void BM_Huffman4(benchmark::State& state) {
  run_codec(
      state, [](Bytes d) { return lumo::test::encode_huffman(d, 4); },
      [](Bytes p) { return decompress_huffman(p, kSize32, 4); });
}
void BM_Huffman8(benchmark::State& state) {
  run_codec(
      state, [](Bytes d) { return lumo::test::encode_huffman(d, 8); },
      [](Bytes p) { return decompress_huffman(p, kSize32, 8); });
}
void BM_Rle(benchmark::State& state) {
  run_codec(state, lumo::test::encode_rle, [](Bytes p) { return decompress_rle(p, kSize32); });
}
BENCHMARK(BM_Lz10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lz11)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Huffman4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Huffman8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rle)->Unit(benchmark::kMillisecond);

// Kept apart from `run_codec` because this encoder can yield nothing, which must be tested before
// `*block` is used, and because its decoder takes no output size.
void BM_Blz(benchmark::State& state) {
  const auto& data = mixed();
  const auto block = lumo::test::encode_blz(data);
  if (!block) {
    state.SkipWithError("bloc BLZ impossible");
    return;
  }
  for (auto _ : state) {
    auto r = blz::decompress(*block);
    benchmark::DoNotOptimize(r);
  }
  report(state, block->size());
}
BENCHMARK(BM_Blz)->Unit(benchmark::kMillisecond);

}  // namespace
