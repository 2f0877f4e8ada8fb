// Linked into every program a ThreadSanitizer build makes (the tests, the app, the server and the
// tools), so the judged suppressions of tests/tsan.supp apply however a program is started: by
// ctest, by a test that spawns it, by hand or by the build itself. Weak, because a library made
// after it carries a copy too, and a program linking that library whole would hold two.
extern "C" __attribute__((weak)) const char* __tsan_default_suppressions() {
  return
#include "tsan.supp.inc"
      ;
}
