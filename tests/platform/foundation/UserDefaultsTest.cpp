/*
 * Tests a JSON-backed key-value store kept in defaults.json under the home set through Paths. The
 * fixture gives each test a fresh temporary home, a manual clock and a newly loaded standard
 * store. Changes are held in memory and written by a timer on the main run loop, or at once by
 * synchronize. They are also written when the store is replaced or destroyed, or when the process
 * exits. The tests cover typed and lenient reads, removal, deferred and failed writes, recovery
 * from unreadable files, and use from worker threads.
 */
#include "foundation/UserDefaults.h"

#include "foundation/FileUtil.h"
#include "foundation/Paths.h"
#include "foundation/RunLoop.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace fnd;

namespace {

// Counts the lines of text that contain the substring, including a last line with no newline;
// empty text gives 0. The tests use it to require exactly one log line naming UserDefaults.
int countLines(const std::string& text, const std::string& containing) {
  int n = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (text.substr(start, end - start).find(containing) != std::string::npos) ++n;
    // On the last line end equals the size, so start passes the size and the loop stops.
    start = end + 1;
  }
  return n;
}

class UserDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RunLoop::main().bindToCurrentThread();
    RunLoop::main().reset();
    clock = std::make_shared<ManualClock>();
    Clock::install(clock);
    std::string pattern = (fs::temp_directory_path() / "bexo-defaults-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which is why the writable buffer is passed and then
    // copied into home.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home = pattern;
    Paths::setHome(home);
    // The reset comes after setHome so the standard store loads from the new home, as the
    // home-switching test relies on.
    UserDefaults::resetStandard();
  }
  void TearDown() override {
    UserDefaults::standard().reload();  // drop what a test left pending
    RunLoop::main().reset();
    Clock::useRealClock();
    Paths::setHome({});
    std::error_code ec;
    // The error_code overload keeps cleanup from throwing when the directory is already gone.
    fs::remove_all(home, ec);
  }
  std::optional<Json> stored() const {
    auto text = readFile(home / "defaults.json");
    // nullopt when the file can't be read; otherwise whatever parseJson makes of its text.
    return text ? parseJson(*text) : std::nullopt;
  }
  UserDefaults& defaults() { return UserDefaults::standard(); }

  std::shared_ptr<ManualClock> clock;
  fs::path home;
};

TEST_F(UserDefaultsTest, TypedValuesSurviveARestartWithTheirKinds) {
  defaults().setString("user_name", "小明");
  defaults().setInteger("discoverySumCount", 3);
  defaults().setDouble("weight", 3.0);
  defaults().setBool("push", true);
  defaults().setObject("list", Json::array({1, "二", Json::object({{"k", false}})}));
  ASSERT_TRUE(defaults().synchronize());
  EXPECT_EQ(defaults().file(), home / "defaults.json");

  UserDefaults::resetStandard();
  EXPECT_EQ(defaults().stringForKey("user_name"), "小明");
  EXPECT_EQ(defaults().integerForKey("discoverySumCount"), 3);
  auto weight = defaults().objectForKey("weight");
  ASSERT_TRUE(weight);
  EXPECT_TRUE(weight->is_number_float());
  EXPECT_EQ(defaults().stringForKey("weight"), "3");
  EXPECT_TRUE(defaults().boolForKey("push"));
  EXPECT_TRUE(defaults().objectForKey("push")->is_boolean());
  EXPECT_EQ(defaults().objectForKey("list"), Json::array({1, "二", Json::object({{"k", false}})}));
}

// Each reader converts what it finds. Numeric strings parse, and 62.5 reads as the integer 62.
// "abc", absent keys and objects give 0 or false, while "YES" and a nonzero number are true.
// Numbers and bools become strings, "1" for true, and objects and absent keys give nullopt.
TEST_F(UserDefaultsTest, ReadersAreLenientLikeThePhone) {
  defaults().setString("total_coin", "120");
  defaults().setString("word", "abc");
  defaults().setString("yes", "YES");
  defaults().setDouble("rate", 62.5);
  defaults().setInteger("count", 3000);
  defaults().setBool("flag", true);
  defaults().setObject("dict", Json::object({{"a", 1}}));

  EXPECT_EQ(defaults().integerForKey("total_coin"), 120);
  EXPECT_EQ(defaults().integerForKey("word"), 0);
  EXPECT_EQ(defaults().integerForKey("rate"), 62);
  EXPECT_EQ(defaults().integerForKey("absent"), 0);
  EXPECT_EQ(defaults().integerForKey("dict"), 0);
  EXPECT_DOUBLE_EQ(defaults().doubleForKey("total_coin"), 120);
  EXPECT_DOUBLE_EQ(defaults().doubleForKey("rate"), 62.5);
  EXPECT_TRUE(defaults().boolForKey("yes"));
  EXPECT_TRUE(defaults().boolForKey("count"));
  EXPECT_FALSE(defaults().boolForKey("word"));
  EXPECT_FALSE(defaults().boolForKey("absent"));

  EXPECT_EQ(defaults().stringForKey("count"), "3000");
  EXPECT_EQ(defaults().stringForKey("rate"), "62.5");
  EXPECT_EQ(defaults().stringForKey("flag"), "1");
  EXPECT_EQ(defaults().stringForKey("absent"), std::nullopt);
  EXPECT_EQ(defaults().stringForKey("dict"), std::nullopt);
  EXPECT_EQ(defaults().objectForKey("absent"), std::nullopt);
}

