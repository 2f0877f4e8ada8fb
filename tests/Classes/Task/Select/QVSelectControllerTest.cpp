/*
 * Drives the habit picker the way a user would. Chips are built from the label reply, and the
 * chosen chips are sent as "labels" to fetch suggestions. A cover sheet lists those suggestions
 * with tick images and allows at most six to be chosen. Get-task POSTs labels and target ids and
 * then hands the window to the tab frame. The fixture supplies a signed-in picker on a navigation
 * stack with three labels, plus helpers that open, swipe and read the cover. Refused and dropped
 * replies are checked for what they show and what they leave in place.
 */
#include "Task/Select/QVSelectColors.h"
#include "Task/Select/QVSelectController.h"

#include "App/QVTabBarController.h"
#include "Core/QVPalette.h"
#include "Core/UIColorExtension.h"
#include "SelectScreenTestSupport.h"
#include "Task/Select/QVSelecteCell.h"
#include "Task/Select/QVSuggestFooterView.h"
#include "Task/Select/QVSuggestHeaderView.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "widgets/DarkBlurView.h"
#include "widgets/GifIndicator.h"

namespace {

using fnd::Json;
using Fault = FixtureServer::Fault;
using UIColorExtension::getColor;

// Compared whole, the inner and trailing spaces included, so the shown text must match to the
// character.
const char* kLimitMessage =
    "亲，每个人的精力有限，为了达到最佳使用效果，专家建议在同一时间段内同时 进行的任务最好不要超过六个哦～ ";
// tickOf returns one of these image names for a listed row, and an empty string for a row the list
// lacks.
const char* kYellow = "ic_right_yellow52x52";
const char* kGrey = "ic_right_gray52x52";

class QVSelectControllerTest : public SelectScreenTest {
 protected:
  // The item of section 0 in the picker's "collectionView"; null when that item has no cell.
  std::shared_ptr<QVSelecteCell> chip(int item) {
    auto* chips = viewNamed<ui::CollectionView>(*picker, "collectionView");
    return std::dynamic_pointer_cast<QVSelecteCell>(chips->cellForItemAtIndexPath({0, item}));
  }
  ui::Button* suggestButton() { return viewNamed<ui::Button>(*picker, "checkSuggestbtn"); }
  // Searched on the window, not the picker, because the get-task button lives in the cover's
  // footer.
  ui::Button* getButton() const { return viewNamed<ui::Button>(*window, "suggestBtn"); }
  // The wizard's end shows as a tab bar controller taking the window's root.
  bool tabFrameIsRoot() const {
    return std::dynamic_pointer_cast<QVTabBarController>(window->rootViewController()) != nullptr;
  }

  void tapChips(std::initializer_list<const char*> names) {
    for (const char* name : names) ASSERT_TRUE(headless->tapText(name)) << name;
  }
  void tapRows(std::initializer_list<const char*> texts) {
    for (const char* text : texts) ASSERT_TRUE(headless->tapText(text)) << text;
  }
  // Six suggestions offered beyond the first three, so the limit can be reached.
  void offerNine() {
    suggest("1", rows({{11, "走路"}, {12, "跑步"}, {13, "骑行"}, {14, "喝水"}, {15, "吃早餐"}, {16, "吃水果"},
                       {17, "早睡"}, {18, "眼保健操"}, {19, "颈椎操"}}));
  }
};

TEST_F(QVSelectControllerTest, ChipsComeFromTheLabelReplyAndChoosingOneWakesTheSuggestionsButton) {
  EXPECT_EQ(picker->title(), "请选择");
  auto request = server.lastRequest("GET", kLabelPath);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->query, (std::map<std::string, std::string>{{"token", "tokS"}}));

  ASSERT_EQ(picker->habitArray().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    auto cell = chip(i);
    ASSERT_TRUE(cell);
    const auto& label = picker->habitArray()[std::size_t(i)];
    EXPECT_EQ(cell->contentLabel.lock()->text(), label.lname);
    // The width follows the name's own layout, so longer names make wider chips.
    EXPECT_EQ(cell->frame().size, (ui::Size{label.itemWidth(), 30}));
    EXPECT_EQ(cell->borderColor(), QVSelectColors::kChipOutline);
    EXPECT_EQ(cell->cornerRadius(), 15);
  }
  // The three labels get longer in order, so each chip is wider than the one before.
  EXPECT_LT(chip(0)->frame().width(), chip(1)->frame().width());
  EXPECT_LT(chip(1)->frame().width(), chip(2)->frame().width());
  EXPECT_EQ(chip(0)->frame().x(), 15) << "section inset";

