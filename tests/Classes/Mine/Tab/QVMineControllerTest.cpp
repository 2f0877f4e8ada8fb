// The me tab: its rows and where they lead, the header's nickname and avatar, the report
// counter, the invitation text, the stretching header and the bar it makes see-through.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "Circle/Trends/QVMyTrendsController.h"
#include "Core/QVAccount.h"
#include "Core/QVOwnAvatar.h"
#include "Core/QVPalette.h"
#include "Device/QVDeviceListController.h"
#include "Mine/Coins/QVPhysicalReportController.h"
#include "Mine/Invite/QVInvitationFriendsController.h"
#include "Mine/Profile/QVAvatarCell.h"
#include "Mine/Profile/QVAvatarFile.h"
#include "Mine/Profile/QVEditPersonalOthersCell.h"
#include "Mine/Profile/QVPersonalInfoController.h"
#include "Mine/Profile/QVServerProfile.h"
#include "Mine/QVConvertShoppingController.h"
#include "Mine/QVMineController.h"
#include "Mine/Setup/QVCustomerServicesViewController.h"
#include "Mine/Setup/QVSetupController.h"
#include "Mine/Tab/QVMeCell.h"
#include "Mine/Tab/QVMineCommonCell.h"
#include "Mine/Tab/QVMyHealthReportCell.h"
#include "ScreenTestHost.h"
#include "ViewLookup.h"
#include "foundation/FileUtil.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "foundation/UserDefaults.h"
#include "net/Config.h"
#include "net/ImageLoader.h"
#include "render/Bitmap.h"
#include "ui/Application.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "widgets/ProgressHUD.h"

namespace {

using json = nlohmann::json;

class QVMineControllerTest : public ScreenTestHost {
 protected:
  void prepare() override {
    net::setServerAddress(server.baseUrl());
    net::setImageHost(server.baseUrl());
    saveAccount("小明");
    server.on("GET", QVDeviceListController::kListPath, json{{"status", 0}, {"msg", ""}, {"result", json::array()}});
  }
  static void saveAccount(const std::string& name, const std::string& portrait = "/portraits/7.png") {
    QVAccount::accountWithDict(
        {{"token", "tokM"}, {"user_id", 7}, {"user_name", name}, {"portrait", portrait}, {"sex", "1"}})
        ->save();
  }
  static fnd::UserDefaults& defaults() { return fnd::UserDefaults::standard(); }

  // The me tab as the root of its stack, shown.
  std::shared_ptr<QVMineController> openMine() {
    mine = std::make_shared<QVMineController>();
    nav->setViewControllers({mine}, false);
    settleScreens();
    return mine;
  }
  void settleScreens() {
    runFor(0.5);
    settle();
    runFor(0.5);
    headless->settle();
  }
  template <class Cell>
  std::shared_ptr<Cell> cell(int section, int row) {
    mine->tableView()->layoutIfNeeded();
    return std::dynamic_pointer_cast<Cell>(mine->tableView()->cellForRowAtIndexPath({section, row}));
  }
  void tapRow(int section, int row) {
    // Whatever a page showed on its way out goes, so it covers nothing here.
    ui::ProgressHUD::dismiss();
    runFor(0.3);
    mine->tableView()->layoutIfNeeded();
    auto c = mine->tableView()->cellForRowAtIndexPath({section, row});
    ASSERT_TRUE(c) << section << "," << row;
    ASSERT_TRUE(headless->tap(c->convertToScreen({c->bounds().midX(), c->bounds().midY()})));
    settleScreens();
  }
  void back() {
    nav->popViewController(false);
    settleScreens();
  }
  double barAlpha() { return nav->navigationBar()->backgroundView()->alpha(); }
  // Whether the bar's title area holds near-white and near-black strokes, as painted.
  struct Ink {
    bool white = false, black = false;
  };
  Ink titleInk() {
    const auto bar = nav->navigationBar();
    const ui::Rect t = bar->titleRect();
    const ui::Point o = bar->convertToScreen(t.origin);
    const auto shot = headless->renderScreen();
    const double scale = shot->width() / ui::Application::screenSize().width;
    Ink ink;
    for (int y = int(o.y * scale); y < int((o.y + t.height()) * scale); ++y)
      for (int x = int(o.x * scale); x < int((o.x + t.width()) * scale); ++x) {
        const gfx::Pixel p = shot->pixel(x, y);
        ink.white |= p.r > 235 && p.g > 235 && p.b > 235;
        ink.black |= p.r < 60 && p.g < 60 && p.b < 60;
      }
    return ink;
  }

