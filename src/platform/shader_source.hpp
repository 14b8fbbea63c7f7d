// The text of lumo.glsl, embedded at build time.
#pragma once

namespace lumo::platform {
extern const char* const kShaderSource;
}
