/*
 * Tests the profile completion page and the gate in front of it. QVProfileGate pushes the page
 * only for a signed-in account with no nickname, and the page saves by uploading the avatar file
 * and then sending the nickname with the uploaded path. The fixture signs in with an empty name,
 * answers the profile PUT with success, and records the name and sender of every "perfectInfo"
 * broadcast. Each test opens the page through the gate and drives it through the headless host. It
 * then reads the server's request log, the defaults, the account on disk and the key window for
 * the pop-up.
 */
#include "Mine/QVPerfectInfoController.h"

#include "ProfileTestHost.h"

#include "Mine/Profile/QVAvatarCell.h"
#include "Mine/Profile/QVEditPersonalNickNameCell.h"
#include "Mine/Profile/QVPerfectInfoHeaderView.h"
#include "Mine/QVMineEntry.h"
#include "ViewLookup.h"
#include "foundation/FileUtil.h"
#include "foundation/NotificationCenter.h"
#include "ui/Application.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"
#include "ui/TableView.h"
#include "ui/TextField.h"
#include "ui/Window.h"

#include <vector>

namespace {

using nlohmann::json;

class PerfectInfoTest : public ProfileTestHost {
 protected:
  void SetUp() override {
    ProfileTestHost::SetUp();
    // An empty account name makes the gate hold, which open() depends on.
    signIn("");
    // Default accepting reply for the profile save; the refusal test replaces it or drops the
    // connection.
    server.on("PUT", QVPerfectInfoController::kMessagePath, ok());
    observer = fnd::NotificationCenter::defaultCenter().addObserver(
        "perfectInfo", [this](const fnd::Notification& n) {
          // Keeps the name from userInfo and the raw sender pointer, which the accepted-save test
          // compares with the page.
          broadcasts.push_back(fnd::textValue(n.userInfo, "name"));
          broadcastObject = n.object.get();
        });
  }
  void TearDown() override {
    observer = {};
    page.reset();
    ProfileTestHost::TearDown();
  }

  // Expects the gate to hold and push. It returns null when the top screen is not this page, which
  // ASSERT_TRUE(open()) catches.
  std::shared_ptr<QVPerfectInfoController> open() {
    EXPECT_TRUE(QVProfileGate(nav.get()));
    headless->settle();
    page = std::dynamic_pointer_cast<QVPerfectInfoController>(nav->topViewController());
    return page;
  }
  std::shared_ptr<ui::TableViewCell> cell(int row) {
    return page->cellForRowAtIndexPath(page->tableView().get(), ui::IndexPath::forRow(row, 0));
  }
  std::shared_ptr<ui::TextField> field() {
    // Row 1 is the nickname cell; the cast and the lock assume the page is open and the cell still
    // holds its field.
    return std::dynamic_pointer_cast<QVEditPersonalNickNameCell>(cell(1))->personalNickname.lock();
  }
  void typeName(const std::string& name) {
    ASSERT_TRUE(field()->becomeFirstResponder());
    ASSERT_TRUE(headless->type(name));
  }
  void tapSave() {
    auto item = page->navigationItem().rightBarButtonItem();
    ASSERT_TRUE(item);
    ASSERT_TRUE(headless->tapText("保存"));
    headless->settle();
    // The upload, then the profile request it starts.
    settleNetwork();
    settleNetwork();
  }
  static void writeAvatar() {
    // Puts a 300 by 300 red avatar file in place, which a save then uploads as it is.
    ASSERT_TRUE(QVAvatarFile::saveImage(ui::Image::fromColor(ui::Color::red(), {300, 300}), QVAvatarFile::kFileName));
  }
  // The pop-up lives on the key window, and outlives the page's own reference.
  static bool popupShows() {
    ui::Window* key = ui::Application::shared().keyWindow();
    return key && viewNamed(*key, "perfectInfoPopup");
  }

