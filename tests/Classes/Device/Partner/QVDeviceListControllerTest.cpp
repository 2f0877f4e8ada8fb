/*
 * Tests the partner device list. The list is loaded once with the token and no task id. Groups
 * start shut, and their headers fold them open and shut while turning an arrow. Rows show the
 * partner, its bind state and its logo, and any part of a row opens its detail page. Other tests
 * cover the tip header's size, failed, refused and malformed replies, and entry from the Me tab.
 * The helpers read a header's arrow transform and label, falling back to identity and "no header"
 * when no header exists.
 */
#include "PartnerTestSupport.h"

#include "Core/QVPalette.h"
#include "Mine/QVMineController.h"
#include "ui/Application.h"
#include "widgets/GifIndicator.h"

#include <numbers>

namespace {

using Fault = FixtureServer::Fault;

class QVDeviceListControllerTest : public PartnerDeviceTest {
 protected:
  static ui::AffineTransform arrow(bool open) {
    // Open is a rotation of -π/2 and shut is -3π/2; they differ by π, so the arrow points opposite
    // ways.
    return ui::AffineTransform::rotation(open ? -std::numbers::pi / 2 : -3 * std::numbers::pi / 2);
  }
  ui::AffineTransform arrowOf(QVDeviceListController& list, int section) {
    auto header = headerOf(list, section);
    // Returning identity for a missing header makes the comparison fail instead of dereferencing
    // nothing.
    return header ? header->arrowImageView.lock()->transform() : ui::AffineTransform{};
  }
  std::string headerText(QVDeviceListController& list, int section) {
    auto header = headerOf(list, section);
    return header ? header->typeNameLabel.lock()->text() : "no header";
  }
};

TEST_F(QVDeviceListControllerTest, GroupsStartShutAndTheirHeadersFoldThemOpenAndShut) {
  auto list = openList();
  auto request = server.lastRequest("GET", kListPath);
  EXPECT_EQ(request->param("token"), "tokR");
  EXPECT_FALSE(request->hasParam("task_id"));
  EXPECT_EQ(list->title(), "设备&app管理");
  EXPECT_FALSE(ui::GifIndicator::isShowing());

  // The default list reply has three groups, all starting with no visible rows.
  ASSERT_EQ(table(*list).numberOfSections(), 3);
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(rows(*list, s), 0) << s;
    EXPECT_EQ(arrowOf(*list, s), arrow(false)) << s;
  }
  EXPECT_EQ(headerText(*list, 0), "步数");
  EXPECT_EQ(headerText(*list, 1), "睡眠");
  EXPECT_EQ(headerText(*list, 2), "血压");

  // Two taps on the same header open its one row, then shut it, without touching section 0.
  for (bool open : {true, false}) {
    tapHeader(*list, 1);
    EXPECT_EQ(rows(*list, 1), open ? 1 : 0);
    EXPECT_EQ(arrowOf(*list, 1), arrow(open));
    EXPECT_EQ(rows(*list, 0), 0);
  }
  // A group without partners opens to nothing.
  tapHeader(*list, 2);
  EXPECT_EQ(rows(*list, 2), 0);
  // An empty group still turns its arrow open, and folding never reloads the list.
  EXPECT_EQ(arrowOf(*list, 2), arrow(true));
  EXPECT_EQ(server.count("GET", kListPath), 1u);
}