  std::shared_ptr<QVMineController> mine;
};

TEST_F(QVMineControllerTest, EachRowShowsItsIconAndTitleAndOpensItsPage) {
  openMine();
  using IsPage = std::function<bool(ui::ViewController*)>;
  struct Row {
    int section, row;
    const char* icon;
    const char* title;
    IsPage opens;
  };
  auto is = [](auto* sample) -> IsPage {
    using T = std::remove_pointer_t<decltype(sample)>;
    return [](ui::ViewController* vc) { return dynamic_cast<T*>(vc) != nullptr; };
  };
  const Row rows[] = {
      {0, 0, "ic_my_dynamiccondition", "我的动态", is((QVMyTrendsController*)nullptr)},
      {0, 1, "ic_my_report", "我的体检报告", is((QVPhysicalReportController*)nullptr)},
      {0, 2, "ic_my_store", "兑换商城", is((QVConvertShoppingController*)nullptr)},
      {1, 0, "ic_my_equipment", "设备&app", is((QVDeviceListController*)nullptr)},
      {1, 1, "ic_my_service", "Quovia客服", is((QVCustomerServicesViewController*)nullptr)},
      {1, 2, "ic_my_settings", "设置", is((QVSetupController*)nullptr)},
  };
  ASSERT_EQ(mine->tableView()->numberOfSections(), 3);
  EXPECT_EQ(mine->tableView()->numberOfRowsInSection(0), 3);
  EXPECT_EQ(mine->tableView()->numberOfRowsInSection(1), 3);
  EXPECT_EQ(mine->tableView()->numberOfRowsInSection(2), 1);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.title);
    ui::ImageView* icon = nullptr;
    ui::Label* title = nullptr;
    if (r.section == 0 && r.row == 1) {
      auto c = cell<QVMyHealthReportCell>(0, 1);
      ASSERT_TRUE(c);
      icon = c->myIconImgView.lock().get();
      title = c->titleLabel.lock().get();
    } else {
      auto c = cell<QVMineCommonCell>(r.section, r.row);
      ASSERT_TRUE(c);
      icon = c->iconImgView.lock().get();
      title = c->titleLabel.lock().get();
    }
    ASSERT_TRUE(icon && title);
    EXPECT_EQ(icon->image(), ui::Image::named(r.icon));
    EXPECT_EQ(title->text(), r.title);
    EXPECT_EQ(title->font().pointSize, 16);
    EXPECT_EQ(title->textColor(), QVPalette::kTextPrimary);
    EXPECT_EQ(mine->tableView()->rectForRowAtIndexPath({r.section, r.row}).size.height, 49);

    tapRow(r.section, r.row);
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_TRUE(r.opens(nav->topViewController().get()));
    back();
  }
  EXPECT_EQ(mine->tableView()->rectForRowAtIndexPath({2, 0}).size.height, 66);
  tapRow(2, 0);
  ASSERT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_TRUE(std::dynamic_pointer_cast<QVInvitationFriendsController>(nav->topViewController()));
  back();
}

TEST_F(QVMineControllerTest, TrendsGetTheAccountAndSettingsAreGrouped) {
  openMine();
  tapRow(0, 0);
  auto trends = std::dynamic_pointer_cast<QVMyTrendsController>(nav->topViewController());
  ASSERT_TRUE(trends);
  EXPECT_EQ(trends->userid(), 7);
  EXPECT_EQ(trends->pp(), "/portraits/7.png");
  EXPECT_EQ(trends->pn(), "小明");
  EXPECT_EQ(trends->psex(), 1);
  back();

  tapRow(1, 2);
  auto settings = std::dynamic_pointer_cast<QVSetupController>(nav->topViewController());
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->tableView()->style(), ui::TableViewStyle::Grouped);
}

