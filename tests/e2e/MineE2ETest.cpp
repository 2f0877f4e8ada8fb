// The me tab and the profile against the stand-in server's demo world, in China time: the
// first-run wizard of a new phone, the avatar, the height and weight editors, coins and the shop,
// messages and the report counter, feedback, the image cache, sign-out and invitations. Each
// scenario checks what the screens showed (the scripts' dumps) and what the server stored.
#include <array>
#include <cmath>

#include "E2ESupport.h"
#include "TestPaths.h"

namespace {

using namespace e2e;
using screen::dumpsOf;
using screen::shownOf;
using screen::subtree;
using screen::textOf;
using screen::textsOf;
using screen::title;

// Signs in the demo user, waits for the home's 健走, then past the sign-in message and until the
// screen is at rest; the sign-in script's own dump comes first, so each test reads only its newest
// dumps through Dumps.
const std::string kToHome = kSignInDemoUser + "wait-for 健走 30\n" + kPastSignInMessage + kSettle;
// Taps the tab bar by point (328, 640) rather than by text, then waits for the report row's text
// before settling.
const std::string kToMe = "tap 328 640\nwait-for 我的体检报告 30\n" + kSettle;
// The demo user's id as text, for building SQL and for comparing with columns that Database
// returns as strings.
const std::string kDemoUserText = std::to_string(kDemoUser);

// The newest dumps of a run: mine(i) is the i-th of the last n.
struct Dumps {
  // Every dump of the run, in order, as dumpsOf splits them.
  std::vector<std::string> all;
  // How many dumps the scenario's own steps made; the earlier ones come from sign-in and are
  // skipped.
  std::size_t n;
  // Indexes from the end: with 7 dumps and n = 5, mine(0) is all[2]. The unsigned subtraction
  // needs all.size() >= n, so each test asserts that before its first use.
  const std::string& operator()(std::size_t i) const { return all[all.size() - n + i]; }
};

// Keeps the last n characters, or the whole text when it is shorter: 10,000 characters give the
// part from index 4,000. Failure messages use it to show where a run's output ended.
std::string tail(const std::string& text, std::size_t n = 6000) {
  return text.substr(text.size() > n ? text.size() - n : 0);
}

// The text of the `value` view on the row whose `label` view reads `rowTitle` ("<no row>" without
// that row).
std::string besideOf(const std::string& dump, const std::string& label, const std::string& rowTitle,
                     const std::string& value) {
  // Walks the label views top first. The first whose text equals rowTitle fixes the row, and the
  // value is the first `value` view whose frame's y lies within one point of that label's y.
  for (const auto& t : shownOf(dump, label)) {
    if (t.text != rowTitle) continue;
    for (const auto& v : shownOf(dump, value))
      if (std::abs(v.frame.y - t.frame.y) < 1) return v.text;
    // Only the first label with that title is tried. A row found with nothing level with it gives
    // "<no value>", which keeps it apart from "<no row>".
    return "<no value>";
  }
  return "<no row>";
}

// A profile editor row's value.
std::string rowValue(const std::string& dump, const std::string& rowTitle) {
  // In the profile editor the row titles carry nickNameLabel and their values infoLabel.
  return besideOf(dump, "nickNameLabel", rowTitle, "infoLabel");
}

// A PNG's size from its header; none for anything else.
std::optional<std::pair<int, int>> pngSize(const std::string& bytes) {
  // Needs at least 24 bytes: the 8-byte PNG signature, the first chunk's length and type, then
  // width and height. The first chunk's type must be IHDR.
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
    return std::nullopt;
  // Reads four bytes big-endian, each cast through uint8_t so that a signed char does not spread
  // its sign: bytes 00 00 01 2C give 300.
  auto be32 = [&](std::size_t at) {
    return int((uint8_t(bytes[at]) << 24) | (uint8_t(bytes[at + 1]) << 16) | (uint8_t(bytes[at + 2]) << 8) |
               uint8_t(bytes[at + 3]));
  };
  // Width sits at offset 16 and height at 20, where IHDR places them.
  return std::pair(be32(16), be32(20));
}

// A square PNG of noise: a picture as large as a photo of that size, whatever the encoder does.
std::string noisePng(int side) {
  // An RGB24 surface has four bytes per pixel, and its top byte is unused.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, side, side);
  // The fixed seed makes every call with the same side produce the same bytes, and so the same
  // PNG.
  std::mt19937 random(15);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Every byte of every row gets a random value, padding included. Random pixels leave the encoder
  // little to compress, so a side of 400 keeps about 480,000 bytes of colour.
  for (int i = 0; i < stride * side; ++i) data[i] = static_cast<unsigned char>(random());
  // The pixels were written through the raw data pointer, so cairo has to be told before it
  // encodes them.
  cairo_surface_mark_dirty(surface);
  std::string png;
  // The stream callback appends each encoded chunk to the string passed as its closure.
  cairo_surface_write_to_png_stream(
      surface,
      [](void* out, const unsigned char* bytes, unsigned int n) {
        static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(bytes), n);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  // The encoded bytes already sit in png, so the surface can go.
  cairo_surface_destroy(surface);
  return png;
}

// Two lowercase hex digits per byte, high half first: byte 0x89 becomes "89". The result is used
// inside an SQLite blob literal X'…'.
std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // c >> 4 picks the high four bits and c & 15 the low four.
  for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
  return out;
}

// The mean colour of the middle of a rectangle of a picture (in pixels), as r, g, b.
std::array<double, 3> middleColour(const Picture& picture, double x, double y, double w, double h) {
  // Only pixels from 35% to 65% along each side count. For a 100-pixel square at (0, 0) that is x
  // and y from 35 to 64, which makes 900 pixels.
  std::array<double, 3> sum{};
  int n = 0;
  for (int py = int(y + h * 0.35); py < int(y + h * 0.65); ++py)
    for (int px = int(x + w * 0.35); px < int(x + w * 0.65); ++px, ++n) {
      const uint32_t c = picture.at(px, py);
      sum[0] += c >> 16 & 0xff, sum[1] += c >> 8 & 0xff, sum[2] += c & 0xff;
    }
  // max(n, 1) keeps an empty rectangle from dividing by zero; such a rectangle yields 0, 0, 0.
  for (auto& v : sum) v /= std::max(n, 1);
  return sum;
}

// Whether the avatar drawn at that view's frame (in points, the shot at 2×) shows the picture.
::testing::AssertionResult showsPicture(const std::string& dump, const std::string& identifier, const fs::path& shot,
                                        const fs::path& file) {
  // shownOf sorts top first, so views[0] is the topmost view with that identifier.
  const auto views = shownOf(dump, identifier);
  if (views.empty()) return ::testing::AssertionFailure() << "no #" << identifier;
  // The screenshot and the picture file are both decoded as PNGs through Picture.
  Picture screen(shot), picture(file);
  if (!screen.ok() || !picture.ok()) return ::testing::AssertionFailure() << "unreadable " << shot << " or " << file;
  const auto& f = views[0].frame;
  // Dump frames are in points and the shot is at 2×, so the frame is doubled. A frame of (20, 100,
  // 60, 60) becomes pixels (40, 200, 120, 120), whose middle runs from x 82 to 117 and from y 242
  // to 277.
  const auto shown = middleColour(screen, f.x * 2, f.y * 2, f.w * 2, f.h * 2);
  // The file is compared through the middle of its whole area.
  const auto wanted = middleColour(picture, 0, 0, picture.width(), picture.height());
  // Each channel must lie within 12 of the file's mean. Otherwise the failure lists both colours.
  for (int i = 0; i < 3; ++i)
    if (std::abs(shown[i] - wanted[i]) > 12)
      return ::testing::AssertionFailure() << "#" << identifier << " shows " << shown[0] << "," << shown[1] << ","
                                           << shown[2] << " for " << wanted[0] << "," << wanted[1] << "," << wanted[2];
  return ::testing::AssertionSuccess();
}

// Runs straight against the server, with no proxy. The checks read the server's log, its database
// and the app's defaults file.
class MineE2ETest : public AppE2ETest {
 protected:
  MineE2ETest() {
    // Set in the constructor because childEnv must be complete before the base SetUp starts the
    // server.
    childEnv["TZ"] = "Asia/Shanghai";
    // Every request in the log, to tell what the app sent.
    serverArgs = {"--verbose"};
  }
  // The server's address is only known once the base SetUp has read its port, so this variable can
  // be set only afterwards. The server keeps the environment it started with.
  void SetUp() override {
    AppE2ETest::SetUp();
    // app copies childEnv on each call, so every app run in the test gets this variable.
    childEnv["BEXO_PARTNER"] = serverAddress();
  }