  std::shared_ptr<QVPerfectInfoController> page;
  fnd::NotificationCenter::Token observer;
  std::vector<std::string> broadcasts;
  const void* broadcastObject = nullptr;
};

TEST_F(PerfectInfoTest, GateHoldsOnlyForASignedInAccountWithoutAnyNickname) {
  struct Case {
    bool signedIn;
    const char* accountName;
    const char* storedName;  // the "user_name" default; nullptr: none
    bool holds;
  };
  // The gate holds only in the first case: signed in, empty account name and no user_name default
  // at all. A stored empty string already counts as a name, and a signed-out user is never gated.
  const Case cases[] = {
      {true, "", nullptr, true},   {true, "", "", false},        {true, "", "小红", false},
      {true, "小明", nullptr, false}, {false, "", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.signedIn << " '" << c.accountName << "' "
                                    << (c.storedName ? c.storedName : "none"));
    if (c.signedIn)
      signIn(c.accountName);
    else
      QVAccount::Loginout();
    auto& defaults = fnd::UserDefaults::standard();
    if (c.storedName)
      defaults.setString("user_name", c.storedName);
    else
      defaults.removeObjectForKey("user_name");
    EXPECT_EQ(QVPerfectInfoController::needsProfile(), c.holds);
    const std::size_t before = nav->viewControllers().size();
    EXPECT_EQ(QVProfileGate(nav.get()), c.holds);
    headless->settle();
    // The stack grows by exactly one screen when the gate holds, and by none otherwise.
    EXPECT_EQ(nav->viewControllers().size(), before + (c.holds ? 1 : 0));
    if (c.holds) {
      auto pushed = std::dynamic_pointer_cast<QVPerfectInfoController>(nav->topViewController());
      ASSERT_TRUE(pushed);
      EXPECT_EQ(pushed->title(), "完善信息");
      nav->popViewController(false);
      headless->settle();
    }
  }
  // Without a navigation controller the gate still stops the caller.
  signIn("");
  fnd::UserDefaults::standard().removeObjectForKey("user_name");
  EXPECT_TRUE(QVProfileGate(nullptr));
}

TEST_F(PerfectInfoTest, PageHasTheHeaderTwoRowsAndASaveItem) {
  ASSERT_TRUE(open());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->title(), "完善信息");
  auto item = page->navigationItem().rightBarButtonItem();
  ASSERT_TRUE(item);
  EXPECT_EQ(item->title(), "保存");
  auto table = page->tableView();
  EXPECT_EQ(page->numberOfRowsInSection(table.get(), 0), 2);
  EXPECT_TRUE(std::dynamic_pointer_cast<QVPerfectInfoHeaderView>(page->viewForHeaderInSection(table.get(), 0)));
  // Header height 67 and nickname row height 48 are fixed values.
  EXPECT_EQ(page->heightForHeaderInSection(table.get(), 0), 67);
  EXPECT_EQ(page->heightForRowAtIndexPath(table.get(), ui::IndexPath::forRow(1, 0)), 48);
  EXPECT_TRUE(field()->text().empty());
  // The row's field cuts at 16 units while typing.
  typeName("abcdefghijklmnopqrs");
  // Of the 19 letters typed, only the first 16 are kept.
  EXPECT_EQ(field()->text(), "abcdefghijklmnop");
}

TEST_F(PerfectInfoTest, PhotoSheetButtonsByCamera) {
  using Source = svc::Photos::Source;
  struct Case {
    bool camera;
    const char* button;
    std::optional<Source> presented;
    bool popped;
  };
  // With a camera, the two buttons open the camera and the library. Without one, both open the
  // saved photos album. Cancel keeps the page when there is a camera, but pops it when there is
  // none.
  const Case cases[] = {
      {true, "拍照", Source::Camera, false},
      {true, "手机相册选择", Source::PhotoLibrary, false},
      {true, "取消", std::nullopt, false},
      {false, "拍照", Source::SavedPhotosAlbum, false},
      {false, "手机相册选择", Source::SavedPhotosAlbum, false},
      {false, "取消", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.button << " camera " << c.camera);
    svc::Photos::setCameraAvailable(c.camera);
    ASSERT_TRUE(open());
    page->didSelectRowAtIndexPath(page->tableView().get(), ui::IndexPath::forRow(0, 0));
    headless->settle();
    ASSERT_TRUE(page->photoSheetShows());
    ASSERT_TRUE(headless->tapText(c.button));
    settleScreens();
    auto shown = picker();
    EXPECT_EQ(shown != nullptr, c.presented.has_value());
    if (shown && c.presented) {
      EXPECT_EQ(shown->sourceType(), *c.presented);
      // Pickers open in editing mode.
      EXPECT_TRUE(shown->allowsEditing());
      shown->dismissViewController(false);
      headless->settle();
    }
    EXPECT_FALSE(page->photoSheetShows());
    EXPECT_EQ(nav->topViewController() != page, c.popped);
    // Popped cases have already left, so only the others are popped here to reset for the next
    // case.
    if (!c.popped) nav->popViewController(false);
    headless->settle();
  }
}

