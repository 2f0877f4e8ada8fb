/*
 * Each function returns, as a string, the value of a macro defined when this one file is compiled.
 */
#include "TestPaths.h"

namespace testpaths {

std::string resourceDir() { return BEXO_RESOURCE_DIR; }
std::string testDataDir() { return BEXO_TEST_DATA_DIR; }
std::string lsanSuppressions() { return BEXO_LSAN_SUPPRESSIONS; }
std::string appBinary() { return BEXO_APP_BINARY; }
std::string serverBinary() { return BEXO_SERVER_BINARY; }

}  // namespace testpaths