  // The app's user defaults in that home.
  nlohmann::json defaults(const std::string& home) {
    // Parsing with exceptions off turns a missing or broken file into a discarded value, which is
    // not an object; the result is then an empty object.
    auto j = nlohmann::json::parse(readText(tmp / home / "defaults.json"), nullptr, false);
    return j.is_object() ? j : nlohmann::json::object();
  }
  std::string defaultText(const std::string& home, const std::string& key) {
    auto j = defaults(home);
    // "<absent>" tells a key that was never stored apart from any stored value.
    if (!j.contains(key)) return "<absent>";
    // Strings come back as they are and anything else as its JSON text, so a stored number 1 and a
    // stored string "1" both read "1".
    return j[key].is_string() ? j[key].get<std::string>() : j[key].dump();
  }

  // How many requests of that method and path the server has answered so far.
  std::size_t served(const std::string& methodAndPath) {
    // Counts log lines of the form "METHOD path -> " for requests without a query, plus "METHOD
    // path?" for those with one. The log is read when called, so only answers logged so far count.
    return count(readText(tmp / "server.log"), methodAndPath + " -> ") +
           count(readText(tmp / "server.log"), methodAndPath + "?");
  }

  // A new phone signs in (its code read from the server's log) and passes the guide's invite
  // code: the run is left on the wizard's first page, then `rest` goes on.
  AppRun newPhone(const std::string& home, const std::string& phone, const std::string& rest) {
    // The first run only asks for the code; the server logs it, and the run ends on the success
    // message.
    AppRun ask = app(home, askForCode(phone));
    // A failed ask run is returned as it is, so the caller's exit code assertion reports its
    // output.
    if (ask.code != 0) return ask;
    // Waits up to 30 s for the code in the log; "" when none comes.
    const std::string code = loggedCode(phone);
    // The second launch on the same home signs in with the logged code, skips the invite code
    // page, gets past the message and taps next. It then waits for the sex page before running
    // `rest`.
    return app(home, signInWithCode(phone, code) + "wait-for 填写邀请码 30\ntap #skipClickEvent\n" +
                         kPastSignInMessage +
                         kSettle + "tap 下一步\nwait-for 请选择你的性别 30\n" +
                         kSettle + rest);
  }
};

// Through the wizard as it opens, straight to the tab frame past the habit picker.
const std::string kWizardUntouched =
    "tap #maleBtn\n" + kSettle + "tap #ageNextBtn\n" + kSettle + "tap #heightNextBtn\n" + kSettle +
    "tap #weightNextBtn\nwait-for 跳过 10\n" + kSettle + "tap 跳过\nwait-for 您还没有领取任务哦~ 30\n" +
    kSettle;

TEST_F(MineE2ETest, WizardStoresTheProfileTheNewUserPickedAndTheMeTabAsksForANickname) {
  const std::string phone = "13912340001";
  // Male, the birthday's month wheel turned, the height ruler dragged along the left edge, the
  // weight ruler across; the habit picker skipped.
  AppRun run = newPhone("home", phone,
                        "tap #maleBtn\n" + kSettle + "dump\n"
                        "swipe 187 330 187 260\n" + kSettle + "dump\ntap #ageNextBtn\n" + kSettle +
                        "swipe 50 380 50 300\n" + kSettle + "dump\ntap #heightNextBtn\n" + kSettle +
                        "swipe 260 490 150 490\n" + kSettle + "dump\ntap #weightNextBtn\nwait-for 跳过 10\n" + kSettle +
                        "tap 跳过\nwait-for 您还没有领取任务哦~ 30\n" +
                            kSettle + kToMe + "dump\n");
  ASSERT_EQ(run.code, 0) << run.err << tail(run.out);
  // Five dumps: the birthday page once male is tapped, after the wheel, the height page after its
  // drag, the weight page after its drag, and the me tab.
  const Dumps mine{dumpsOf(run.out), 5};
  ASSERT_GE(mine.all.size(), mine.n);

  // The birthday page opens on the wizard's default; the wheel moved it.
  EXPECT_EQ(textOf(mine(0), "datePicker"), "1986年 6月 6日") << mine(0);
  std::smatch m;
  const std::string turned = textOf(mine(1), "datePicker");
  ASSERT_TRUE(std::regex_match(turned, m, std::regex(R"((\d{4})年 (\d+)月 (\d+)日)"))) << mine(1);
  // Pads a one-digit month or day. "1986年 5月 6日" becomes "19860506", the form the server stores.
  auto twoDigits = [](const std::string& n) { return n.size() == 1 ? "0" + n : n; };
  const std::string picked = std::string(m[1]) + twoDigits(m[2]) + twoDigits(m[3]);
  EXPECT_NE(picked, "19860606") << "the wheel was turned";

  // The height and weight the rulers showed when next was tapped.
  const std::string heightShown = textOf(mine(2), "showLabel"), weightShown = textOf(mine(3), "showLabel");
  // Ruler labels read digits then the unit; the number alone is kept for comparing with the
  // database.
  ASSERT_TRUE(std::regex_match(heightShown, m, std::regex(R"((\d+)cm)"))) << mine(2);
  const std::string height = m[1];
  ASSERT_TRUE(std::regex_match(weightShown, m, std::regex(R"((\d+)kg)"))) << mine(3);
  const std::string weight = m[1];
  EXPECT_NE(height, "160") << "the drag moved the height ruler";
  EXPECT_NE(weight, "50") << "the drag moved the weight ruler";

  // The tab frame's me tab: nobody named yet.
  EXPECT_EQ(textOf(mine(4), "nameLabel"), "未完善") << mine(4);

  // The database is opened only after the runs and is read-only.
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  // The new user's id, found by the phone it signed in with.
  const std::string id = db.value("SELECT id FROM users WHERE phone = '" + phone + "'");
  // Polls until the weight column is non-empty. If it never fills, the last row read comes back
  // and the checks below report it.
  auto profile = awaitRow(db, "SELECT sex, birthday, height, weight, user_name FROM users WHERE id = " + id, 5,
                          [](const auto& row) { return !row[3].empty(); });
  ASSERT_TRUE(profile);
  // The stored sex for the male button is "1", and the app's default "sex" must match it.
  EXPECT_EQ((*profile)[0], "1");
  const std::string birthday = (*profile)[1];
  EXPECT_EQ(birthday, picked);
  EXPECT_EQ((*profile)[2], height);
  EXPECT_EQ((*profile)[3], weight);
  // An empty user_name matches the me tab's 未完善.
  EXPECT_EQ((*profile)[4], "");
  // The app keeps what it sent.
  EXPECT_EQ(defaultText("home", "sex"), "1");
  EXPECT_EQ(defaultText("home", "age"), birthday);
  EXPECT_EQ(defaultText("home", "height"), height);
  EXPECT_EQ(defaultText("home", "weight"), weight);
}

TEST_F(MineE2ETest, AvatarFromTheAlbumIsStoredLocallyAndOnTheServerAt300Square) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  // The portrait before the edit, so that awaitRow can wait for a change.
  const std::string before = db.value("SELECT portrait FROM users WHERE id = " + kDemoUserText);