TEST_F(PerfectInfoTest, TheUnusedActionSheetFollowsItsButtons) {
  using Source = svc::Photos::Source;
  struct Case {
    int sheetTag;
    bool camera;
    int button;
    std::optional<Source> presented;
    bool popped;
  };
  // Tag 254 ignores its buttons. On tag 255, index 0 does nothing with a camera and pops the page
  // without one, index 1 opens the camera or the saved album, and index 2 opens the library.
  const Case cases[] = {
      {254, true, 1, std::nullopt, false},       {255, true, 0, std::nullopt, false},
      {255, true, 1, Source::Camera, false},     {255, true, 2, Source::PhotoLibrary, false},
      {255, false, 1, Source::SavedPhotosAlbum, false}, {255, false, 0, Source::PhotoLibrary, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sheetTag << " camera " << c.camera << " button " << c.button);
    svc::Photos::setCameraAvailable(c.camera);
    ASSERT_TRUE(open());
    page->actionSheetClickedButtonAtIndex(c.sheetTag, c.button);
    settleScreens();
    EXPECT_EQ(nav->topViewController() != page, c.popped);
    auto shown = std::dynamic_pointer_cast<svc::ImagePickerController>(page->presentedViewController());
    // The picker may be presented from the page or from the navigation controller, so both are
    // tried.
    if (!shown) shown = std::dynamic_pointer_cast<svc::ImagePickerController>(nav->presentedViewController());
    // A page already on its way out may not get its picker on screen.
    if (!c.popped) {
      EXPECT_EQ(shown != nullptr, c.presented.has_value());
      if (shown && c.presented) {
        EXPECT_EQ(shown->sourceType(), *c.presented);
      }
    }
    // Any picker is dismissed, even for a popped page, so none lingers into the next case.
    if (shown) {
      shown->dismissViewController(false);
      headless->settle();
    }
    if (!c.popped) nav->popViewController(false);
    headless->settle();
  }
}

TEST_F(PerfectInfoTest, APickedPhotoIsKeptAndShownButNotUploadedBeforeSaving) {
  offerPhoto();
  ASSERT_TRUE(open());
  page->didSelectRowAtIndexPath(page->tableView().get(), ui::IndexPath::forRow(0, 0));
  ASSERT_TRUE(headless->tapText("手机相册选择"));
  settleScreens();
  ASSERT_TRUE(headless->tapIdentifier("photoCell0"));
  settleScreens();
  // The 640 by 480 photo's centred square spans x 80 to 560 and leaves out the green band. Once
  // scaled to 300 by 300, the pixel at x 2 is therefore blue.
  auto file = avatarBitmap();
  ASSERT_TRUE(file);
  EXPECT_EQ(file->width(), 300);
  EXPECT_EQ(file->height(), 300);
  EXPECT_EQ(file->pixel(2, 150), (gfx::Pixel{0, 0, 255, 255}));
  // The row shows the same image object the page scaled.
  EXPECT_EQ(std::dynamic_pointer_cast<QVAvatarCell>(cell(0))->iconImageView.lock()->image(), page->scaledAvatar());
  settleNetwork();
  // No upload happens until the user saves.
  EXPECT_EQ(server.count("POST", kUpload), 0u);
}

