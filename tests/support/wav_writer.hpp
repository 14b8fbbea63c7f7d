// WAV files of integer PCM, made in code:
//
//   auto file = wav_file(8000, /*channels=*/1, /*bits=*/8, {128, 255, 0});
//
// A chunk the reader skips ("LIST", an odd size padded) stands between the
// format and the data.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace lumo::test {

inline std::vector<std::uint8_t> wav_file(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits,
                                          const std::vector<std::uint8_t>& data, std::uint16_t format = 1) {
  auto le = [](std::vector<std::uint8_t>& out, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  std::vector<std::uint8_t> f = {'R', 'I', 'F', 'F'};
  le(f, static_cast<std::uint32_t>(36 + data.size()), 4);
  for (char c : std::string_view("WAVEfmt ")) f.push_back(static_cast<std::uint8_t>(c));
  le(f, 16, 4);
  le(f, format, 2);
  le(f, channels, 2);
  le(f, rate, 4);
  le(f, rate * channels * bits / 8u, 4);
  le(f, channels * bits / 8u, 2);
  le(f, bits, 2);
  for (char c : std::string_view("LIST")) f.push_back(static_cast<std::uint8_t>(c));
  le(f, 3, 4);
  f.insert(f.end(), {0, 0, 0, 0});  // 3 bytes and the padding byte
  for (char c : std::string_view("data")) f.push_back(static_cast<std::uint8_t>(c));
  le(f, static_cast<std::uint32_t>(data.size()), 4);
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

}  // namespace lumo::test