TEST_F(QVMineControllerTest, TheNicknameComesFromTheDefaultsThenTheAccountThenReadsUnfinished) {
  struct Case {
    std::optional<std::string> saved;  // the user default "user_name"
    std::string account;
    std::string shown;
  };
  const Case cases[] = {
      {std::nullopt, "", "未完善"},
      {"", "", "未完善"},
      {std::nullopt, "小明", "小明"},
      {"", "小明", "小明"},
      {"大明", "小明", "大明"},
      {"大明", "", "大明"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown + " from " + c.saved.value_or("(none)") + "/" + c.account);
    defaults().removeObjectForKey("user_name");
    if (c.saved) defaults().setString("user_name", *c.saved);
    saveAccount(c.account);
    openMine();
    EXPECT_EQ(viewNamed<ui::Label>(*mine, "nameLabel")->text(), c.shown);
  }
}

TEST_F(QVMineControllerTest, TheNicknameChangesOnlyByTheCompletionBroadcastAndTheEditorsBlock) {
  saveAccount("");
  openMine();
  EXPECT_EQ(viewNamed<ui::Label>(*mine, "nameLabel")->text(), "未完善");
  EXPECT_EQ(viewNamed<ui::Label>(*mine, "nameLabel")->frame(), (ui::Rect{89, 85, 375 - 89 - 19, 20}));

  // Coming back does not read the nickname again.
  defaults().setString("user_name", "悄悄改了");
  tapRow(1, 2);
  back();
  EXPECT_EQ(viewNamed<ui::Label>(*mine, "nameLabel")->text(), "未完善");

  fnd::NotificationCenter::defaultCenter().post("perfectInfo", nullptr, json{{"name", "新来的"}});
  EXPECT_EQ(viewNamed<ui::Label>(*mine, "nameLabel")->text(), "新来的");

  // The header opens the profile editor, whose block puts the saved nickname in the header.
  ASSERT_TRUE(headless->tap({300, 100}));  // the header picture, below the bar
  settleScreens();
  auto editor = std::dynamic_pointer_cast<QVPersonalInfoController>(nav->topViewController());
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->tableView()->style(), ui::TableViewStyle::Grouped);
  ASSERT_TRUE(editor->nameBlock());
  editor->nameBlock()("编辑后");
  EXPECT_EQ(viewNamed<ui::Label>(*mine, "nameLabel")->text(), "编辑后");
}

TEST_F(QVMineControllerTest, TheReportCounterShowsOnlyAPositiveCountAndFollowsEachAppearance) {
  struct Case {
    std::optional<json> physicalNum;
    bool shows;
    std::string text;
  };
  const Case cases[] = {
      {std::nullopt, false, ""}, {json(0), false, ""}, {json(-1), false, ""},
      {json(3), true, "3"},      {json("12"), true, "12"},
  };
  openMine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.physicalNum ? c.physicalNum->dump() : "absent");
    defaults().removeObjectForKey("physicalNum");
    if (c.physicalNum) defaults().setObject("physicalNum", *c.physicalNum);
    tapRow(1, 2);  // away and back: the counter is read on every appearance
    back();
    auto report = cell<QVMyHealthReportCell>(0, 1);
    ASSERT_TRUE(report);
    auto red = report->redView.lock();
    ASSERT_TRUE(red);
    EXPECT_EQ(red->isHidden(), !c.shows);
    if (c.shows) {
      EXPECT_EQ(report->redLabel.lock()->text(), c.text);
    }
    EXPECT_EQ(red->cornerRadius(), 7);
    EXPECT_TRUE(red->clipsToBounds());
    EXPECT_EQ(report->selectionStyle(), ui::TableViewCellSelectionStyle::None);
  }
}

