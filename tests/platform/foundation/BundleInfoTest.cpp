/*
 * Tests that bundle values are read from an Info.plist in a temporary resource folder, and that
 * the app's listed icons exist as drawn images. The fixture makes a per-process folder and points
 * BEXO_RESOURCES at it before each test, so fnd::bundleInfo and fnd::bundleInfoValue read whatever
 * writeInfo last put there. TearDown unsets the variable before deleting the folder. The last test
 * uses no fixture and checks the real resources instead.
 */
#include "TestPaths.h"
#include "foundation/BundleInfo.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using fnd::Json;

namespace {

// A resource folder of its own, found through BEXO_RESOURCES while the fixture lives.
class BundleInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes running at once from sharing one folder.
    dir = fs::temp_directory_path() / ("bexo-bundleinfo-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ::setenv("BEXO_RESOURCES", dir.c_str(), 1);
  }
  // The variable is cleared first, so no later lookup is pointed at a folder that is about to
  // vanish.
  void TearDown() override {
    ::unsetenv("BEXO_RESOURCES");
    fs::remove_all(dir);
  }
  // The stream is a temporary that closes at the end of the statement, so the file is complete on
  // disk before the next read.
  void writeInfo(const std::string& text) { std::ofstream(dir / "Info.plist") << text; }

  fs::path dir;
};

const char* kInfo = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
  <key>CFBundleShortVersionString</key><string>3.1.0</string>
  <key>CFBundleIcons</key>
  <dict>
    <key>CFBundlePrimaryIcon</key>
    <dict>
      <key>CFBundleIconFiles</key>
      <array><string>Icon40</string><string>Icon60</string></array>
    </dict>
  </dict>
</dict>
</plist>)";

// Key paths are dot-separated and step only through dictionaries. A path that stops at a
// dictionary gives the whole dictionary as a JSON object. An unknown key, a step into a string or
// an array, an empty path or an empty last step gives nullopt.
TEST_F(BundleInfoTest, ValuesByKeyPath) {
  writeInfo(kInfo);
  struct Case {
    const char* keyPath;
    std::optional<Json> value;
  };
  const std::vector<Case> cases = {
      {"CFBundleIcons.CFBundlePrimaryIcon.CFBundleIconFiles", Json::array({"Icon40", "Icon60"})},
      {"CFBundleShortVersionString", Json("3.1.0")},
      {"CFBundleIcons.CFBundlePrimaryIcon", Json{{"CFBundleIconFiles", Json::array({"Icon40", "Icon60"})}}},
      {"CFBundleIcons.CFBundleAlternateIcons", std::nullopt},
      {"CFBundleShortVersionString.x", std::nullopt},  // through a text
      {"CFBundleIcons.CFBundlePrimaryIcon.CFBundleIconFiles.0", std::nullopt},  // arrays are not stepped into
      {"", std::nullopt},
      {"CFBundleIcons.", std::nullopt},
  };
  // The key path is streamed into the failure message, so a failing case names itself.
  for (const auto& c : cases) EXPECT_EQ(fnd::bundleInfoValue(c.keyPath), c.value) << c.keyPath;
}

// A missing file and a broken one look the same to callers: no whole list and no value by key.
TEST_F(BundleInfoTest, AMissingOrBrokenListGivesNone) {
  // Nothing has been written yet, so the fresh folder holds no Info.plist.
  EXPECT_FALSE(fnd::bundleInfo());
  EXPECT_FALSE(fnd::bundleInfoValue("CFBundleIcons"));
  // The broken lists are empty text, a key with no value after it, and a root that is an array
  // rather than a dictionary.
  for (const char* broken : {"", "<plist><dict><key>a</key></dict></plist>", "<plist><array/></plist>"}) {
    writeInfo(broken);
    EXPECT_FALSE(fnd::bundleInfo()) << broken;
    EXPECT_FALSE(fnd::bundleInfoValue("a")) << broken;
  }
}

// With no fixture, BEXO_RESOURCES is not pointed at a temporary folder. Each listed name must be a
// string with a matching .svg under the test resource folder's Images directory.
TEST(BundleInfo, TheAppsIconIsListedAndDrawn) {
  auto files = fnd::bundleInfoValue("CFBundleIcons.CFBundlePrimaryIcon.CFBundleIconFiles");
  ASSERT_TRUE(files && files->is_array() && !files->empty());
  for (const auto& name : *files) {
    ASSERT_TRUE(name.is_string());
    EXPECT_TRUE(fs::exists(fs::path(testpaths::resourceDir()) / "Images" / (name.get<std::string>() + ".svg"))) << name;
  }
}

}  // namespace