  AppRun run = app("home", kToHome + kToMe + "photo " + samplePhoto("fruit-bowl.jpg") + "\n" +
                               "tap #nameLabel\nwait-for 编辑个人信息 10\n" + kSettle + "dump\nshot " +
                               (tmp / "before.png").string() +
                               "\ntap #iconImageView\nwait-for 手机相册选择 10\ntap 手机相册选择\n" + kSettle +
                               "tap #photoCell0\n" + kSettle + "dump\nshot " + (tmp / "editor.png").string() +
                               "\n" + kBackAndSettle + "dump\nshot " + (tmp / "me.png").string() + "\n");
  ASSERT_EQ(run.code, 0) << run.err << tail(run.out);
  // Three dumps: the editor before the pick, the editor after it, and the me tab.
  const Dumps mine{dumpsOf(run.out), 3};
  ASSERT_GE(mine.all.size(), mine.n);
  EXPECT_TRUE(contains(mine(0), title("编辑个人信息"))) << mine(0);
  EXPECT_TRUE(contains(mine(1), title("编辑个人信息"))) << mine(1);

  // The local file.
  const auto local = pngSize(readText(tmp / "home" / "Documents" / "usericon.png"));
  // The file the app saved locally is checked first.
  ASSERT_TRUE(local) << "usericon.png is a PNG";
  // The saved avatar is 300 × 300, whatever the sample's size.
  EXPECT_EQ(*local, std::pair(300, 300));

