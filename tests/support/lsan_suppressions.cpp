// Leaks the leak checker should not report in the test programs: memory that
// the system's D-Bus library keeps for the life of the process once SDL has
// asked it about input devices (under an X server such as Xvfb), which our
// code neither allocates nor can free.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
