/*
 * Tests fnd::writeFileAtomically and fnd::readFile against a fresh mkdtemp folder per test. The
 * cases cover exact byte round trips, no temporary left behind after success or failure, replacing
 * a folder that stands where the file belongs, and writes made to fail under a chosen folder.
 * Readers running alongside two writers must never see a mix of old and new content. entries()
 * lists the folder's names so leftovers can be checked.
 */
#include "foundation/FileUtil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

class FileUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "bexo-file-XXXXXX").string();
    // mkdtemp fills in the X's in place and gives null on failure. The test stops there, because
    // tmp would be unset.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    tmp = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps cleanup from throwing if the folder is already gone.
    fs::remove_all(tmp, ec);
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(tmp)) names.push_back(e.path().filename().string());
    return names;
  }
  fs::path tmp;
};

TEST_F(FileUtilTest, WritesReplacesAndReadsBackExactBytes) {
  fs::path file = tmp / "account.data";
  // The length 8 keeps the embedded NUL and the bytes after it. A constructor without a length
  // would stop at the NUL.
  std::string binary("a\0b\xff\n中", 8);
  ASSERT_TRUE(fnd::writeFileAtomically(file, binary));
  EXPECT_EQ(fnd::readFile(file), binary);
  ASSERT_TRUE(fnd::writeFileAtomically(file, "short"));
  EXPECT_EQ(fnd::readFile(file), "short");
  ASSERT_TRUE(fnd::writeFileAtomically(file, ""));
  // An empty file reads back as an empty string, not as nullopt.
  EXPECT_EQ(fnd::readFile(file), "");  // empty, not none
  // No temporary is left beside it.
  EXPECT_EQ(entries(), std::vector<std::string>{"account.data"});
  // Only the owner's read and write bits may be set on the written file.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FileUtilTest, LargeContentIsWrittenWhole) {
  std::string big(3 * 1024 * 1024 + 17, 'x');
  // Letters placed every 4099 bytes make a dropped or shifted chunk change the content, which a
  // file of all 'x' would hide.
  for (size_t i = 0; i < big.size(); i += 4099) big[i] = static_cast<char>('a' + i % 26);
  ASSERT_TRUE(fnd::writeFileAtomically(tmp / "big", big));
  EXPECT_EQ(fnd::readFile(tmp / "big"), big);
}

TEST_F(FileUtilTest, FailedWriteLeavesTheOldStateAndNoTemporary) {
  // Missing folder: nothing is created.
  EXPECT_FALSE(fnd::writeFileAtomically(tmp / "missing" / "f", "x"));
  EXPECT_FALSE(fs::exists(tmp / "missing"));
  // The folder is a regular file (so even root cannot write there): that file stays as it was.
  std::ofstream(tmp / "notafolder") << "keep";
  EXPECT_FALSE(fnd::writeFileAtomically(tmp / "notafolder" / "f", "x"));
  EXPECT_EQ(fnd::readFile(tmp / "notafolder"), "keep");
  EXPECT_EQ(entries(), std::vector<std::string>{"notafolder"});
  // An empty path and a path ending in a separator name no file, so both fail.
  EXPECT_FALSE(fnd::writeFileAtomically({}, "x"));
  EXPECT_FALSE(fnd::writeFileAtomically(tmp / "", "x"));
}

// A folder where a stored file belongs (a damaged home) would refuse every write of that file for
// good: it makes way, empty or not.
TEST_F(FileUtilTest, AFolderInTheFilesPlaceMakesWay) {
  fs::create_directory(tmp / "empty");
  fs::create_directories(tmp / "full" / "deeper");
  std::ofstream(tmp / "full" / "deeper" / "inner") << "old";
  for (const char* name : {"empty", "full"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fnd::writeFileAtomically(tmp / name, "new"));
    EXPECT_EQ(fnd::readFile(tmp / name), "new");
  }
  EXPECT_EQ(entries().size(), 2u) << "no temporary left";
}

// A full or read-only disk, as tests make one: writes under the folder fail and leave what was
// there; writes elsewhere go on.
TEST_F(FileUtilTest, AFailingDiskRefusesWritesUnderItsFolderOnly) {
  fs::create_directory(tmp / "home");
  ASSERT_TRUE(fnd::writeFileAtomically(tmp / "home" / "kept", "old"));
  // The trailing empty part adds a separator, so the rule is given as a folder.
  fnd::failWritesUnder(tmp / "home" / "");
  EXPECT_FALSE(fnd::writeFileAtomically(tmp / "home" / "kept", "new"));
  // The "." step still lands inside the failing folder, so this write is refused too.
  EXPECT_FALSE(fnd::writeFileAtomically(tmp / "home" / "." / "fresh", "new"));
  // The rule matches whole folder names, not text prefixes, so "homeward" is unaffected.
  EXPECT_TRUE(fnd::writeFileAtomically(tmp / "homeward", "x")) << "a sibling whose name begins the same";
  // An empty path clears the rule before the checks that follow.
  fnd::failWritesUnder({});
  EXPECT_EQ(fnd::readFile(tmp / "home" / "kept"), "old");
  EXPECT_FALSE(fs::exists(tmp / "home" / "fresh"));
  EXPECT_TRUE(fnd::writeFileAtomically(tmp / "home" / "kept", "new"));
}

TEST_F(FileUtilTest, ReadFileGivesNoneForMissingAndNonRegularFiles) {
  EXPECT_FALSE(fnd::readFile(tmp / "nothing"));
  EXPECT_FALSE(fnd::readFile(tmp));
  // /dev/null exists but is not a regular file.
  EXPECT_FALSE(fnd::readFile("/dev/null"));
  ASSERT_EQ(mkfifo((tmp / "pipe").c_str(), 0600), 0);
  // A FIFO with no writer would block a plain open for reading, so this checks that readFile
  // refuses it without waiting.
  EXPECT_FALSE(fnd::readFile(tmp / "pipe")) << "and without waiting for a writer";
}

TEST_F(FileUtilTest, ConcurrentWritersNeverShowATornFile) {
  fs::path file = tmp / "defaults.json";
  const size_t size = 64 * 1024;
  ASSERT_TRUE(fnd::writeFileAtomically(file, std::string(size, 'a')));
  std::atomic<bool> done{false};
  std::atomic<int> torn{0}, reads{0};
  std::thread reader([&] {
    while (!done) {
      auto content = fnd::readFile(file);
      ++reads;
      // A read counts as torn if it is missing, has the wrong size, or holds more than one
      // distinct byte.
      if (!content || content->size() != size ||
          content->find_first_not_of(content->front()) != std::string::npos)
        ++torn;
    }
  });
  std::vector<std::thread> writers;
  for (char c : {'b', 'c'})
    writers.emplace_back([&, c] {
      for (int i = 0; i < 40; ++i) EXPECT_TRUE(fnd::writeFileAtomically(file, std::string(size, c)));
    });
  for (auto& w : writers) w.join();
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0);
  EXPECT_GT(reads, 0);
  // Only the target remains, so no writer's temporary survived the contention.
  EXPECT_EQ(entries(), std::vector<std::string>{"defaults.json"});
}

}  // namespace