  // The server's portrait names a stored picture, itself a 300 × 300 PNG.
  auto portrait = awaitRow(db, "SELECT portrait FROM users WHERE id = " + kDemoUserText, 1,
                           [&](const auto& row) { return row[0] != before; });
  // A portrait that never changes within the wait fails here or at the next check.
  ASSERT_TRUE(portrait);
  const std::string path = (*portrait)[0];
  ASSERT_NE(path, before) << "the portrait was saved";
  // The stored path must have this shape: two hex digits, the user id, six digits and seventeen
  // digits.
  EXPECT_TRUE(std::regex_match(path, std::regex(R"(/u/[0-9a-f]{2}/10001/m/\d{6}/\d{17}\.png)"))) << path;
  // The picture is fetched from the server's own port by the stored path.
  httplib::Client host("127.0.0.1", port);
  auto stored = host.Get(path);
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->status, 200);
  const auto remote = pngSize(stored->body);
  ASSERT_TRUE(remote) << "the stored picture is a PNG";
  EXPECT_EQ(*remote, std::pair(300, 300));
  // The server's bytes equal the local file byte for byte.
  EXPECT_EQ(stored->body, readText(tmp / "home" / "Documents" / "usericon.png"));

  // The editor's row at once, then the me tab, show the picked picture.
  const fs::path file = tmp / "home" / "Documents" / "usericon.png";
  // The first shot still shows the old portrait, so the picked file's colour must not match there.
  EXPECT_FALSE(showsPicture(mine(0), "iconImageView", tmp / "before.png", file)) << "the old portrait\n" << mine(0);
  EXPECT_TRUE(showsPicture(mine(1), "iconImageView", tmp / "editor.png", file)) << mine(1);
  // The me tab's avatar carries the identifier iconview, not iconImageView.
  EXPECT_TRUE(showsPicture(mine(2), "iconview", tmp / "me.png", file)) << mine(2);
}

TEST_F(MineE2ETest, HeightAndWeightEditorsOpenOnTheStoredValuesAndSaveOnlyAMove) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  // The values the server holds before any editing.
  auto stored = db.row("SELECT height, weight FROM users WHERE id = " + kDemoUserText, 2);
  ASSERT_TRUE(stored);
  const std::string height = (*stored)[0], weight = (*stored)[1];
  // The stored values must differ from 160 and 50, so that an editor opening on those values
  // rather than the stored ones fails the checks below.
  ASSERT_NE(height, "160") << "the demo user's height differs from the wizard's";
  ASSERT_NE(weight, "50");

  // Each editor opened and left untouched, then opened and dragged.
  const std::string toEditor = kToHome + kToMe + "tap #nameLabel\nwait-for 编辑个人信息 10\n" + kSettle + "dump\n";
  // Four dumps: the profile editor, the height editor, the weight editor, and the profile editor
  // again after both backs.
  AppRun untouched = app("home", toEditor + "tap 身高\nwait-for 身高 10\n" + kSettle + "dump\n" + kBackAndSettle +
                                     "tap 体重\nwait-for 体重 10\n" + kSettle + "dump\n" + kBackAndSettle + "dump\n");
  ASSERT_EQ(untouched.code, 0) << untouched.err << tail(untouched.out);
  const Dumps first{dumpsOf(untouched.out), 4};
  ASSERT_GE(first.all.size(), first.n);
  EXPECT_EQ(rowValue(first(0), "身高"), height + "cm") << first(0);
  EXPECT_EQ(rowValue(first(0), "体重"), weight + "kg") << first(0);
  EXPECT_EQ(textOf(first(1), "showLabel"), height + "cm") << first(1);
  EXPECT_EQ(textOf(first(2), "showLabel"), weight + "kg") << first(2);
  EXPECT_EQ(rowValue(first(3), "身高"), height + "cm") << first(3);
  EXPECT_EQ(rowValue(first(3), "体重"), weight + "kg") << first(3);
  // Opening an editor and leaving it sends no PUT to the profile.
  EXPECT_EQ(served("PUT /rest/3.0/user/info/"), 0u) << "untouched editors send nothing";
  // A fresh home has no height or weight default, and opening the editors stores none.
  EXPECT_EQ(defaultText("home", "height"), "<absent>") << "opening stores nothing";
  EXPECT_EQ(defaultText("home", "weight"), "<absent>") << "opening stores nothing";

  // The second launch on the same home is already signed in, so it waits for the home itself. It
  // then drags each ruler once.
  AppRun moved =
      app("home", "wait-for 健走 30\n" + kSettle + kToMe + "tap #nameLabel\nwait-for 编辑个人信息 10\n" + kSettle +
                      "tap 身高\nwait-for 身高 10\n" + kSettle + "swipe 50 380 50 330\n" + kSettle + "dump\n" +
                      kBackAndSettle + "tap 体重\nwait-for 体重 10\n" + kSettle + "swipe 260 490 200 490\n" + kSettle +
                      "dump\n" + kBackAndSettle + "dump\n");
  ASSERT_EQ(moved.code, 0) << moved.err << tail(moved.out);
  // Three dumps: each editor after its drag, then the profile editor.
  const Dumps second{dumpsOf(moved.out), 3};
  ASSERT_GE(second.all.size(), second.n);
  std::smatch m;
  const std::string heightShown = textOf(second(0), "showLabel"), weightShown = textOf(second(1), "showLabel");
  ASSERT_TRUE(std::regex_match(heightShown, m, std::regex(R"((\d+)cm)"))) << second(0);
  const std::string newHeight = m[1];
  ASSERT_TRUE(std::regex_match(weightShown, m, std::regex(R"((\d+)kg)"))) << second(1);
  const std::string newWeight = m[1];
  EXPECT_NE(newHeight, height);
  EXPECT_NE(newWeight, weight);
  EXPECT_EQ(rowValue(second(2), "身高"), newHeight + "cm") << second(2);
  EXPECT_EQ(rowValue(second(2), "体重"), newWeight + "kg") << second(2);
  // Polls until both columns hold the new values.
  auto saved = awaitRow(db, "SELECT height, weight FROM users WHERE id = " + kDemoUserText, 2,
                        [&](const auto& row) { return row[0] == newHeight && row[1] == newWeight; });
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, (std::vector<std::string>{newHeight, newWeight}));
  // Exactly two PUTs, one for each moved editor; the untouched run logged none.
  EXPECT_EQ(served("PUT /rest/3.0/user/info/"), 2u);
  EXPECT_EQ(defaultText("home", "height"), newHeight);
  EXPECT_EQ(defaultText("home", "weight"), newWeight);
}