// Removing a key that was never set does nothing, and setting null removes the key, so the synced
// file is the empty object.
TEST_F(UserDefaultsTest, RemovingAndSettingNullDeleteTheKey) {
  defaults().setString("user_name", "a");
  defaults().setString("sex", "1");
  defaults().removeObjectForKey("user_name");
  defaults().setObject("sex", nullptr);
  defaults().removeObjectForKey("never-set");
  EXPECT_EQ(defaults().objectForKey("user_name"), std::nullopt);
  EXPECT_EQ(defaults().objectForKey("sex"), std::nullopt);
  ASSERT_TRUE(defaults().synchronize());
  EXPECT_EQ(stored(), Json::object());
}

TEST_F(UserDefaultsTest, ChangesAreWrittenShortlyAfterOnTheMainLoop) {
  defaults().setInteger("physicalNum", 2);
  defaults().setString("push", "1");
  EXPECT_FALSE(fs::exists(home / "defaults.json"));
  // Half a second of manual time is too soon; by 1.5 seconds the deferred write has run and holds
  // both changes.
  RunLoop::main().runFor(0.5);
  EXPECT_FALSE(fs::exists(home / "defaults.json"));
  RunLoop::main().runFor(1.0);
  EXPECT_EQ(stored(), Json::object({{"physicalNum", 2}, {"push", "1"}}));

  // A later change schedules another write.
  defaults().setInteger("physicalNum", 5);
  RunLoop::main().runFor(2.0);
  EXPECT_EQ(stored(), Json::object({{"physicalNum", 5}, {"push", "1"}}));
}

TEST_F(UserDefaultsTest, SynchronizeWritesAtOnceAsCompactJson) {
  defaults().setString("regIDString", "abc 1");
  ASSERT_TRUE(defaults().synchronize());
  // Compact means no spaces between tokens; the space inside the value is data.
  EXPECT_EQ(readFile(home / "defaults.json"), R"({"regIDString":"abc 1"})");
}

TEST_F(UserDefaultsTest, AChangeLostToARunLoopResetIsStillWrittenLater) {
  defaults().setInteger("a", 1);
  RunLoop::main().reset();  // the pending write's timer is gone
  // This change must still lead to a write, and that write also carries a.
  defaults().setInteger("b", 2);
  RunLoop::main().runFor(2.0);
  EXPECT_EQ(stored(), Json::object({{"a", 1}, {"b", 2}}));
}

TEST_F(UserDefaultsTest, UnreadableFileLoadsEmptyWithOneLogLineAndIsReplaced) {
  // A cut-off object, non-JSON, an array instead of an object, an empty file and an invalid UTF-8
  // byte. Each loads as empty with exactly one log line and is replaced by the next synchronize.
  const std::vector<std::string> contents = {R"({"a":1,"b")", "not json", "[1,2]", "", "{\"a\":\xff}"};
  for (const auto& content : contents) {
    ASSERT_TRUE(writeFileAtomically(home / "defaults.json", content));
    ::testing::internal::CaptureStderr();
    UserDefaults::resetStandard();
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(countLines(log, "UserDefaults"), 1) << content << "\n" << log;
    EXPECT_EQ(defaults().objectForKey("a"), std::nullopt);
    defaults().setInteger("a", 7);
    ASSERT_TRUE(defaults().synchronize());
    EXPECT_EQ(stored(), Json::object({{"a", 7}}));
  }
}