TEST_F(QVDeviceListControllerTest, RowsShowTheirPartnerAndItsStateInItsColours) {
  auto list = openList(envelope(nlohmann::json::array(
      {group("步数", nlohmann::json::array({partner(1300001, "乐跑", 0), partner(1300002, "走呗", 1),
                                           partner(1300003, "睡眠带", 2)}),
             true)})));
  ASSERT_EQ(rows(*list, 0), 3);
  EXPECT_EQ(arrowOf(*list, 0), arrow(true));
  struct Row {
    std::string name, title, button;
    ui::Color colour;
  };
  // Status 0 shows the unbound title on gold; statuses 1 and 2 both show bound on the accent
  // colour. The title is white in every case.
  const Row expected[] = {{"乐跑", "乐跑的一句话", "去绑定", QVPalette::kGold},
                          {"走呗", "走呗的一句话", "已绑定", QVPalette::kAccent},
                          {"睡眠带", "睡眠带的一句话", "已绑定", QVPalette::kAccent}};
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    auto cell = cellOf(*list, 0, r);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->deviceName.lock()->text(), expected[r].name);
    EXPECT_EQ(cell->deviceDesc.lock()->text(), expected[r].title);
    auto button = cell->bindingBtn.lock();
    EXPECT_EQ(button->currentTitle(), expected[r].button);
    EXPECT_EQ(button->backgroundColor(), expected[r].colour);
    EXPECT_EQ(button->currentTitleColor(), ui::Color::white());
  }
  // Logos come from the image host followed by the path; a missing one leaves the placeholder.
  EXPECT_TRUE(server.waitForRequests("GET", "/logo/1300003.png", 1));
  settleNetwork();
  EXPECT_TRUE(cellOf(*list, 0, 0)->deviceIcon.lock()->image());
}

TEST_F(QVDeviceListControllerTest, EveryPartOfARowOpensItsDetailAndTheListKeepsItsFirstLoad) {
  auto list = openList();
  EXPECT_FALSE(nav->navigationBar()->isTranslucent());
  tapHeader(*list, 0);
  using Part = std::shared_ptr<ui::View> (*)(QVDeviceListCell&);
  const std::pair<const char*, Part> parts[] = {
      {"icon", [](QVDeviceListCell& c) -> std::shared_ptr<ui::View> { return c.deviceIcon.lock(); }},
      {"name", [](QVDeviceListCell& c) -> std::shared_ptr<ui::View> { return c.deviceName.lock(); }},
      {"title", [](QVDeviceListCell& c) -> std::shared_ptr<ui::View> { return c.deviceDesc.lock(); }},
      {"button", [](QVDeviceListCell& c) -> std::shared_ptr<ui::View> { return c.bindingBtn.lock(); }},
  };
  for (const auto& [part, viewOf] : parts) {
    SCOPED_TRACE(part);
    auto cell = cellOf(*list, 0, 1);
    ASSERT_TRUE(cell);
    auto view = viewOf(*cell);
    tapView(view);
    settleScreens();
    auto detail = std::dynamic_pointer_cast<QVDeviceInfoController>(stack().back());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->title(), "走呗");
    EXPECT_EQ(detail->device().device_id, 1300002);
    EXPECT_FALSE(nav->navigationBar()->isTranslucent());
    nav->popViewController(true);
    settleScreens();
    EXPECT_EQ(stack().back(), list);
  }
  EXPECT_EQ(server.count("GET", kListPath), 1u);
  // Section 0 holds two partners and is still open after going to the details and back, with no
  // reload.
  EXPECT_EQ(rows(*list, 0), 2);  // still open as the user left it
  nav->popViewController(true);
  settleScreens();
  // Leaving the list turns the navigation bar back to translucent.
  EXPECT_TRUE(nav->navigationBar()->isTranslucent());
}

TEST_F(QVDeviceListControllerTest, TheTipGrowsWithItsLinesAndTheTableLeavesItsRoom) {
  double heights[2] = {0, 0};
  const double widths[2] = {375, 260};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(widths[i]);
    ui::Application::setScreenSize({widths[i], 667});
    auto list = openList();
    const double W = widths[i];
    // h is the tip's height at 14 pt with 10 pt margins on each side. The header is h + 15 tall
    // and the table gets the rest: if h were 40, the header would be 55 and the table 612.
    const double h = ui::textSize(QVDeviceListController::kTip, ui::Font::system(14), {W - 20, 1e9}).height;
    heights[i] = h;
    EXPECT_EQ(table(*list).frame(), (ui::Rect{0, 0, W, 667 - h - 15}));
    auto tip = table(*list).tableHeaderView();
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->frame(), (ui::Rect{0, 0, W, h + 15}));
    EXPECT_EQ(tip->backgroundColor(), QVPalette::kTipBackground);
    auto label = std::dynamic_pointer_cast<ui::Label>(tip->subviews().at(0));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->frame(), (ui::Rect{10, 10, W - 20, h}));
    EXPECT_EQ(label->text(), QVDeviceListController::kTip);
    EXPECT_EQ(label->font().pointSize, 13);
    nav->popViewController(false);
    settleScreens();
  }
  EXPECT_GT(heights[1], heights[0]);  // a narrower screen wraps the tip onto more lines
  // Restoring the screen size keeps later tests at the default width.
  ui::Application::setScreenSize({375, 667});
}