TEST_F(MineE2ETest, CoinsShowTheServersTotalPageToTheEndListExchangesAndTheShopWalksItsHistory) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  // The total as the server holds it; the records' sum must equal it for the list checks to hold.
  const std::string total = db.value("SELECT coin FROM users WHERE id = " + kDemoUserText);
  ASSERT_EQ(db.value("SELECT SUM(coin) FROM coin_records WHERE user_id = " + kDemoUserText), total);
  const int earned = std::stoi(db.value("SELECT COUNT(*) FROM coin_records WHERE coin > 0 AND user_id = " + kDemoUserText));
  // Ten rows a page, rounded up: 25 records give 3 pages, 30 give 3, and 31 give 4.
  const int pages = (earned + 9) / 10;
  ASSERT_GE(pages, 3) << "the demo user has several pages";
  // The reasons of the three newest records, each fetched with its own OFFSET. The sign picks
  // earnings (">") or spendings ("<"), and a missing row reads "<no row>".
  auto newest = [&](const std::string& sign) {
    std::vector<std::string> titles;
    for (int i = 0; i < 3; ++i)
      titles.push_back(db.value("SELECT reason FROM coin_records WHERE coin " + sign + " 0 AND user_id = " + kDemoUserText +
                                " ORDER BY time DESC, id DESC LIMIT 1 OFFSET " + std::to_string(i)));
    return titles;
  };

  // The shop's first goods, as its list line shows it.
  auto firstGoods = db.row("SELECT name, coin FROM goods ORDER BY position, id", 2);
  ASSERT_TRUE(firstGoods);
  // The list line as the dump quotes it: a bullet, the name, a full-width colon, the price and "
  // 金币".
  const std::string goodsName = (*firstGoods)[0], goodsLine = "\"• " + goodsName + "：" + (*firstGoods)[1] + " 金币\"";

  // Each swipe scrolls the earn list by a few rows; enough of them reach the end of every page.
  std::string toTheEnd;
  // With 25 earned records this gives 25 * 62 / 250 = 6, plus 4, so 10 swipes. Each one waits 1.5
  // s and for idle.
  for (int i = 0; i < earned * 62 / 250 + 4; ++i) toTheEnd += "swipe 187 600 187 330\nwait 1.5\nwait-idle 15\n";
  AppRun run = app("home", kToHome + "tap 我的金币\nwait-for 如何赚取金币？ 10\n" + kSettle + "dump\n" + toTheEnd +
                               "wait-for 最后一页～ 10\ndump\n"
                               "tap #consumeRecordBtn\n" +
                               kSettle +
                               "dump\n"
                               "tap 兑换商城\nwait-for " +
                               goodsLine + " 10\n" + kSettle +
                               "dump\n"
                               "# the goods name is a link sharing its line with the price: a point on the name\n"
                               "tap 90 321\nwait-for " +
                               goodsName + " 10\n" + kSettle + "dump\n" + kBackAndSettle + "wait-for " + goodsLine +
                               " 10\ndump\n" + kBackAndSettle + "wait-for 如何赚取金币？ 10\ndump\n");
  ASSERT_EQ(run.code, 0) << run.err << tail(run.out);
  // Seven dumps: the coins page, after the last page, the spend tab, the shop, a goods page, the
  // shop again and the coins page again.
  const Dumps mine{dumpsOf(run.out), 7};
  ASSERT_GE(mine.all.size(), mine.n);

  // The total the tasks home had from the server; the newest records first.
  EXPECT_TRUE(contains(mine(0), title("我的金币"))) << mine(0);
  EXPECT_EQ(textOf(mine(0), "goldLabel"), total) << mine(0);
  // Restricting to the earn table keeps nameLabel views elsewhere on the page out of the lists.
  const std::string earnList = subtree(mine(0), "gainRecordTableView");
  const auto firstRows = textsOf(earnList, "nameLabel");
  ASSERT_GE(firstRows.size(), 3u) << mine(0);
  // The top three rows must be the three newest earnings, in the same order.
  EXPECT_EQ(std::vector<std::string>(firstRows.begin(), firstRows.begin() + 3), newest(">"));
  for (const auto& coin : textsOf(earnList, "moneyLabel"))
    EXPECT_TRUE(std::regex_match(coin, std::regex(R"(\+\d+)"))) << coin;
  for (const auto& day : textsOf(earnList, "timeLabel"))
    EXPECT_TRUE(std::regex_match(day, std::regex(R"(\d{4}-\d{2}-\d{2})"))) << day;

  // Every page asked for once, then one more that came back empty.
  const std::string log = readText(tmp / "server.log");
  // Pages start at pn=0, so 3 pages mean requests for pn 0 to 3, the last being the empty one. The
  // regex requires & or a space after the number, so pn=1 cannot match pn=10.
  for (int pn = 0; pn <= pages; ++pn)
    EXPECT_TRUE(
        std::regex_search(log, std::regex("GET /rest/3\\.0/incentive/earn/\\?[^ ]*pn=" + std::to_string(pn) + "(&| )")))
        << "page " << pn;
  EXPECT_FALSE(std::regex_search(
      log, std::regex("GET /rest/3\\.0/incentive/earn/\\?[^ ]*pn=" + std::to_string(pages + 1) + "(&| )")));
  // The end-of-list text must be on screen after the swipes.
  EXPECT_TRUE(contains(mine(1), "\"最后一页～\"")) << mine(1);

  // The spend tab: the exchanges, newest first, as negative amounts.
  const std::string spendList = subtree(mine(2), "consumeRecordTableView");
  // Switching tabs removes the earn table from the dump.
  EXPECT_FALSE(contains(mine(2), "#gainRecordTableView")) << "the earn list hides\n" << mine(2);
  const auto spent = textsOf(spendList, "nameLabel");
  ASSERT_GE(spent.size(), 1u) << mine(2);
  // The spend list's top row is the newest spending.
  EXPECT_EQ(spent[0], newest("<")[0]) << mine(2);
  for (const auto& coin : textsOf(spendList, "moneyLabel"))
    EXPECT_TRUE(std::regex_match(coin, std::regex(R"(-\d+)"))) << coin;
  EXPECT_FALSE(contains(mine(2), "暂无消费记录哦~")) << mine(2);

  // The shop with the total; a goods page; back walks to the list, then leaves the shop.
  EXPECT_TRUE(contains(mine(3), title("兑换商城"))) << mine(3);
  // The shop request carries the total as its coin parameter.
  EXPECT_TRUE(std::regex_search(log, std::regex("GET /rest/3\\.0/goods/list/\\?token=[^ &]+&coin=" + total + " ")))
      << "the shop was asked with coin=" << total;
  std::smatch goods;
  // Captures the HtmlBlockView's x, y and height for the goods line.
  ASSERT_TRUE(std::regex_search(
      mine(3), goods, std::regex(R"re(HtmlBlockView \(([-0-9.]+),([-0-9.]+),[-0-9.]+,([-0-9.]+)\) )re" + goodsLine)))
      << mine(3);
  // The block must start left of x 66 and span y 321; a block at y 300 with height 30 covers 300
  // to 330.
  EXPECT_LT(std::stod(goods[1]), 66) << "the tap at (90, 321) fell on the goods name\n" << mine(3);
  EXPECT_LT(std::stod(goods[2]), 321) << mine(3);
  EXPECT_GT(std::stod(goods[2]) + std::stod(goods[3]), 321) << mine(3);
  // The goods page, then back to the shop, then back to the coins page.
  EXPECT_TRUE(contains(mine(4), title(goodsName))) << mine(4);
  EXPECT_TRUE(contains(mine(5), title("兑换商城"))) << mine(5);
  EXPECT_TRUE(contains(mine(6), title("我的金币"))) << mine(6);
}

