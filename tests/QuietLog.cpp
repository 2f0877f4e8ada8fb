// Built into every test and bench program: their runs keep the request log quiet, and so do the
// app and server processes they start, through the inherited environment. A test that reads the
// log turns it on itself (fnd::setLogQuiet).
#include <cstdlib>

namespace {
const bool quietByDefault = [] {
  ::setenv("BEXO_LOG", "quiet", /*overwrite=*/0);
  return true;
}();
}  // namespace