  // Nothing chosen: grey, and a tap asks for nothing.
  EXPECT_EQ(suggestButton()->backgroundColor(), QVPalette::kInactive);
  headless->tapIdentifier("checkSuggestbtn");
  EXPECT_FALSE(coverShown());

  tapChips({"运动"});
  EXPECT_EQ(chip(0)->backgroundColor(), getColor("ff7f50"));
  EXPECT_EQ(chip(0)->contentLabel.lock()->textColor(), ui::Color::white());
  EXPECT_EQ(chip(0)->borderColor(), ui::Color::clear());
  EXPECT_EQ(suggestButton()->backgroundColor(), QVPalette::kAccent);

  tapChips({"运动"});
  EXPECT_EQ(chip(0)->backgroundColor(), ui::Color::white());
  EXPECT_EQ(chip(0)->contentLabel.lock()->textColor(), QVPalette::kTextSecondary);
  EXPECT_EQ(chip(0)->borderColor(), QVSelectColors::kChipOutline);
  EXPECT_EQ(suggestButton()->backgroundColor(), QVPalette::kInactive);
  headless->tapIdentifier("checkSuggestbtn");
  EXPECT_FALSE(coverShown());
  settleNetwork();
  EXPECT_EQ(server.count("GET", kSuggestionPath), 0u);
}

TEST_F(QVSelectControllerTest, EveryRowOfChipsIsPackedFromTheLeft) {
  Json list = Json::array();
  const char* names[] = {"运动", "饮食健康", "早睡早起不熬夜", "护眼", "控制零食", "多吃水果蔬菜", "颈椎保健", "减肥", "戒烟限酒"};
  // Nine labels, lids 1 to 9, long enough together to need more than one row.
  for (int i = 0; i < 9; ++i) list.push_back({{"lid", i + 1}, {"lname", names[i]}});
  server.on("GET", kLabelPath, envelope(list));
  picker = std::make_shared<QVSelectController>();
  nav->pushViewController(picker, false);
  // The fixture's picker already asked once, so this new picker's load is the second request.
  awaitReply("GET", kLabelPath, 2);
  ASSERT_EQ(picker->habitArray().size(), 9u);
  auto* chips = viewNamed<ui::CollectionView>(*picker, "collectionView");
  chips->layoutIfNeeded();
  // Keyed by top edge so rows come out top to bottom; within a row the first chip sits at the
  // inset 15 and each next one exactly 10 past the previous right edge.
  std::map<double, std::vector<ui::Rect>> rowsByTop;
  for (int i = 0; i < 9; ++i) {
    auto cell = chip(i);
    ASSERT_TRUE(cell) << i;
    rowsByTop[cell->frame().y()].push_back(cell->frame());
  }
  ASSERT_GE(rowsByTop.size(), 2u) << "the chips need more than one row";
  for (const auto& [top, row] : rowsByTop) {
    SCOPED_TRACE(top);
    EXPECT_EQ(row.front().x(), 15);
    for (std::size_t k = 1; k < row.size(); ++k) EXPECT_DOUBLE_EQ(row[k].x() - row[k - 1].maxX(), 10) << k;
  }
}

TEST_F(QVSelectControllerTest, ChosenChipsAreSentInTheOrderChosen) {
  // Taking 饮食健康 back leaves 运动 then 早睡早起不熬夜 in tap order, which the labels list sends as "1,3".
  tapChips({"饮食健康", "运动", "早睡早起不熬夜", "饮食健康"});
  openCover();
  EXPECT_EQ(server.lastRequest("GET", kSuggestionPath)->query,
            (std::map<std::string, std::string>{{"labels", "1,3"}, {"token", "tokS"}}));
}