TEST_F(MineE2ETest, UnreadMessagesAndTheReportCounterGoOnceSeen) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  // The scenario needs exactly three unread reports for this user at the start.
  ASSERT_EQ(db.value("SELECT COUNT(*) FROM aio_reports WHERE read = 0 AND user_id = " + kDemoUserText), "3");

  // The me tab's badge is dumped on the line right after its "我的" title; the badge's text is
  // captured.
  const std::string badge = R"re("我的"\n\s+Label #badge \([^)]*\) "([^"]*)")re";
  // Taps the navigation bar at (22, 42) to open the messages.
  const std::string toMessages = "tap 22 42\nwait-for 消息 10\n" + kSettle;
  // Eight dumps: home, messages twice, the me tab, the report page, the me tab after back, home,
  // and the me tab.
  AppRun run = app("home", kToHome + "dump\n" + toMessages + "dump\n" + kBackAndSettle + toMessages + "dump\n" + kBackAndSettle + kToMe +
                               "dump\ntap 我的体检报告\n" + kSettle + "dump\n" + kBackAndSettle +
                               "dump\n"
                               "# the tasks home asks the server again as it comes back on screen\n"
                               "tap 47 640\nwait-for 健走 10\n" +
                               kSettle + "dump\n" + kToMe + "dump\n");
  ASSERT_EQ(run.code, 0) << run.err << tail(run.out);
  const Dumps mine{dumpsOf(run.out), 8};
  ASSERT_GE(mine.all.size(), mine.n);

  // The home carries the server's three unread reports to the me tab's badge.
  std::smatch m;
  // The badge must be present and read "3".
  EXPECT_TRUE(std::regex_search(mine(0), m, std::regex(badge)) && m[1] == "3") << mine(0);

  // First opening: the unread rows carry the dot; the second: none.
  EXPECT_TRUE(contains(mine(1), title("消息"))) << mine(1);
  // The unread dot carries the identifier redDiot, as the app names it.
  EXPECT_GE(count(mine(1), "#redDiot"), 1u) << mine(1);
  EXPECT_TRUE(contains(mine(2), title("消息"))) << mine(2);
  EXPECT_GE(count(mine(2), "#messLabel"), 1u) << mine(2);
  EXPECT_EQ(count(mine(2), "#redDiot"), 0u) << mine(2);

  // The me tab's report row counts 3 until the report page is opened.
  EXPECT_EQ(textOf(mine(3), "redLabel"), "3") << mine(3);
  // The report page shows no badge.
  EXPECT_FALSE(contains(mine(4), "#badge")) << mine(4);
  // Dumps 5 to 7 follow the report page: the me tab, the home, and the me tab again.
  for (std::size_t i : {5u, 6u, 7u}) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(std::regex_search(mine(i), std::regex(badge))) << mine(i);
    EXPECT_FALSE(contains(mine(i), "#redLabel")) << mine(i);
  }
  EXPECT_TRUE(contains(mine(7), "\"我的体检报告\"")) << mine(7);
  // The home's second request to /user/mine/ is what clears the badge there.
  EXPECT_GE(served("GET /rest/3.0/user/mine/"), 2u) << "the tasks home asked again after the report page";
  // Opening the report page marked every report of the user read on the server.
  EXPECT_EQ(db.value("SELECT COUNT(*) FROM aio_reports WHERE read = 0 AND user_id = " + kDemoUserText), "0");
}