TEST_F(PerfectInfoTest, SaveRefusesWhatItCannotSendBeforeAnyTraffic) {
  struct Case {
    const char* what;
    bool avatar;
    const char* name;
    const char* message;
  };
  // The nickname is checked first, so with neither filled in the message asks for the nickname.
  const Case cases[] = {
      {"no avatar ever chosen", false, "小明", "请添加头像"},
      {"empty nickname", true, "", "请填写昵称"},
      {"neither", false, "", "请填写昵称"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file is removed in each case, so only cases with avatar set have one.
    std::filesystem::remove(QVAvatarFile::avatarPath());
    if (c.avatar) writeAvatar();
    ASSERT_TRUE(open());
    if (*c.name) typeName(c.name);
    tapSave();
    EXPECT_EQ(hudText(), c.message);
    EXPECT_EQ(server.count("POST", kUpload), 0u);
    EXPECT_EQ(server.count("PUT", QVPerfectInfoController::kMessagePath), 0u);
    // Nothing reaches the user_name default when the save is refused.
    EXPECT_FALSE(fnd::UserDefaults::standard().objectForKey("user_name"));
    ui::ProgressHUD::dismiss();
    nav->popViewController(false);
    headless->settle();
  }
}

TEST_F(PerfectInfoTest, AFailedUploadAsksForAnAvatarAndSendsNoProfile) {
  // The upload fails with status 500 while the avatar file exists. The page then asks for an
  // avatar, as it does when none was chosen, and stays open.
  server.setFault("POST", kUpload, FixtureServer::Fault::Status500);
  writeAvatar();
  ASSERT_TRUE(open());
  typeName("小明");
  tapSave();
  EXPECT_EQ(server.count("POST", kUpload), 1u);
  EXPECT_EQ(hudText(), "请添加头像");
  EXPECT_EQ(server.count("PUT", QVPerfectInfoController::kMessagePath), 0u);
  EXPECT_EQ(nav->topViewController(), page);
}

TEST_F(PerfectInfoTest, TheNicknameFieldStopsAtItsLimitSaysSoAndSendsNoControlCharacters) {
  using namespace std::string_literals;
  writeAvatar();
  ASSERT_TRUE(open());
  // NUL and ESC are dropped with no message; the s suffix keeps the embedded NUL inside the typed
  // string.
  typeName("小\0明\x1b"s);
  EXPECT_EQ(field()->text(), "小明");
  EXPECT_EQ(hudText(), "");
  // Fourteen CJK characters bring the count to 16. The emoji with its skin modifier goes past the
  // limit, so it is dropped and the limit message shows.
  ASSERT_TRUE(headless->type("一二三四五六七八九十一二三四👍🏽"));
  EXPECT_EQ(field()->text(), "小明一二三四五六七八九十一二三四");
  EXPECT_EQ(hudText(), QVEditPersonalNickNameCell::kLimitMessage);
  ui::ProgressHUD::dismiss();
  tapSave();
  auto put = server.lastRequest("PUT", QVPerfectInfoController::kMessagePath);
  ASSERT_TRUE(put);
  // The server receives exactly the 16 kept characters.
  EXPECT_EQ(put->param("user_name"), "小明一二三四五六七八九十一二三四");
}

TEST_F(PerfectInfoTest, AnAcceptedSaveShowsThePopupForOneAndAHalfSecondsThenGoesBack) {
  // An avatar chosen earlier in the profile editor is uploaded as it is.
  writeAvatar();
  ASSERT_TRUE(open());
  typeName("小明");
  tapSave();
  auto upload = server.lastRequest("POST", kUpload);
  ASSERT_TRUE(upload);
  // The upload is multipart form data and carries the token as a form field.
  EXPECT_EQ(upload->header("content-type").rfind("multipart/form-data", 0), 0u);
  EXPECT_EQ(upload->formField("token"), "tokA") << "stored for the signed-in user";
  auto put = server.lastRequest("PUT", QVPerfectInfoController::kMessagePath);
  ASSERT_TRUE(put);
  EXPECT_EQ(put->param("token"), "tokA");
  EXPECT_EQ(put->param("user_name"), "小明");
  // The portrait sent is the url from the upload route's reply in ProfileTestHost.
  EXPECT_EQ(put->param("portrait"), "/u/a1/7/m/201606/p.png");

  EXPECT_EQ(fnd::UserDefaults::standard().stringForKey("user_name"), "小明");
  EXPECT_FALSE(QVPerfectInfoController::needsProfile());
  ASSERT_TRUE(popupShows());
  EXPECT_TRUE(headless->findText("完善信息 + 5金币"));
  EXPECT_EQ(broadcasts, std::vector<std::string>{"小明"});
  EXPECT_EQ(broadcastObject, static_cast<const void*>(page.get()));

  const std::weak_ptr<QVPerfectInfoController> weakPage = page;
  // Dropping the test's reference shows that neither the pop-up nor the pending pop depends on it;
  // weakPage stays alive through the navigation stack.
  page.reset();
  // Timeline from the save: the pop-up still shows at 1.49 s and is gone by 1.51 s. The page is
  // still on top at 1.71 s and popped by 1.81 s, which brackets a pop about 0.25 s after the
  // pop-up goes.
  runFor(1.49);
  EXPECT_TRUE(popupShows());
  runFor(0.02);
  EXPECT_FALSE(popupShows()) << "gone after 1.5 s";
  EXPECT_EQ(nav->topViewController(), weakPage.lock());
  runFor(0.2);
  EXPECT_EQ(nav->topViewController(), weakPage.lock()) << "still there 0.2 s later";
  runFor(0.1);
  EXPECT_NE(nav->topViewController(), weakPage.lock()) << "popped 0.25 s after the pop-up";
  settleScreens();
  EXPECT_EQ(nav->topViewController(), root);
}

// What the server took is kept on the phone, in the defaults and in the account every page reads
// (so the gate stays open after a restart); a home that cannot keep it (a full or read-only disk,
// the whole home or the account's folder) says so over the pop-up, which the server's answer
// still earns.
TEST_F(PerfectInfoTest, AnAcceptedSaveIsKeptInTheAccountOrSaidNotKept) {
  struct Case {
    const char* failing;  // the folder of the home whose writes fail; none when null
    const char* name;     // the account's on disk
    const char* portrait;
    const char* message;
  };
  const Case cases[] = {
      {nullptr, "小明", "/u/a1/7/m/201606/p.png", ""},
      {".", "", "", "昵称未能保存到手机，请检查存储空间"},
      {"Documents", "", "", "昵称未能保存到手机，请检查存储空间"},
  };
  writeAvatar();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing ? c.failing : "none");
    signIn("");
    fnd::UserDefaults::standard().removeObjectForKey("user_name");
    // Writes the cleared defaults to disk before writes start failing, so each case starts from a
    // stored state.
    ASSERT_TRUE(fnd::UserDefaults::standard().synchronize());
    broadcasts.clear();
    ASSERT_TRUE(open());
    typeName("小明");
    // "." fails every write in the home, and Documents fails only the account's folder; failing
    // writes are switched off right after the save.
    if (c.failing) fnd::failWritesUnder(home.path() / c.failing);
    tapSave();
    fnd::failWritesUnder({});
    EXPECT_TRUE(popupShows());
    EXPECT_EQ(broadcasts, std::vector<std::string>{"小明"});
    EXPECT_EQ(hudText(), c.message);
    auto account = QVAccount::accountFromSandBox();
    ASSERT_TRUE(account);
    // When writes fail, the account on disk keeps the empty name and portrait it had before the
    // save.
    EXPECT_EQ(account->user_name, c.name);
    EXPECT_EQ(account->portrait, c.portrait);
    ui::ProgressHUD::dismiss();
    // Lets the pop-up and the delayed pop run out before returning to root for the next case.
    runFor(2);
    settleScreens();
    nav->popToRootViewController(false);
    headless->settle();
  }
}