// The status rule: a refusal stores nothing and shows its "msg"; after a forced logout the API
// client has spoken and nothing more shows.
TEST_F(QVSelectControllerTest, RefusedLabelReplyStoresNothing) {
  struct Case {
    int status;
    std::string msg;
    std::string shown;
  };
  // 450401 shows its own msg; 7 with an empty msg shows the network message; 440101 shows the
  // login message whatever its msg says.
  const std::vector<Case> cases = {
      {450401, "标签不存在", "标签不存在"},
      {7, "", "网络不给力"},
      {440101, "别的话", "登录异常，请重新登录"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // Saved again each round because the login case signs the account out.
    QVAccount::accountWithDict({{"token", "tokS"}, {"user_id", 7}})->save();
    server.on("GET", kLabelPath, envelope(labelList(), c.status, c.msg));
    const size_t asked = server.count("GET", kLabelPath);
    auto fresh = std::make_shared<QVSelectController>();
    // Loading the view alone starts the label request; the picker is never pushed.
    fresh->view();
    awaitReply("GET", kLabelPath, asked + 1);
    EXPECT_TRUE(fresh->habitArray().empty());
    EXPECT_EQ(hudText(), c.shown);
    runFor(6);
  }
}

TEST_F(QVSelectControllerTest, CoverSlidesInOverADarkBlurAndOnlyARightSwipeClosesIt) {
  tapChips({"运动"});
  openCover();
  ASSERT_TRUE(coverShown());
  ASSERT_TRUE(cover());
  auto sheet = cover()->sharedAs<ui::View>();
  // The sheet covers the whole 375 by 667 window, with the blur under it and the list in the right
  // 285 points.
  EXPECT_EQ(sheet->frame(), (ui::Rect{0, 0, 375, 667}));
  EXPECT_TRUE(sheet->isUserInteractionEnabled());
  auto blur = std::dynamic_pointer_cast<ui::DarkBlurView>(sheet->subviews().at(0));
  ASSERT_TRUE(blur);
  EXPECT_EQ(blur->frame(), sheet->bounds());
  auto* list = suggestionList();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->frame(), (ui::Rect{90, 0, 285, 667}));
  EXPECT_EQ(list->separatorStyle(), ui::TableViewCellSeparatorStyle::None);
  EXPECT_TRUE(std::dynamic_pointer_cast<QVSuggestHeaderView>(list->tableHeaderView()));
  auto footer = std::dynamic_pointer_cast<QVSuggestFooterView>(list->tableFooterView());
  ASSERT_TRUE(footer);
  EXPECT_EQ(footer->suggestBtn.lock().get(), getButton());
  EXPECT_EQ(tickOf("每天走8000步"), kGrey);
  EXPECT_EQ(tickOf("每天喝8杯水"), kGrey);
  EXPECT_FALSE(getButton()->isEnabled());
  EXPECT_EQ(getButton()->backgroundColor(), QVPalette::kInactive);

  // A left swipe leaves the cover in place.
  swipeCover(300, 100);
  EXPECT_TRUE(coverShown());
  EXPECT_EQ(sheet->frame().x(), 0);

  // A fast right swipe slides the sheet off to x 375 and removes it within 0.2 seconds.
  ASSERT_TRUE(headless->swipe({100, 300}, {300, 300}, 0.04));
  EXPECT_EQ(sheet->frame().x(), 375);
  EXPECT_TRUE(sheet->superview()) << "it slides out first";
  runFor(0.2);
  EXPECT_FALSE(sheet->superview());
}

TEST_F(QVSelectControllerTest, SixSuggestionsAtMostAndTheLimitMessageStaysFiveSeconds) {
  offerNine();
  tapChips({"运动"});
  openCover();
  tapRows({"走路", "跑步", "骑行", "喝水", "吃早餐"});
  EXPECT_EQ(tickOf("走路"), kYellow);
  EXPECT_TRUE(getButton()->isEnabled());
  EXPECT_EQ(getButton()->backgroundColor(), QVPalette::kAccent);
  tapRows({"吃水果"});
  EXPECT_EQ(picker->chosenTargets().size(), 6u);

  // The seventh choice is refused with a Busy message over a dark mask, and its row stays grey.
  tapRows({"早睡"});
  EXPECT_EQ(hudText(), kLimitMessage);
  EXPECT_EQ(ui::ProgressHUD::current()->style(), ui::ProgressHUDStyle::Busy);
  EXPECT_EQ(ui::ProgressHUD::current()->maskType(), ui::ProgressHUDMaskType::Dark);
  EXPECT_EQ(tickOf("早睡"), kGrey);
  EXPECT_EQ(picker->chosenTargets().size(), 6u);
  EXPECT_EQ(picker->chosenTargets(), (std::vector<int>{11, 12, 13, 14, 15, 16}));
  // At 4.9 seconds the message is still up and by 5.3 it has gone, so it stays about five seconds.
  runFor(4.9);
  EXPECT_TRUE(ui::ProgressHUD::isVisible());
  runFor(0.4);
  EXPECT_FALSE(ui::ProgressHUD::isVisible());

  // The refused row was left unchosen: taking one back lets it in.
  tapRows({"跑步", "早睡"});
  EXPECT_EQ(tickOf("跑步"), kGrey);
  EXPECT_EQ(tickOf("早睡"), kYellow);
  EXPECT_EQ(picker->chosenTargets(), (std::vector<int>{11, 13, 14, 15, 16, 17}));

  // Taking back the rest one by one keeps the button on until the last one, 早睡, leaves nothing
  // chosen.
  tapRows({"走路", "骑行", "喝水", "吃早餐", "吃水果"});
  EXPECT_TRUE(getButton()->isEnabled());
  tapRows({"早睡"});
  EXPECT_EQ(picker->chosenTargets().size(), 0u);
  EXPECT_FALSE(getButton()->isEnabled());
  EXPECT_EQ(getButton()->backgroundColor(), QVPalette::kInactive);
}

