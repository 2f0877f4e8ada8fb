// The me tab's writes under each way a reply goes wrong: the nickname and the avatar saved from the
// profile page and a friend's invitation code. Each ends with the write stored once, the failure said, and the
// screen showing what the server holds; a retry the user makes is the same submission. (Feedback and
// the shop's exchange run against the real server in tests/e2e/WriteFaultsE2ETest.)
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Mine/Invite/QVCompleteWriteInvitationController.h"
#include "Mine/Invite/QVWriteInvitationController.h"
#include "Mine/Profile/QVAvatarCell.h"
#include "Mine/Profile/QVEditPersonalOthersCell.h"
#include "Mine/Profile/QVPersonalInfoController.h"
#include "Profile/ProfileTestHost.h"
#include "WriteFaults.h"
#include "foundation/FileUtil.h"
#include "ui/ImageView.h"
#include "ui/TableView.h"
#include "ui/TextField.h"
#include "ViewLookup.h"

namespace {

using nlohmann::json;

class MineWriteFaultsTest : public ProfileTestHost, public ::testing::WithParamInterface<WriteSpoilCase> {
 protected:
  void prepare() override {
    ProfileTestHost::prepare();
    net::setServerAddress(faults.proxy.baseUrl());
  }
  void TearDown() override {
    page.reset();
    ProfileTestHost::TearDown();
  }
  void push(std::shared_ptr<ui::ViewController> screen) {
    nav->pushViewController(std::move(screen), false);
    headless->settle();
    settleNetwork();
  }
  void settleAll() {
    headless->settle();
    settleNetwork();
    settleNetwork();
    headless->settle();
  }
  std::string nicknameRow() {
    auto cell = std::dynamic_pointer_cast<QVEditPersonalOthersCell>(
        page->cellForRowAtIndexPath(page->tableView().get(), ui::IndexPath::forRow(1, 0)));
    return cell ? cell->infoLabel.lock()->text() : "no row";
  }
  void saveNickname(const std::string& name) {
    page->didSelectRowAtIndexPath(page->tableView().get(), ui::IndexPath::forRow(1, 0));
    headless->settle();
    ASSERT_TRUE(headless->type(name));
    ASSERT_TRUE(headless->tapIdentifier("nickNameSaveBtn"));
    settleAll();
  }

  std::shared_ptr<ui::ImageView> avatarIcon() {
    auto cell = std::dynamic_pointer_cast<QVAvatarCell>(
        page->cellForRowAtIndexPath(page->tableView().get(), ui::IndexPath::forRow(0, 0)));
    return cell ? cell->iconImageView.lock() : nullptr;
  }
  // A lost portrait save reads the profile after it.
  void pickAvatar() {
    pickAvatarPhoto(*page);
    settleAll();
  }