TEST_F(PerfectInfoTest, ARefusedOrLostProfileSaveLeavesTheUserOnThePage) {
  struct Case {
    const char* what;
    std::function<void(FixtureServer&)> answer;
    const char* message;
  };
  // A refusal shows the server's msg, while a dropped connection shows nothing.
  const Case cases[] = {
      {"refused",
       [](FixtureServer& s) { s.on("PUT", QVPerfectInfoController::kMessagePath, refusal("昵称已被使用")); },
       "昵称已被使用"},
      {"lost",
       [](FixtureServer& s) { s.setFault("PUT", QVPerfectInfoController::kMessagePath, FixtureServer::Fault::Drop); },
       ""},
  };
  writeAvatar();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.answer(server);
    ASSERT_TRUE(open());
    typeName("小明");
    tapSave();
    // Exactly one PUT is sent, so a lost save is not retried without the user.
    EXPECT_EQ(server.count("PUT", QVPerfectInfoController::kMessagePath), 1u);
    EXPECT_EQ(hudText(), c.message);
    EXPECT_FALSE(fnd::UserDefaults::standard().objectForKey("user_name"));
    EXPECT_FALSE(popupShows());
    EXPECT_TRUE(broadcasts.empty());
    // Three seconds covers a success's 1.5 s pop-up and delayed pop, so the page still on top
    // shows that neither was scheduled.
    runFor(3);
    headless->settle();
    EXPECT_EQ(nav->topViewController(), page);
    server.clearRequests();
    // Clears the fault and the request log so the next case starts from an answering server and no
    // recorded requests.
    server.setFault("PUT", QVPerfectInfoController::kMessagePath, FixtureServer::Fault::None);
    nav->popViewController(false);
    headless->settle();
  }
}

TEST_F(PerfectInfoTest, GoingBackDuringThePopupIsNotUndoneByTheDelayedPop) {
  writeAvatar();
  // An extra screen sits under the page, so a second, delayed pop would show up as that screen
  // leaving.
  auto below = std::make_shared<ui::ViewController>();
  nav->pushViewController(below, false);
  ASSERT_TRUE(open());
  typeName("小明");
  tapSave();
  ASSERT_TRUE(popupShows());
  nav->popViewController(false);
  headless->settle();
  runFor(2);
  headless->settle();
  // Once the user has gone back, the delayed pop removes nothing, so below stays on top.
  EXPECT_EQ(nav->topViewController(), below);
}

}  // namespace
