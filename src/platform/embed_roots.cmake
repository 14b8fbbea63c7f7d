# Writes the trusted root certificates into a C++ source as a raw string, at build time.
file(READ ${INPUT} LUMO_ROOTS_TEXT)
file(WRITE ${OUTPUT} "// Generated from the system's root certificate bundle at build time.\n#include \"platform/relay_client.hpp\"\n\nnamespace lumo::platform {\nconst char* const kRelayRoots = R\"lumo_pem(${LUMO_ROOTS_TEXT})lumo_pem\";\n}\n")