// The colour drawn at each UTF-16 position: the last run over it that sets one.
std::vector<ui::Color> coloursOf(const ui::AttributedString& text) {
  std::vector<ui::Color> colours(text.length(), ui::Color::clear());
  for (const auto& run : text.runs())
    if (run.attributes.color)
      for (std::size_t u = run.range.location; u < colours.size() && u < run.range.location + run.range.length; ++u)
        colours[u] = *run.attributes.color;
  return colours;
}

TEST_F(QVMineControllerTest, TheInvitationRowPaintsExactlyTheCoinDigitsBlack) {
  struct Case {
    std::optional<std::string> inviteCoin;
    std::string coin;  // what the row shows between the lead and "金币"
  };
  const Case cases[] = {{std::nullopt, "0"}, {"5", "5"}, {"50", "50"}, {"100", "100"}, {"1000", "1000"}};
  constexpr ui::Color kInvitationRed = ui::Color::hex(0xda2e0c);
  openMine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inviteCoin.value_or("absent"));
    defaults().removeObjectForKey("invite_coin");
    if (c.inviteCoin) defaults().setString("invite_coin", *c.inviteCoin);
    tapRow(1, 2);
    back();
    auto row = cell<QVMeCell>(2, 0);
    ASSERT_TRUE(row);
    auto label = row->invitationLabel.lock();
    ASSERT_TRUE(label && label->attributedText());
    const ui::AttributedString& text = *label->attributedText();
    EXPECT_EQ(text.string(), "成功邀请一位好友奖励" + c.coin + "金币");
    EXPECT_EQ(label->textColor(), kInvitationRed);
    const auto colours = coloursOf(text);
    ASSERT_EQ(colours.size(), 10 + c.coin.size() + 2);
    for (std::size_t u = 0; u < colours.size(); ++u) {
      const bool digit = u >= 10 && u < 10 + c.coin.size();
      EXPECT_EQ(colours[u], digit ? ui::Color::black() : kInvitationRed) << "at " << u;
    }
  }
}

TEST_F(QVMineControllerTest, PullingPastTheHeaderStretchesItAndASmallerPullKeepsTheLastFrame) {
  openMine();
  const auto& table = mine->tableView();
  EXPECT_EQ(table->contentInset().top, 135);
  EXPECT_EQ(table->contentOffset().y, -135);
  EXPECT_EQ(table->frame(), (ui::Rect{0, 0, 375, 667}));
  EXPECT_EQ(viewNamed(*mine, "imageview")->frame(), (ui::Rect{0, -155, 375, 155}));
  EXPECT_EQ(viewNamed(*mine, "imageview")->superview(), table.get());
  struct Step {
    double offset;
    ui::Rect frame;
  };
  const Step steps[] = {
      {-160, {0, -155, 375, 155}},  // not beyond the threshold
      {-200, {0, -200, 375, 200}},
      {-150, {0, -200, 375, 200}},  // keeps what was last set
      {-161, {0, -161, 375, 161}},
      {-135, {0, -161, 375, 161}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.offset);
    table->setContentOffset({0, s.offset});
    EXPECT_EQ(viewNamed(*mine, "imageview")->frame(), s.frame);
  }
}

TEST_F(QVMineControllerTest, TheBarIsSeeThroughWithAWhiteTitleOnlyWhileTheTabShows) {
  const auto whiteOnHeader = [&] {
    EXPECT_EQ(barAlpha(), 0);
    const Ink ink = titleInk();
    EXPECT_TRUE(ink.white);
    EXPECT_FALSE(ink.black);
  };
  const auto blackOnBar = [&] {
    EXPECT_EQ(barAlpha(), 1);
    EXPECT_TRUE(titleInk().black);
  };
  openMine();
  whiteOnHeader();
  tapRow(1, 2);
  blackOnBar();
  back();
  whiteOnHeader();
  tapRow(1, 1);
  blackOnBar();
}