// Nothing the delayed dismissal holds may keep the screen; the message and its mask still go.
TEST_F(QVSelectControllerTest, LimitMessageGoesAwayWhenThePickerIsGone) {
  offerNine();
  tapChips({"运动"});
  openCover();
  tapRows({"走路", "跑步", "骑行", "喝水", "吃早餐", "吃水果", "早睡"});
  ASSERT_EQ(hudText(), kLimitMessage);

  // Once the window root, nav and the test's own reference are dropped, an expired weak pointer
  // shows nothing else holds the picker.
  std::weak_ptr<QVSelectController> weak = picker;
  window->setRootViewController(std::make_shared<ui::ViewController>());
  nav.reset();
  picker.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(headless->findIdentifier("coverView")) << "the cover goes with the picker";
  // Past the five seconds the message is gone even though its screen is.
  runFor(5.1);
  EXPECT_FALSE(ui::ProgressHUD::isVisible());
}

TEST_F(QVSelectControllerTest, GetTaskPostsTheChoicesInOrderThenTheTabFrameTakesOver) {
  // Rows come back in the order 15, 12, 21; the POST is delayed 0.3 seconds so a second tap lands
  // while it is in flight.
  suggest("1,2", rows({{15, "每天喝8杯水"}, {12, "每天跑步30分钟"}, {21, "吃早餐"}}));
  server.on("POST", kLabelPath, envelope(Json::object(), 0, "领取成功"));
  server.setDelay("POST", kLabelPath, 0.3);
  tapChips({"运动", "饮食健康"});
  openCover();
  tapRows({"每天喝8杯水", "每天跑步30分钟"});

  ASSERT_TRUE(headless->tapIdentifier("suggestBtn"));
  EXPECT_TRUE(ui::GifIndicator::isShowing());
  auto footer = std::dynamic_pointer_cast<QVSuggestFooterView>(suggestionList()->tableFooterView());
  ASSERT_TRUE(footer);
  // Called directly so that the in-flight guard, not the button's state, is what stops a second
  // POST.
  footer->getTaskClick(getButton());  // in flight: sends nothing
  awaitReply("POST", kLabelPath, 1);
  EXPECT_EQ(server.count("POST", kLabelPath), 1u);
  EXPECT_EQ(server.lastRequest("POST", kLabelPath)->query,
            (std::map<std::string, std::string>{{"labels", "1,2"}, {"target_ids", "15,12"}, {"token", "tokS"}}));
  EXPECT_FALSE(ui::GifIndicator::isShowing());
  EXPECT_TRUE(tabFrameIsRoot());
  EXPECT_FALSE(headless->findIdentifier("coverView"));
}

// Only status 0 ends the wizard: a refusal shows its "msg", a lost request "网络不给力"; the cover
// stays for another try and skip stays under it.
TEST_F(QVSelectControllerTest, RefusedOrFailedGetTaskKeepsTheCover) {
  struct Case {
    std::string name;
    Json reply;
    Fault fault;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"refused", envelope(Json::object(), 450202, "目标不存在"), Fault::None, "目标不存在"},
      {"refused without msg", envelope(Json::object(), 9), Fault::None, ""},
      {"dropped", envelope(Json::object()), Fault::Drop, "网络不给力"},
  };
  tapChips({"运动"});
  openCover();
  tapRows({"每天喝8杯水"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t sent = server.count("POST", kLabelPath);
    server.on("POST", kLabelPath, c.reply);
    server.setFault("POST", kLabelPath, c.fault);
    ASSERT_TRUE(headless->tapIdentifier("suggestBtn"));
    awaitReply("POST", kLabelPath, sent + 1);
    EXPECT_FALSE(ui::GifIndicator::isShowing());
    EXPECT_EQ(hudText(), c.shown);
    EXPECT_TRUE(coverShown());
    EXPECT_EQ(window->rootViewController(), nav);
    runFor(6);
  }

  // After three failed tries the cover still works: the fourth POST succeeds and the tab frame
  // takes over.
  server.setFault("POST", kLabelPath, Fault::None);
  server.on("POST", kLabelPath, envelope(Json::object()));
  ASSERT_TRUE(headless->tapIdentifier("suggestBtn"));
  awaitReply("POST", kLabelPath, 4);
  EXPECT_TRUE(tabFrameIsRoot());
}

