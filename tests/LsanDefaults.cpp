// Built into every test binary so the suppressions apply however the tests are started (ctest
// cannot pass a second environment variable through discovered tests).
extern "C" const char* __lsan_default_suppressions() {
  return
#include "lsan.supp.inc"
      ;
}
