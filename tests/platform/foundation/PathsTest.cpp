/*
 * Tests fnd::Paths. The home comes from setHome when set, else from BEXO_HOME when non-empty, else
 * from a data folder under HOME. Asking for the home, Documents or Caches creates the directory if
 * it is missing. Resources come from BEXO_RESOURCES, else from the build's resource directory.
 * Each test gets its own temporary directory, and the EnvGuard members restore the variables they
 * name.
 */
#include "EnvGuard.h"
#include "TestPaths.h"
#include "foundation/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using namespace fnd;

namespace {

class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "bexo-paths-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    tmp = pattern;
  }
  void TearDown() override {
    // Paths keeps the explicit home across tests, so it is cleared before the next test runs.
    Paths::setHome({});
    std::error_code ec;
    fs::remove_all(tmp, ec);
  }
  fs::path tmp;
  EnvGuard home{"HOME"}, bexoHome{"BEXO_HOME"}, resources{"BEXO_RESOURCES"};
};

TEST_F(PathsTest, ExplicitHomeIsCreatedAndHoldsDocumentsAndCaches) {
  fs::path home = tmp / "a" / "b";
  // BEXO_HOME is set here to show that an explicit home takes precedence over it.
  setenv("BEXO_HOME", (tmp / "env").c_str(), 1);
  Paths::setHome(home);
  EXPECT_TRUE(fs::is_directory(home));
  EXPECT_EQ(Paths::home(), home);
  EXPECT_EQ(Paths::documents(), home / "Documents");
  EXPECT_EQ(Paths::caches(), home / "Caches");
  EXPECT_TRUE(fs::is_directory(home / "Documents"));
  EXPECT_TRUE(fs::is_directory(home / "Caches"));
  // Removed behind our back: asked for again, it is there again.
  fs::remove_all(home / "Caches");
  EXPECT_TRUE(fs::is_directory(Paths::caches()));
}

TEST_F(PathsTest, RelativeHomeIsMadeAbsolute) {
  fs::path old = fs::current_path();
  // A relative home is resolved against the working directory when setHome is called, so restoring
  // the directory afterwards leaves the result at tmp/rel.
  fs::current_path(tmp);
  Paths::setHome("rel");
  fs::current_path(old);
  EXPECT_EQ(Paths::home(), tmp / "rel");
}

TEST_F(PathsTest, WithoutExplicitHomeUsesBexoHomeThenTheUsersDataFolder) {
  Paths::setHome(tmp / "explicit");
  // Clearing the explicit home after setting one must return to the environment lookup.
  Paths::setHome({});
  setenv("BEXO_HOME", (tmp / "env").c_str(), 1);
  EXPECT_EQ(Paths::home(), tmp / "env");
  EXPECT_TRUE(fs::is_directory(tmp / "env"));

  setenv("BEXO_HOME", "", 1);  // empty counts as unset
  setenv("HOME", tmp.c_str(), 1);
  EXPECT_EQ(Paths::home(), tmp / ".local" / "share" / "bexo");
  EXPECT_EQ(Paths::documents(), tmp / ".local" / "share" / "bexo" / "Documents");
  EXPECT_TRUE(fs::is_directory(Paths::documents()));
}

TEST_F(PathsTest, ResourcesComeFromTheEnvironmentElseTheBuild) {
  unsetenv("BEXO_RESOURCES");
  EXPECT_EQ(Paths::resources(), fs::path(testpaths::resourceDir()));
  EXPECT_TRUE(fs::is_directory(Paths::resources()));
  setenv("BEXO_RESOURCES", (tmp / "res").c_str(), 1);
  EXPECT_EQ(Paths::resources(), tmp / "res");
}

}  // namespace