TEST_F(QVSelectControllerTest, SkipEndsTheWizardWithoutARequest) {
  std::weak_ptr<QVSelectController> weak = picker;
  // Dropping the test's reference first lets the expired check show the tap left nothing holding
  // the picker.
  picker.reset();
  ASSERT_TRUE(headless->tapIdentifier("skipBtnClick"));
  EXPECT_TRUE(tabFrameIsRoot());
  nav.reset();
  EXPECT_TRUE(weak.expired());
  settleNetwork();
  EXPECT_EQ(server.count("POST", kLabelPath), 0u);
}

// A later opening asks for the chips chosen then; a choice still listed shows ticked and can be
// taken back, one the new list lacks is neither counted nor sent.
TEST_F(QVSelectControllerTest, ReopenedCoverKeepsOnlyChoicesStillListed) {
  // Labels "1,2" answer with 11, 12 and 21; the first opening's list held 每天走8000步, 每天喝8杯水 and
  // 每天跑步30分钟.
  suggest("1,2", rows({{11, "每天走8000步"}, {12, "每天跑步30分钟"}, {21, "吃早餐"}}));
  server.on("POST", kLabelPath, envelope(Json::object()));
  tapChips({"运动"});
  openCover();
  tapRows({"每天走8000步", "每天喝8杯水", "每天跑步30分钟"});
  swipeCover(100, 300);
  ASSERT_FALSE(coverShown());

  tapChips({"饮食健康"});
  openCover();
  EXPECT_EQ(tickOf("每天走8000步"), kYellow);
  EXPECT_EQ(tickOf("每天跑步30分钟"), kYellow);
  EXPECT_EQ(tickOf("吃早餐"), kGrey);
  EXPECT_EQ(tickOf("每天喝8杯水"), "");
  // 每天喝8杯水 is not in the new list, so only 11 and 12 count.
  EXPECT_EQ(picker->chosenTargets().size(), 2u);
  EXPECT_TRUE(getButton()->isEnabled());

  tapRows({"每天跑步30分钟"});
  EXPECT_EQ(tickOf("每天跑步30分钟"), kGrey) << "a restored tick is taken back by one tap";
  EXPECT_EQ(picker->chosenTargets().size(), 1u);
  ASSERT_TRUE(headless->tapIdentifier("suggestBtn"));
  awaitReply("POST", kLabelPath, 1);
  // With 12 taken back only 11 is sent; the unlisted choice is left out.
  EXPECT_EQ(server.lastRequest("POST", kLabelPath)->param("target_ids"), "11");
}

// The status rule for the suggestions: a refusal keeps the list the cover had.
TEST_F(QVSelectControllerTest, RefusedSuggestionReplyKeepsThePreviousList) {
  struct Case {
    int status;
    std::string msg;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {450401, "标签不存在", "标签不存在"},
      {440101, "别的话", "登录异常，请重新登录"},
  };
  tapChips({"运动"});
  openCover();
  tapRows({"每天喝8杯水"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    QVAccount::accountWithDict({{"token", "tokS"}, {"user_id", 7}})->save();
    swipeCover(100, 300);
    // The refused reply offers a different single row, which must not replace the list.
    server.on("GET", kSuggestionPath, envelope(rows({{99, "别的任务"}}), c.status, c.msg));
    openCover();
    EXPECT_EQ(hudText(), c.shown);
    EXPECT_EQ(suggestionList()->numberOfRowsInSection(0), 3);
    EXPECT_EQ(tickOf("每天喝8杯水"), kYellow);
    EXPECT_EQ(tickOf("别的任务"), "");
    // 每天喝8杯水 keeps its id 13 and its tick from the list shown before.
    EXPECT_EQ(picker->chosenTargets(), (std::vector<int>{13}));
    // Puts nav back as the root so each round starts from the picker's stack.
    window->setRootViewController(nav);
    runFor(6);
    headless->settle();
  }
}

}  // namespace
