// Built into every test binary so the leak suppressions apply however the tests are started
// (ctest cannot pass a second environment variable through discovered tests), and to the app
// and server processes the tests start, through the inherited environment.
#include <cstdlib>

extern "C" const char* __lsan_default_suppressions() {
  return
#include "lsan.supp.inc"
      ;
}

namespace {
const bool childrenInherit = [] {
  ::setenv("LSAN_OPTIONS", "suppressions=" BEXO_LSAN_SUPPRESSIONS, /*overwrite=*/0);
  return true;
}();
}  // namespace
