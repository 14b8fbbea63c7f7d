// Whether a screenshot of the sample shows a text written whole in the
// sample's game font: the letters drawn at one of the font's whole scales
// (1 to 3), in one colour over a background of other colours, as the
// game draws them.
//
//   EXPECT_TRUE(test::shows_text(shot, "Yes"));
#pragma once

#include <string_view>

#include "runtime/gfx/image.hpp"

namespace lumo::test {

bool shows_text(const gfx::Image& shot, std::string_view text);

}  // namespace lumo::test
