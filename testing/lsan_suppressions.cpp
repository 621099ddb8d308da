// Built into every program of a sanitizer build: what LeakSanitizer leaves aside. Given
// here rather than in a file named by LSAN_OPTIONS, so that a test's child that runs as
// another user, who may not read the clone's folder, finds them too.

// Leaks inside the libraries Qt uses, not in TAINOR: fontconfig keeps what it read of its
// configuration (2.17, of Ubuntu 26.04, with nothing freeing it at the end).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