TEST_F(QVMineControllerTest, TheAvatarFilePrevailsOverThePortraitAndAFailedPortraitKeepsThePlaceholder) {
  const auto portrait = TempBundle::png(40, 40, {0, 0, 255, 255});
  server.on("GET", "/portraits/7.png!portrait", [&](const FixtureServer::Request&) {
    return FixtureServer::Reply{200, "image/png", std::string(portrait.begin(), portrait.end())};
  });
  const auto placeholder = ui::Image::named("ic_circle_default avatar");

  // No file: the portrait from the image host, with the thumbnail suffix.
  openMine();
  EXPECT_TRUE(server.waitForRequests("GET", "/portraits/7.png!portrait", 1));
  settleScreens();
  ASSERT_TRUE(viewNamed<ui::ImageView>(*mine, "iconview")->image());
  EXPECT_EQ(viewNamed<ui::ImageView>(*mine, "iconview")->image()->pixelWidth(), 40);
  EXPECT_EQ(viewNamed<ui::ImageView>(*mine, "iconview")->frame(), (ui::Rect{12, 62, 66, 66}));
  EXPECT_EQ(viewNamed<ui::ImageView>(*mine, "iconview")->cornerRadius(), 33);

  // The profile pages wrote the file: the next appearance shows it.
  const auto file = TempBundle::png(300, 300, {255, 0, 0, 255});
  std::ofstream(fnd::Paths::documents() / "usericon.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  tapRow(1, 2);
  back();
  ASSERT_TRUE(viewNamed<ui::ImageView>(*mine, "iconview")->image());
  EXPECT_EQ(viewNamed<ui::ImageView>(*mine, "iconview")->image()->pixelWidth(), 300);
  const auto loads = server.count("GET", "/portraits/7.png!portrait");
  std::filesystem::remove(fnd::Paths::documents() / "usericon.png");

  // No file and a portrait that fails: the placeholder stays.
  saveAccount("小明", "/portraits/missing.png");
  openMine();
  EXPECT_TRUE(server.waitForRequests("GET", "/portraits/missing.png!portrait", 1));
  settleScreens();
  EXPECT_EQ(viewNamed<ui::ImageView>(*mine, "iconview")->image(), placeholder);
  EXPECT_EQ(server.count("GET", "/portraits/7.png!portrait"), loads);

  // No portrait at all: the placeholder, and no picture asked for.
  const auto asked = server.requests().size() - server.count("GET", "/rest/3.0/user/info/");
  saveAccount("小明", "");
  openMine();
  EXPECT_EQ(viewNamed<ui::ImageView>(*mine, "iconview")->image(), placeholder);
  EXPECT_EQ(server.requests().size() - server.count("GET", "/rest/3.0/user/info/"), asked);
}

// Each appearance reads the profile the server holds: its nickname replaces what the phone kept
// (a save whose reply was lost, a home that could not keep it), and its portrait shows while the
// phone keeps no picture, an avatar file that holds none (emptied by a full disk, damaged)
// included. A read that fails leaves what the phone kept.
TEST_F(QVMineControllerTest, EachAppearanceShowsTheProfileTheServerHolds) {
  const auto portrait = TempBundle::png(20, 20, {0, 255, 0, 255});
  server.on("GET", "/portraits/new.png!portrait", [&](const FixtureServer::Request&) {
    return FixtureServer::Reply{200, "image/png", std::string(portrait.begin(), portrait.end())};
  });
  const json profile = {{"status", 0},
                        {"msg", ""},
                        {"result", {{"user_name", "新名"}, {"portrait", "/portraits/new.png"}, {"sex", "1"}}}};
  struct Case {
    const char* what;
    std::optional<std::string> file;  // the avatar file's bytes
    bool answered;
    std::string name;
    int avatarWidth;  // 0: the placeholder
  };
  const Case cases[] = {
      {"no file", std::nullopt, true, "新名", 20},
      {"an emptied file", "", true, "新名", 20},
      {"a damaged file", std::string("\x89PNG\r\n\x1a\n\0\0garbage", 16), true, "新名", 20},
      {"an emptied file, the read failing", "", false, "旧名", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.clearRequests();
    server.on("GET", "/rest/3.0/user/info/", c.answered ? profile : json{{"status", 400002}, {"msg", "x"}});
    saveAccount("小明", "");
    defaults().setString("user_name", "旧名");
    std::filesystem::remove(fnd::Paths::documents() / "usericon.png");
    if (c.file) std::ofstream(fnd::Paths::documents() / "usericon.png", std::ios::binary) << *c.file;

    openMine();
    ASSERT_TRUE(server.waitForRequests("GET", "/rest/3.0/user/info/", 1));
    EXPECT_EQ(server.lastRequest("GET", "/rest/3.0/user/info/")->param("token"), "tokM");
    settleScreens();
    settleScreens();
    EXPECT_EQ(viewNamed<ui::Label>(*mine, "nameLabel")->text(), c.name);
    EXPECT_EQ(defaults().stringForKey("user_name"), c.name) << "the own pages show it too";
    ASSERT_TRUE(viewNamed<ui::ImageView>(*mine, "iconview")->image());
    if (c.avatarWidth)
      EXPECT_EQ(viewNamed<ui::ImageView>(*mine, "iconview")->image()->pixelWidth(), c.avatarWidth);
    else
      EXPECT_EQ(viewNamed<ui::ImageView>(*mine, "iconview")->image(), ui::Image::named("ic_circle_default avatar"));
  }
}

// The server's profile, for the tests of what the phone keeps of it: the nickname "新名" and the
// portrait "/portraits/new.png", a green picture (its thumbnail 20 pixels wide, the whole 64).
class KeptProfileTest : public QVMineControllerTest {
 protected:
  static constexpr const char* kInfo = "/rest/3.0/user/info/";
  static constexpr const char* kNewPicture = "/portraits/new.png";
  static constexpr gfx::Pixel kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

  void prepare() override {
    QVMineControllerTest::prepare();
    servePicture("/portraits/7.png!portrait", 40, kRed);
    servePicture("/portraits/new.png!portrait", 20, kGreen);
    servePicture(kNewPicture, 64, kGreen);
    server.on("GET", kInfo,
              json{{"status", 0}, {"msg", ""}, {"result", {{"user_name", "新名"}, {"portrait", kNewPicture}}}});
  }
  void servePicture(const std::string& path, int side, gfx::Pixel colour) {
    const auto png = TempBundle::png(side, side, colour);
    server.on("GET", path, [png](const FixtureServer::Request&) {
      return FixtureServer::Reply{200, "image/png", std::string(png.begin(), png.end())};
    });
  }
  static void writeAvatarFile(const std::string& bytes) {
    ASSERT_TRUE(fnd::writeFileAtomically(QVAvatarFile::avatarPath(), bytes));
  }
  static std::string avatarOf(gfx::Pixel colour) {
    const auto png = TempBundle::png(300, 300, colour);
    return std::string(png.begin(), png.end());
  }
  // The avatar file's colour at its centre; none when it holds no 300 × 300 picture.
  static std::optional<gfx::Pixel> avatarFileColour() {
    auto picture = QVOwnAvatar::picture();
    if (!picture || picture->pixelWidth() != 300 || picture->pixelHeight() != 300) return std::nullopt;
    return picture->bitmap()->pixel(150, 150);
  }
  static std::shared_ptr<QVAccount> kept() { return QVAccount::accountFromSandBox(); }
  static std::string hudText() {
    auto hud = ui::ProgressHUD::current();
    return hud ? hud->status() : "";
  }
};

// What the server holds is kept as well as shown, so every page that reads the kept account (the
// profile editor, the trends and PK pages) shows it: the account's nickname and portrait follow
// the server's, and the avatar file is fetched again while it holds no picture or one of an older
// portrait. A picture of the portrait the account names stays as it is.
TEST_F(KeptProfileTest, EachAppearanceKeepsTheServersProfileForEveryPage) {
  struct Case {
    const char* what;
    const char* portrait;              // the kept account's
    std::optional<std::string> file;   // the avatar file's bytes
    bool fetched;                      // the whole picture asked of the image host
    gfx::Pixel after;                  // the file's picture, which the profile editor shows
  };
  const Case cases[] = {
      {"no file", "/portraits/7.png", std::nullopt, true, kGreen},
      {"an emptied file", kNewPicture, "", true, kGreen},
      {"a file of the older portrait", "/portraits/7.png", avatarOf(kBlue), true, kGreen},
      {"a file of the portrait the server holds", kNewPicture, avatarOf(kBlue), false, kBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    saveAccount("小明", c.portrait);
    defaults().removeObjectForKey("user_name");
    std::filesystem::remove(QVAvatarFile::avatarPath());
    if (c.file) writeAvatarFile(*c.file);
    server.clearRequests();
    net::ImageLoader::shared().clearMemory();
    net::ImageLoader::shared().clearDisk();

    openMine();
    settleScreens();
    EXPECT_EQ(viewNamed<ui::Label>(*mine, "nameLabel")->text(), "新名");
    ASSERT_TRUE(kept());
    EXPECT_EQ(kept()->user_name, "新名");
    EXPECT_EQ(kept()->portrait, kNewPicture);
    EXPECT_EQ(server.count("GET", kNewPicture), c.fetched ? 1u : 0u);
    EXPECT_EQ(avatarFileColour(), c.after);
    EXPECT_EQ(hudText(), "");

    ASSERT_TRUE(headless->tapIdentifier("imageview"));
    settleScreens();
    auto editor = std::dynamic_pointer_cast<QVPersonalInfoController>(nav->topViewController());
    ASSERT_TRUE(editor);
    auto name = std::dynamic_pointer_cast<QVEditPersonalOthersCell>(
        editor->cellForRowAtIndexPath(editor->tableView().get(), ui::IndexPath::forRow(1, 0)));
    auto avatar = std::dynamic_pointer_cast<QVAvatarCell>(
        editor->cellForRowAtIndexPath(editor->tableView().get(), ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(name && avatar);
    EXPECT_EQ(name->infoLabel.lock()->text(), "新名");
    auto shown = avatar->iconImageView.lock()->image();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->pixelWidth(), 300);
    EXPECT_EQ(shown->bitmap()->pixel(150, 150), c.after);
    back();
  }
}

// A home that cannot keep what the server holds (a full or read-only disk) is said at the first
// appearance, not again at each, and all is kept once it can. The server's profile shows all the
// same: the file of the older portrait goes rather than stand in for it.
TEST_F(KeptProfileTest, WhatTheHomeCannotKeepIsSaidOnceAndKeptOnceItCan) {
  writeAvatarFile(avatarOf(kBlue));
  fnd::failWritesUnder(home.path());
  openMine();
  // Said for 1.7 s of the clock from the profile's reply, which comes while the page opens.
  EXPECT_EQ(hudText(), QVServerProfile::kProfileNotKept);
  settleScreens();
  EXPECT_EQ(viewNamed<ui::Label>(*mine, "nameLabel")->text(), "新名");
  ASSERT_TRUE(viewNamed<ui::ImageView>(*mine, "iconview")->image());
  EXPECT_EQ(viewNamed<ui::ImageView>(*mine, "iconview")->image()->pixelWidth(), 20) << "the server's portrait";
  EXPECT_EQ(kept()->user_name, "小明");
  EXPECT_EQ(kept()->portrait, "/portraits/7.png");
  EXPECT_EQ(avatarFileColour(), std::nullopt);
  EXPECT_EQ(server.count("GET", kNewPicture), 0u);

  tapRow(1, 2);
  back();
  EXPECT_EQ(hudText(), "") << "said once";
  EXPECT_EQ(kept()->portrait, "/portraits/7.png");

  fnd::failWritesUnder({});
  tapRow(1, 2);
  back();
  EXPECT_EQ(hudText(), "");
  EXPECT_EQ(kept()->user_name, "新名");
  EXPECT_EQ(kept()->portrait, kNewPicture);
  EXPECT_EQ(avatarFileColour(), kGreen);

  // Only the picture failing to be kept is the avatar's failure, said once again.
  std::filesystem::remove(QVAvatarFile::avatarPath());
  fnd::failWritesUnder(home.path() / "Documents");
  tapRow(1, 2);
  back();
  EXPECT_EQ(hudText(), QVAvatarFile::kNotKept);
  EXPECT_EQ(avatarFileColour(), std::nullopt);
  ui::ProgressHUD::dismiss();
  tapRow(1, 2);
  back();
  EXPECT_EQ(hudText(), "") << "said once";
}

// A read-only home cannot even remove the file of the older portrait: that picture is passed
// over, and the own pages show the server's portrait rather than it, until the home keeps again.
TEST_F(KeptProfileTest, AnOlderPictureTheHomeCannotRemoveIsPassedOver) {
  writeAvatarFile(avatarOf(kBlue));
  fnd::failWritesUnder(home.path(), true);
  openMine();
  // Said for 1.7 s of the clock from the profile's reply, which comes while the page opens.
  EXPECT_EQ(hudText(), QVServerProfile::kProfileNotKept);
  settleScreens();
  EXPECT_TRUE(std::filesystem::exists(QVAvatarFile::avatarPath())) << "read only: the file stays";
  ASSERT_TRUE(viewNamed<ui::ImageView>(*mine, "iconview")->image());
  EXPECT_EQ(viewNamed<ui::ImageView>(*mine, "iconview")->image()->pixelWidth(), 20) << "the server's portrait";

  ui::ProgressHUD::dismiss();
  settleScreens();
  ASSERT_TRUE(headless->tapIdentifier("imageview"));
  settleScreens();
  auto editor = std::dynamic_pointer_cast<QVPersonalInfoController>(nav->topViewController());
  ASSERT_TRUE(editor);
  auto avatar = std::dynamic_pointer_cast<QVAvatarCell>(
      editor->cellForRowAtIndexPath(editor->tableView().get(), ui::IndexPath::forRow(0, 0)));
  ASSERT_TRUE(avatar);
  settleScreens();
  auto shown = avatar->iconImageView.lock()->image();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->pixelWidth(), 20) << "the server's portrait, not the older picture";
  EXPECT_EQ(shown->bitmap()->pixel(10, 10), kGreen);
  back();

  fnd::failWritesUnder({});
  tapRow(1, 2);
  back();
  EXPECT_EQ(kept()->portrait, kNewPicture);
  EXPECT_EQ(avatarFileColour(), kGreen);
}

// A read that began before a save made here may answer with what the server held before it: the
// screen hears it, but it keeps nothing over the save. While a picked picture is on its way, the
// avatar file holds it and no read replaces it or moves the account's portrait.
TEST_F(KeptProfileTest, ASaveMadeHereIsNotUndoneByAnOlderRead) {
  std::vector<std::string> heard;
  server.hold("GET", kInfo);
  QVServerProfile::read([&](const QVServerProfile& p) { heard.push_back(p.user_name); });
  ASSERT_TRUE(server.waitForHeld("GET", kInfo, 1));
  defaults().setString("user_name", "我的名字");
  ASSERT_TRUE(QVServerProfile::tookHere(std::string("我的名字"), std::nullopt));
  server.unhold("GET", kInfo);
  settleNetwork();
  EXPECT_EQ(heard, std::vector<std::string>{"新名"});
  EXPECT_EQ(kept()->user_name, "我的名字");
  EXPECT_EQ(defaults().stringForKey("user_name"), "我的名字");
  EXPECT_EQ(kept()->portrait, "/portraits/7.png");
  EXPECT_EQ(server.count("GET", kNewPicture), 0u);

  auto onItsWay = QVServerProfile::pictureOnItsWay();
  writeAvatarFile(avatarOf(kBlue));
  QVServerProfile::read(nullptr);
  settleNetwork();
  EXPECT_EQ(kept()->user_name, "新名");
  EXPECT_EQ(kept()->portrait, "/portraits/7.png");
  EXPECT_EQ(avatarFileColour(), kBlue);

  // The picture was refused: the next read brings the server's.
  onItsWay.reset();
  QVServerProfile::read(nullptr);
  settleNetwork();
  EXPECT_EQ(kept()->portrait, kNewPicture);
  EXPECT_EQ(avatarFileColour(), kGreen);
}

}  // namespace