TEST_F(MineE2ETest, FeedbackReachesTheServerAndItsMessageShows) {
  // The &, < and > must come through the request and storage unchanged.
  const std::string text = "希望增加夜间模式 & <更多> 提醒";
  AppRun run = app("home", kToHome + kToMe + "tap Quovia客服\nwait-for #customerServiceTextView 10\n" + kSettle +
                               "tap #customerServiceTextView\ntype " + text +
                               "\ntap #submitBtn\nwait-for 感谢您的反馈，我们会尽快处理 15\ndump\n");
  ASSERT_EQ(run.code, 0) << run.err << tail(run.out);
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  // The newest feedback row; the default condition accepts the first row read.
  auto stored = awaitRow(db, "SELECT user_id, text FROM feedback ORDER BY id DESC", 2);
  ASSERT_TRUE(stored) << "the feedback was stored";
  EXPECT_EQ(*stored, (std::vector<std::string>{kDemoUserText, text}));
  // Exactly one row in all, so it was stored once.
  EXPECT_EQ(db.value("SELECT COUNT(*) FROM feedback"), "1");
}

TEST_F(MineE2ETest, CacheSizeShowsWhatTheImagesTookAndClearingEmptiesIt) {
  // The demo world's pictures are a few hundred bytes; one circle photo gets a photo's size.
  const std::string photo = "/u/circle/2.png", picture = noisePng(400);
  {
    // The block closes this read-only connection before execute opens a writing one.
    Database db(tmp / "server.sqlite");
    // The scenario needs exactly one images row with that path.
    ASSERT_EQ(db.value("SELECT COUNT(*) FROM images WHERE path = '" + photo + "'"), "1");
  }
  // The row's blob is replaced with the noise PNG, written as a hex literal.
  execute("UPDATE images SET data = X'" + hex(picture) + "' WHERE path = '" + photo + "'");
  // Visiting the circle tab loads its pictures. Settings is then dumped, the cache cleared, and
  // dumped again.
  AppRun run = app("home", kToHome + "tap 圈子\n" + kSettle + kToMe +
                               "tap 设置\nwait-for 清除缓存 10\n" + kSettle +
                               "dump\ntap 清除缓存\nwait-for 确定清除？ 10\ntap 确定\nwait-for 已清除 10\ndump\n" +
                               kSettle);
  ASSERT_EQ(run.code, 0) << run.err << tail(run.out);
  const Dumps mine{dumpsOf(run.out), 2};
  ASSERT_GE(mine.all.size(), mine.n);
  EXPECT_TRUE(contains(mine(0), title("设置"))) << mine(0);
  const std::string before = besideOf(mine(0), "nameLabel", "清除缓存", "cleanCacheLabel");
  std::smatch m;
  // The size label reads digits, one decimal and "M".
  ASSERT_TRUE(std::regex_match(before, m, std::regex(R"((\d+\.\d)M)"))) << mine(0);
  // The threshold is the photo's size in millions of bytes, cut to one decimal: 480,500 bytes give
  // floor(4.805) / 10 = 0.4.
  EXPECT_GE(std::stod(m[1]), std::floor(double(picture.size()) / 1e5) / 10) << "the photo went into the cache";
  // The server answered the photo's request with 200, so it was fetched.
  EXPECT_TRUE(contains(readText(tmp / "server.log"), "GET " + photo + " -> 200"));
  // After clearing, the label reads 0.0M and the toast is in the dump.
  EXPECT_EQ(besideOf(mine(1), "nameLabel", "清除缓存", "cleanCacheLabel"), "0.0M") << mine(1);
  EXPECT_TRUE(contains(mine(1), "#cacheToast")) << mine(1);
}

