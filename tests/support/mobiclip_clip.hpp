// A Mobiclip video of 256×192 pictures for the decoder's and the movie
// converter's benchmarks and tests: a key picture every 100, inter pictures
// in between with half-sample vectors, references up to three pictures back,
// splits and residuals. Every picture is coded in YCgCo.
#pragma once

#include <cstdint>
#include <vector>

namespace lumo::test {

inline constexpr int CLIP_WIDTH = 256;
inline constexpr int CLIP_HEIGHT = 192;

// The packets of the first `pictures` pictures.
std::vector<std::vector<std::uint8_t>> clip_packets(int pictures);

}  // namespace lumo::test
