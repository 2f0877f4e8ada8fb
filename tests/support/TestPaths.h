#pragma once
// Where the tests find the programs under test and the tree's own files. One source file holds
// them: absolute paths in the flags of every test file would keep two clones of the tree from
// sharing the compiler cache.
#include <string>

namespace testpaths {

std::string resourceDir();       // the app bundle, Resources/
std::string testDataDir();       // tests/data
std::string lsanSuppressions();  // tests/lsan.supp
std::string appBinary();
std::string serverBinary();  // empty when the server is not built

}  // namespace testpaths