TEST_F(MineE2ETest, SignOutLeavesTheLoginScreenAndNothingOfTheUserButTheDevicesKeys) {
  // The first run signs in, leaving the account in the home.
  AppRun signIn = app("home", kToHome);
  ASSERT_EQ(signIn.code, 0) << signIn.err << tail(signIn.out);
  // What a profile edited on this phone leaves: the avatar file and the profile defaults.
  std::ofstream(tmp / "home" / "Documents" / "usericon.png", std::ios::binary) << noisePng(30);
  auto kept = defaults("home");
  // The profile keys are set to "1", so that their removal can be seen.
  for (const char* key : {"user_name", "sex", "age", "height", "weight"}) kept[key] = "1";
  std::ofstream(tmp / "home" / "defaults.json") << kept.dump();
  // The keys tied to the signed-in user. Sign-in and the edit above must have stored each one, as
  // the next loop asserts.
  const std::vector<std::string> perUser = {"user_name", "sex",        "age",         "height",
                                            "weight",    "total_coin", "invite_coin", "physicalNum"};
  for (const auto& key : perUser) ASSERT_NE(defaultText("home", key), "<absent>") << key;
  // The device's version and registration keys must be present before sign-out.
  const std::string version = defaultText("home", "app_version"), registration = defaultText("home", "regIDString");
  ASSERT_NE(version, "<absent>");
  ASSERT_NE(registration, "<absent>");

  // The second launch is already signed in, so it starts from the home.
  AppRun out = app("home", "wait-for 健走 30\n" + kSettle + kToMe + "tap 设置\nwait-for 账号绑定 10\n" + kSettle +
                               "tap 账号绑定\nwait-for 退出登录 10\n" + kSettle +
                               "tap 退出登录\nwait-for 获取验证码 10\n" + kSettle + "dump\n");
  ASSERT_EQ(out.code, 0) << out.err << tail(out.out);
  const Dumps mine{dumpsOf(out.out), 1};
  ASSERT_GE(mine.all.size(), mine.n);
  EXPECT_TRUE(contains(mine(0), "#phoneNumTextField")) << mine(0);
  EXPECT_FALSE(contains(mine(0), "TabBar #tabBar")) << mine(0);
  // The account file and the avatar are gone from the home.
  EXPECT_FALSE(fs::exists(tmp / "home" / "Documents" / "account.data"));
  EXPECT_FALSE(fs::exists(tmp / "home" / "Documents" / "usericon.png"));
  for (const auto& key : perUser) EXPECT_EQ(defaultText("home", key), "<absent>") << key;
  // The version and registration keys come through sign-out unchanged.
  EXPECT_EQ(defaultText("home", "app_version"), version);
  EXPECT_EQ(defaultText("home", "regIDString"), registration);

  // The next launch stays on the login screen.
  AppRun again = app("home", "wait-for 获取验证码 30\n");
  // A third launch on the same home must reach the login text and end with code 0.
  EXPECT_EQ(again.code, 0) << again.err;
}

TEST_F(MineE2ETest, InvitationsShowTheCodeAndFriendsAndANewUserEntersACodeOnce) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  const std::string toInvitations = "tap #invitationLabel\nwait-for 邀请好友 10\n" + kSettle;
  // The inviter runs in a home of its own, apart from the newcomer's.
  AppRun demo = app("demo", kToHome + kToMe + toInvitations + "dump\n");
  ASSERT_EQ(demo.code, 0) << demo.err << tail(demo.out);
  const Dumps inviter{dumpsOf(demo.out), 1};
  ASSERT_GE(inviter.all.size(), inviter.n);
  // The demo user's code and friend count as the demo world holds them.
  EXPECT_EQ(textOf(inviter(0), "myInvitationCodeLabel"), "BEXO88") << inviter(0);
  EXPECT_EQ(textOf(inviter(0), "invitationFriendsLabel"), "1") << inviter(0);
  // The reward shown equals the sum of inviter_coin over the user's redemptions.
  EXPECT_EQ(textOf(inviter(0), "rewardGold"),
            db.value("SELECT SUM(inviter_coin) FROM invite_redemptions WHERE inviter_id = " + kDemoUserText))
      << inviter(0);

  const std::string phone = "13912340009";
  // The newcomer passes the wizard untouched, opens invitations and enters the demo user's code.
  AppRun join =
      newPhone("newcomer", phone,
               kWizardUntouched + kToMe + toInvitations +
                   "dump\n"
                   "tap #invitationFriendsTopView\nwait-for #writeInvitationTextField 10\n" +
                   kSettle +
                   "tap #writeInvitationTextField\ntype BEXO88\ntap #writeInvitationBtn\n"
                   "wait-for 邀请码使用成功 15\nwait-for #completeInvitationLabel 10\n" +
                   kSettle + "dump\n" + "# the message's mask takes every touch while it shows, 1.5 s on the app's clock\nwait 1.5\n" + kBackAndSettle +
                   "dump\ntap #invitationFriendsTopView\nwait-for #completeInvitationLabel 10\n" + kSettle + "dump\n");
  ASSERT_EQ(join.code, 0) << join.err << tail(join.out);
  // Four dumps: the newcomer's invitations page, the done page after entering, invitations after
  // back, and the done page on reopening.
  const Dumps mine{dumpsOf(join.out), 4};
  ASSERT_GE(mine.all.size(), mine.n);
  const std::string id = db.value("SELECT id FROM users WHERE phone = '" + phone + "'");
  // The newcomer's own code on screen equals the one the server gave it.
  EXPECT_EQ(textOf(mine(0), "myInvitationCodeLabel"), db.value("SELECT invite_code FROM users WHERE id = " + id));
  EXPECT_EQ(textOf(mine(0), "invitationFriendsLabel"), "0") << mine(0);
  EXPECT_TRUE(contains(mine(1), "#completeInvitationLabel")) << mine(1);
  // Back from the already-entered page skips the entry page.
  EXPECT_TRUE(contains(mine(2), title("邀请好友"))) << mine(2);
  EXPECT_TRUE(contains(mine(3), "#completeInvitationLabel")) << mine(3);
  EXPECT_FALSE(contains(mine(3), "#writeInvitationTextField")) << mine(3);

  // Exactly one POST of the code, even after the page was opened again.
  EXPECT_EQ(served("POST /rest/3.0/invite/code/"), 1u) << "the code was entered once";
  auto redemption = db.row("SELECT code, inviter_id FROM invite_redemptions WHERE user_id = " + id, 2);
  ASSERT_TRUE(redemption);
  EXPECT_EQ(*redemption, (std::vector<std::string>{"BEXO88", kDemoUserText}));
  // The demo user's redemptions grow from the one shown earlier to two.
  EXPECT_EQ(db.value("SELECT COUNT(*) FROM invite_redemptions WHERE inviter_id = " + kDemoUserText), "2");
}

}  // namespace
