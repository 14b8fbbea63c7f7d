// Whether a screenshot of the sample shows a text written whole in the
// sample's game font: the letters drawn at one of the font's whole scales
// (1 to 3), in one colour over a background of other colours, as the
// game draws them.
//
//   EXPECT_TRUE(test::shows_text(shot, "Yes"));
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/gfx/font.hpp"
#include "runtime/gfx/image.hpp"

namespace lumo::test {

bool shows_text(const gfx::Image& shot, std::string_view text);

// The text as the game draws it in the sample's font at a whole scale, in
// `ink` with its shadow, on a transparent ground.
gfx::Image sample_text(std::string_view text, std::uint32_t scale, gfx::Rgb ink);

}  // namespace lumo::test