// A damaged file is rebuilt at the next synchronize even when nothing changed, so the damage does
// not outlast the run.
TEST_F(UserDefaultsTest, ADamagedFileIsRebuiltByTheNextSynchronize) {
  struct Damage {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const std::vector<Damage> damages = {
      {"truncated", [](const fs::path& f) { ASSERT_TRUE(writeFileAtomically(f, R"({"app_version":"3.)")); }},
      {"emptied", [](const fs::path& f) { ASSERT_TRUE(writeFileAtomically(f, "")); }},
      {"random bytes", [](const fs::path& f) { ASSERT_TRUE(writeFileAtomically(f, std::string("\x9c\0\xfe{\x01", 5))); }},
      {"a folder", [](const fs::path& f) { fs::create_directories(f / "inside"); }},
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.name);
    const fs::path file = home / "defaults.json";
    // Clears what the previous damage left, file or folder.
    fs::remove_all(file);
    damage.make(file);
    ::testing::internal::CaptureStderr();
    UserDefaults::resetStandard();
    EXPECT_EQ(countLines(::testing::internal::GetCapturedStderr(), "UserDefaults"), 1);
    EXPECT_EQ(defaults().objectForKey("app_version"), std::nullopt);
    ASSERT_TRUE(defaults().synchronize());
    EXPECT_EQ(stored(), Json::object());
  }
}

TEST_F(UserDefaultsTest, MissingFileLoadsEmptySilently) {
  ::testing::internal::CaptureStderr();
  UserDefaults::resetStandard();
  // A missing file is expected, so nothing at all is logged.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(defaults().objectForKey("a"), std::nullopt);
}

TEST_F(UserDefaultsTest, AFailedWriteKeepsTheChangesForTheNextAttempt) {
  defaults().setString("user_name", "x");
  // Removing the home makes the write fail. synchronize returns false and logs once but keeps the
  // change, so the next synchronize after the home is recreated writes it.
  fs::remove_all(home);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(defaults().synchronize());
  EXPECT_EQ(countLines(::testing::internal::GetCapturedStderr(), "UserDefaults"), 1);
  fs::create_directories(home);
  EXPECT_TRUE(defaults().synchronize());
  EXPECT_EQ(stored(), Json::object({{"user_name", "x"}}));
}

TEST_F(UserDefaultsTest, SwitchingHomesWritesPendingChangesToTheOldHome) {
  defaults().setInteger("a", 1);
  fs::path second = home / "second";
  Paths::setHome(second);
  // setHome alone leaves the store on the old file. Resetting writes the pending a there, which
  // stored() still reads, then loads an empty store from the second home.
  UserDefaults::resetStandard();
  EXPECT_EQ(stored(), Json::object({{"a", 1}}));
  EXPECT_EQ(defaults().objectForKey("a"), std::nullopt);
  EXPECT_EQ(defaults().file(), second / "defaults.json");
}

TEST_F(UserDefaultsTest, ReloadDropsPendingChanges) {
  defaults().setInteger("a", 1);
  ASSERT_TRUE(defaults().synchronize());
  defaults().setInteger("a", 2);
  // reload rereads the file, so a goes back to 1, and the write the change scheduled must not
  // write 2 afterwards.
  defaults().reload();
  EXPECT_EQ(defaults().integerForKey("a"), 1);
  RunLoop::main().runFor(2.0);
  EXPECT_EQ(stored(), Json::object({{"a", 1}}));
}

TEST_F(UserDefaultsTest, PendingChangesAreWrittenWhenTheProcessExits) {
  // The block runs in a child process, and the file it leaves in the shared temporary home is read
  // back here.
  EXPECT_EXIT(
      {
        UserDefaults::standard().setString("user_name", "exit");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(stored(), Json::object({{"user_name", "exit"}}));
}

TEST_F(UserDefaultsTest, AStoreOfItsOwnWritesPendingChangesWhenDestroyed) {
  fs::path file = home / "other.json";
  {
    UserDefaults own(file);
    own.setInteger("n", 4);
  }
  UserDefaults again(file);
  EXPECT_EQ(again.integerForKey("n"), 4);
}

TEST_F(UserDefaultsTest, AChangeOnAWorkerIsWrittenByTheMainLoop) {
  // A change made on a worker is not written on that thread; the write waits until the main loop
  // runs.
  std::thread([&] { defaults().setInteger("steps", 8000); }).join();
  EXPECT_FALSE(stored() && stored()->contains("steps"));
  RunLoop::main().runFor(1.0);
  auto s = stored();
  ASSERT_TRUE(s);
  EXPECT_EQ((*s)["steps"], 8000);
}

// Both threads write and read at once while the main loop runs every 100 iterations. The last
// values are 1999 for main and, since 1999 % 10 is 9, for worker9.
TEST_F(UserDefaultsTest, WorkerThreadsReadAndWriteSafely) {
  std::thread worker([&] {
    for (int i = 0; i < 2000; ++i) {
      defaults().setInteger("worker" + std::to_string(i % 10), i);
      (void)defaults().integerForKey("main");
    }
  });
  for (int i = 0; i < 2000; ++i) {
    defaults().setInteger("main", i);
    (void)defaults().stringForKey("worker3");
    if (i % 100 == 0) RunLoop::main().runFor(1.0);
  }
  worker.join();
  ASSERT_TRUE(defaults().synchronize());
  auto s = stored();
  ASSERT_TRUE(s);
  EXPECT_EQ((*s)["main"], 1999);
  EXPECT_EQ((*s)["worker9"], 1999);
}

}  // namespace
