// The app on a home whose stored files are damaged, one file (or one cache folder's entries) and
// one kind of damage at a time: it starts every time and works, and a cache entry it could not
// read is made again. The files are those the app itself left in a home it filled, so a file the
// app starts keeping is tried too.
#include "E2ESupport.h"

#include <sys/stat.h>

namespace {

using namespace e2e;

enum class Damage { Truncated, Emptied, RandomBytes, Folder, Unreadable };

const char* nameOf(Damage d) {
  switch (d) {
    case Damage::Truncated: return "truncated";
    case Damage::Emptied: return "emptied";
    case Damage::RandomBytes: return "random bytes";
    case Damage::Folder: return "a folder in its place";
    case Damage::Unreadable: return "unreadable";
  }
  return "?";
}

// Folders whose entries are a cache: damaged all together, and remade from their source.
const std::vector<std::string> kCacheFolders = {"Caches/ImageCache", "Caches/RenderedArt"};

void damage(const fs::path& file, Damage d) {
  const auto size = fs::file_size(file);
  switch (d) {
    case Damage::Truncated:
      fs::resize_file(file, size / 2);
      break;
    case Damage::Emptied:
      fs::resize_file(file, 0);
      break;
    case Damage::RandomBytes: {
      std::mt19937 random(static_cast<unsigned>(size));
      std::string bytes(std::max<std::uintmax_t>(size, 64), '\0');
      for (char& c : bytes) c = static_cast<char>(random());
      std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
      break;
    }
    case Damage::Folder:
      fs::remove(file);
      fs::create_directories(file / "inside");
      break;
    case Damage::Unreadable:
      // Permissions do not stop root: there a link to itself stands in, which no one can open.
      if (geteuid() == 0) {
        fs::remove(file);
        fs::create_symlink(file.filename(), file);
      } else {
        fs::permissions(file, fs::perms::none);
      }
      break;
  }
}

class DamagedHomeE2ETest : public AppE2ETest {
 protected:
  void SetUp() override {
    AppE2ETest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    // Signed in, the circle feed's and the me tab's pictures fetched (the avatar file too, from
    // the server's portrait), the bundle art rendered, and an avatar as the profile page leaves it.
    AppRun fill = app("filled", kSignInDemoUser + kPastSignInMessage + kSettle + "tap 圈子\n" + kSettle + kToMe);
    ASSERT_EQ(fill.code, 0) << fill.err;
    fs::copy_file(samplePhoto("apples.jpg"), tmp / "filled" / "Documents" / "usericon.png",
                  fs::copy_options::overwrite_existing);
  }

  // What the filled home keeps, relative to it; each cache folder stands for its entries.
  std::vector<std::string> storedFiles() {
    std::vector<std::string> out = kCacheFolders;
    const fs::path home = tmp / "filled";
    for (auto& e : fs::recursive_directory_iterator(home)) {
      if (!e.is_regular_file()) continue;
      const std::string relative = fs::relative(e.path(), home).string();
      if (std::none_of(kCacheFolders.begin(), kCacheFolders.end(),
                       [&](const std::string& f) { return relative.starts_with(f + "/"); }))
        out.push_back(relative);
    }
    return out;
  }

  // Starts the app on a copy of the filled home with one stored file damaged, for every file.
  void startWithEachFile(Damage d) {
    const std::vector<std::string> files = storedFiles();
    ASSERT_GE(files.size(), 8u) << "the filled home keeps less than it should";
    int n = 0;
    for (const std::string& stored : files) {
      SCOPED_TRACE(stored + ", " + nameOf(d));
      const std::string home = "damaged" + std::to_string(++n);
      fs::copy(tmp / "filled", tmp / home, fs::copy_options::recursive);
      const bool cache = std::count(kCacheFolders.begin(), kCacheFolders.end(), stored) > 0;
      std::vector<fs::path> damaged;
      if (cache) {
        for (auto& e : fs::directory_iterator(tmp / home / stored)) damaged.push_back(e.path());
        ASSERT_FALSE(damaged.empty());
      } else {
        damaged.push_back(tmp / home / stored);
      }
      for (const auto& file : damaged) damage(file, d);

      // Without its account the app asks for a sign-in, which then holds. Damaged defaults are
      // read as empty and rebuilt: the sound account keeps the user signed in.
      const bool account = stored == "Documents/account.data", defaults = stored == "defaults.json";
      const std::string signIn = signInWith("13800000000", "123456") + "wait-for 圈子 30\n" + kPastSignInMessage;
      const std::string script = account ? "wait-for 获取验证码 30\n" + signIn : "wait-for 圈子 30\n";
      AppRun r = app(home, script + kSettle + "tap 圈子\n" + kSettle + kToMe + "dump\n");
      ASSERT_EQ(r.code, 0) << r.err;
      const auto dumps = screen::dumpsOf(r.out);
      ASSERT_FALSE(dumps.empty()) << r.out;
      EXPECT_TRUE(contains(dumps.back(), "TabBar #tabBar")) << dumps.back();
      EXPECT_TRUE(contains(dumps.back(), "\"我的\"")) << dumps.back();
      if (account) {
        EXPECT_TRUE(fs::is_regular_file(tmp / home / stored)) << "the new sign-in is kept";
      }
      if (defaults) {
        const auto rebuilt = nlohmann::json::parse(readText(tmp / home / stored), nullptr, false);
        EXPECT_TRUE(rebuilt.is_object() && rebuilt.contains("app_version")) << readText(tmp / home / stored);
      }
      if (cache) {
        // The entries the same screens read are made again, as the filled home had them.
        int remade = 0;
        for (const auto& file : damaged)
          if (fs::is_regular_file(fs::symlink_status(file)) && readText(file) == readText(tmp / "filled" / fs::relative(file, tmp / home)))
            ++remade;
        EXPECT_GT(remade, 0);
      }
      std::error_code ec;
      fs::remove_all(tmp / home, ec);
    }
  }

  const std::string kToMe = "tap 我的\n" + kSettle;
};

TEST_F(DamagedHomeE2ETest, TruncatedFiles) { startWithEachFile(Damage::Truncated); }
TEST_F(DamagedHomeE2ETest, EmptiedFiles) { startWithEachFile(Damage::Emptied); }
TEST_F(DamagedHomeE2ETest, FilesOfRandomBytes) { startWithEachFile(Damage::RandomBytes); }
TEST_F(DamagedHomeE2ETest, FoldersInTheFilesPlaces) { startWithEachFile(Damage::Folder); }
TEST_F(DamagedHomeE2ETest, UnreadableFiles) { startWithEachFile(Damage::Unreadable); }

}  // namespace
