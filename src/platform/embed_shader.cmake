# Writes the shader text into a C++ source as a raw string, at build time.
file(READ ${INPUT} LUMO_SHADER_TEXT)
file(WRITE ${OUTPUT} "// Generated from lumo.glsl.\n#include \"platform/shader_source.hpp\"\n\nnamespace lumo::platform {\nconst char* const kShaderSource = R\"lumo_glsl(${LUMO_SHADER_TEXT})lumo_glsl\";\n}\n")