TEST_F(QVDeviceListControllerTest, AFailedLoadSaysSoAndARefusalKeepsWhatTheTableShows) {
  // A dropped load shows the network error on a black mask and leaves the table with no sections.
  server.setFault("GET", kListPath, Fault::Drop);
  auto failed = openList();
  EXPECT_EQ(hudText(), "网络不给力");
  ASSERT_TRUE(ui::ProgressHUD::current());
  EXPECT_EQ(hudStyle(), ui::ProgressHUDStyle::Error);
  EXPECT_EQ(ui::ProgressHUD::current()->maskType(), ui::ProgressHUDMaskType::Black);
  EXPECT_FALSE(ui::GifIndicator::isShowing());
  EXPECT_EQ(table(*failed).numberOfSections(), 0);
  clearMessage();
  nav->popViewController(false);
  settleScreens();

  server.setFault("GET", kListPath, Fault::None);
  auto list = openList();
  ASSERT_EQ(table(*list).numberOfSections(), 3);
  // A non-zero status with a message counts as a refusal: the three shown groups stay and the
  // server's message is shown.
  server.on("GET", kListPath,
            envelope(nlohmann::json::array({group("步数", nlohmann::json::array(), true)}), 450000, "服务维护中"));
  // loadData reloads in place. The request counts waited on (2, 3, 4) add up over the whole test.
  list->loadData();
  ASSERT_TRUE(server.waitForRequests("GET", kListPath, 2));
  settleNetwork();
  EXPECT_EQ(table(*list).numberOfSections(), 3);
  EXPECT_EQ(headerText(*list, 1), "睡眠");
  EXPECT_EQ(hudText(), "服务维护中");
  EXPECT_EQ(hudStyle(), ui::ProgressHUDStyle::Error);
  EXPECT_FALSE(ui::GifIndicator::isShowing());
  clearMessage();

  // A reply without a list of groups failed: the table keeps them and says so.
  server.on("GET", kListPath, envelope(nlohmann::json::object()));
  list->loadData();
  ASSERT_TRUE(server.waitForRequests("GET", kListPath, 3));
  settleNetwork();
  EXPECT_EQ(table(*list).numberOfSections(), 3);
  EXPECT_EQ(hudText(), "网络不给力");
  clearMessage();

  // An empty list of groups empties the table.
  server.on("GET", kListPath, envelope(nlohmann::json::array()));
  list->loadData();
  ASSERT_TRUE(server.waitForRequests("GET", kListPath, 4));
  settleNetwork();
  EXPECT_EQ(table(*list).numberOfSections(), 0);
  // An empty group list empties the table without any message.
  EXPECT_EQ(hudText(), "");
}

TEST_F(QVDeviceListControllerTest, TheMeTabRowOpensTheList) {
  server.on("GET", kListPath, envelope(threeGroups()));
  auto mine = std::make_shared<QVMineController>();
  nav->setViewControllers({mine}, false);
  settleScreens();
  EXPECT_EQ(mine->title(), "我的");
  ASSERT_TRUE(headless->tapText("设备&app"));
  settleScreens();
  auto list = std::dynamic_pointer_cast<QVDeviceListController>(stack().back());
  ASSERT_TRUE(list);
  EXPECT_EQ(table(*list).numberOfSections(), 3);
}

}  // namespace