  WriteFaultProxy faults{server};
  WriteLedger ledger;
  std::shared_ptr<QVPersonalInfoController> page;
};

// A lost reply reads the profile again and shows the name the server holds; where it holds the old
// one, the user saves again.
TEST_P(MineWriteFaultsTest, Nickname) {
  const WriteSpoil spoil = GetParam().spoil;
  const std::string path = QVPersonalInfoController::kInfoPath;
  ledger.serve(server, "PUT", path, [](const FixtureServer::Request& r, std::size_t) {
    return json{{"status", 0}, {"msg", "修改成功"}, {"result", {{"user_name", r.param("user_name")}}}};
  });
  const WriteLedger* held = &ledger;
  server.on("GET", path, [held](const FixtureServer::Request&) {
    const json profile = {{"status", 0},
                          {"msg", ""},
                          {"result", {{"user_name", held->rows() > 0 ? "新名字" : "小明"}, {"portrait", ""}}}};
    return FixtureServer::Reply{200, "application/json", profile.dump()};
  });
  page = std::make_shared<QVPersonalInfoController>(ui::TableViewStyle::Grouped);
  push(page);
  faults.spoilFirst(spoil, "PUT", path);
  saveNickname("新名字");
  EXPECT_EQ(hudText(), "网络不给力");
  EXPECT_EQ(ledger.rows(), reachesServer(spoil) ? 1u : 0u);
  EXPECT_EQ(nicknameRow(), reachesServer(spoil) ? "新名字" : "小明") << "the name the server holds";

  ui::ProgressHUD::dismiss();
  faults.heal();
  if (nicknameRow() != "新名字") saveNickname("新名字");
  EXPECT_EQ(ledger.rows(), 1u);
  EXPECT_EQ(nicknameRow(), "新名字");
  const auto ids = faults.idsSent("PUT", path);
  for (const auto& id : ids) EXPECT_EQ(id, ids.front());
}

// A lost portrait save reads the profile again: where the server took the picture, the row and the
// avatar file keep it; where it did not, they go back and the user picks the photo again.
TEST_P(MineWriteFaultsTest, Avatar) {
  const WriteSpoil spoil = GetParam().spoil;
  const std::string path = QVPersonalInfoController::kInfoPath;
  const std::string uploaded = "/u/a1/7/m/201606/p.png";
  ledger.serve(server, "PUT", path, [](const FixtureServer::Request&, std::size_t) {
    return json{{"status", 0}, {"msg", ""}, {"result", json::object()}};
  });
  const WriteLedger* held = &ledger;
  server.on("GET", path, [held, uploaded](const FixtureServer::Request&) {
    const json profile = {
        {"status", 0},
        {"msg", ""},
        {"result", {{"user_name", "小明"}, {"portrait", held->rows() > 0 ? uploaded : std::string("/u/old.png")}}}};
    return FixtureServer::Reply{200, "application/json", profile.dump()};
  });
  // The account names the older picture the file holds.
  signIn("小明", {{"portrait", "/u/old.png"}});
  const auto older = TempBundle::png(10, 10, {255, 0, 0, 255});
  ASSERT_TRUE(fnd::writeFileAtomically(QVAvatarFile::avatarPath(), std::string(older.begin(), older.end())));
  page = std::make_shared<QVPersonalInfoController>(ui::TableViewStyle::Grouped);
  push(page);
  const auto shownBefore = avatarIcon()->image();
  faults.spoilFirst(spoil, "PUT", path);
  pickAvatar();
  EXPECT_EQ(hudText(), "头像上传失败") << "never silent";
  EXPECT_EQ(ledger.rows(), reachesServer(spoil) ? 1u : 0u);
  auto file = avatarBitmap();
  ASSERT_TRUE(file);
  EXPECT_EQ(file->width(), reachesServer(spoil) ? 300 : 10) << "the file holds what the server holds";
  ASSERT_TRUE(avatarIcon()->image());
  if (reachesServer(spoil))
    EXPECT_EQ(avatarIcon()->image()->pixelWidth(), 300) << "the row shows what the server holds";
  else
    EXPECT_EQ(avatarIcon()->image(), shownBefore) << "the row shows what the server holds";

  ui::ProgressHUD::dismiss();
  faults.heal();
  if (!reachesServer(spoil)) pickAvatar();
  EXPECT_EQ(ledger.rows(), 1u);
  EXPECT_EQ(hudText(), "");
  file = avatarBitmap();
  ASSERT_TRUE(file);
  EXPECT_EQ(file->width(), 300);
  EXPECT_EQ(avatarIcon()->image()->pixelWidth(), 300);
  const auto ids = faults.idsSent("PUT", path);
  for (const auto& id : ids) EXPECT_EQ(id, ids.front());
}

TEST_P(MineWriteFaultsTest, InvitationCode) {
  const WriteSpoil spoil = GetParam().spoil;
  const std::string path = "/rest/3.0/invite/code/";
  ledger.serve(server, "POST", path, [](const FixtureServer::Request&, std::size_t) {
    return json{{"status", 0}, {"msg", "填写成功"}, {"result", {{"type", 1}, {"coin", 10}}}};
  });
  auto entry = std::make_shared<QVWriteInvitationController>();
  push(entry);
  viewNamed<ui::TextField>(*entry, "writeInvitationTextField")->setText("FRIEND1");
  faults.spoilFirst(spoil, "POST", path);
  ASSERT_TRUE(headless->tapIdentifier("writeInvitationBtn"));
  settleAll();
  EXPECT_EQ(hudText(), "网络不给力") << "never silent";
  EXPECT_EQ(nav->topViewController(), entry) << "still offered";
  EXPECT_EQ(ledger.rows(), reachesServer(spoil) ? 1u : 0u);

  ui::ProgressHUD::dismiss();
  faults.heal();
  ASSERT_TRUE(headless->tapIdentifier("writeInvitationBtn"));
  settleAll();
  runFor(0.5);
  expectStoredOnceWithOneId(faults, ledger, "POST", path);
  EXPECT_EQ(hudText(), "填写成功");
  EXPECT_TRUE(std::dynamic_pointer_cast<QVCompleteWriteInvitationController>(nav->topViewController()));
}

INSTANTIATE_TEST_SUITE_P(Spoils, MineWriteFaultsTest, ::testing::ValuesIn(writeSpoils()),
                         [](const auto& info) { return writeSpoilName(info.param); });

}  // namespace
