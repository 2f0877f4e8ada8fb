/*
 * Tests the feed's post cell. They cover counter titles, tag wrapping and row height, filling from
 * a post, and praise and withdrawal with their rollback. They also cover deletion behind a confirm
 * alert, the share overlay and the shares it makes, and the photo grid with its image browser.
 * Most tests use PostCellTest on FeedPageTest: cellOf(mid) gives a cell for a feed post, and tap,
 * settle and runFor drive the run loop against a FixtureServer. The server can hold, refuse or
 * drop each reply, so a test can look at the cell before a reply lands and after it.
 * PostCellTagsTest builds a bare cell with healthCircleCell and lays it out by frame.
 */
#include "Circle/Feed/QVCircleCollectionView.h"
#include "Circle/Feed/QVHealthBasicController.h"
#include "Circle/Feed/QVHealthCircleCell.h"
#include "Circle/Model/QVCircleMessage.h"
#include "Circle/Views/RBAttributeLabel.h"
#include "FeedTestSupport.h"
#include "Mine/QVPerfectInfoController.h"
#include "foundation/NotificationCenter.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LayoutConstraint.h"
#include "ui/TableView.h"
#include "ui/Window.h"
#include "widgets/ImageBrowser.h"

namespace {

// counterTitle returns the caller's word for counts of 0 or less and the count in brackets up to
// 10000. Above that it shows tens of thousands to one decimal: 123456 gives 12.3万 and 10001 gives
// 1.0万.
TEST(CircleCounterTitle, CountsShowInBracketsThenInTenThousands) {
  struct Case {
    int64_t count;
    std::string title;
  };
  // A negative count is in the table so that it shows the word, not "(-1)".
  for (const Case& c : std::vector<Case>{{-1, "赞"},
                                         {0, "赞"},
                                         {1, "(1)"},
                                         {10000, "(10000)"},
                                         {10001, "1.0万"},
                                         {123456, "12.3万"}})
    EXPECT_EQ(QVHealthCircleCell::counterTitle(c.count, "赞"), c.title) << c.count;
  // The fallback is whatever word the caller passes, so the comment button gets its own.
  EXPECT_EQ(QVHealthCircleCell::counterTitle(0, "评论"), "评论");
}

// However many tasks a post carries, its tag lines show whole: they wrap and the row grows by
// the extra lines.
using PostCellTagsTest = UiTest;

TEST_F(PostCellTagsTest, ManyTaskTagsWrapAndTheRowGrowsWithThem) {
  struct Case {
    const char* name;
    int tasks;
    bool wraps;
  };
  const Case cases[] = {{"OneTask", 1, false}, {"SixTasks", 6, true}};
  const double W = ui::Application::screenSize().width;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json ti = nlohmann::json::array();
    // Each task record carries an id, a name, a goal id and a goal text; six of them are too long
    // for one line at screen width.
    for (int i = 0; i < c.tasks; ++i) ti.push_back({{"tid", 3000 + i}, {"tn", "走路"}, {"tgid", i}, {"tgd", "每天8000步"}});
    // Empty text and image fields leave the tags as the only part of the row whose height varies.
    auto post = QVCircleMessage::fromJson({{"m", ""}, {"i", ""}, {"ti", ti}});
    const double tags = post->tagsHeight();
    // One line of tags measures at most 20 points, so anything taller means the tags wrapped.
    EXPECT_EQ(tags > 20, c.wraps);
    // The row is 53 above the tags, 5 on each side of them and 45 for the bar, so each wrapped
    // line grows the row by exactly its own height.
    EXPECT_DOUBLE_EQ(post->cellHeight(), 53 + 5 + tags + 5 + 45) << "one line adds 25, as before";

    auto cell = QVHealthCircleCell::healthCircleCell();
    ASSERT_TRUE(cell);
    // The frame is set before the message so that layout runs at the height the model computed.
    cell->setFrame({0, 0, W, post->cellHeight()});
    cell->setCircleMessage(post);
    cell->layoutIfNeeded();
    auto label = cell->taskTipsLabel.lock();
    ASSERT_TRUE(label);
    const ui::Rect frame = label->frame();
    ASSERT_TRUE(label->attributedText());
    // The label must be at least as tall as its text measured at the label's width with unbounded
    // height; the 0.5 allows for rounding.
    EXPECT_GE(frame.height() + 0.5, ui::textSize(*label->attributedText(), {frame.width(), 1e9}, label->font()).height);
    EXPECT_EQ(label->numberOfLines(), 0) << "no line is cut with \"…\"";
    // The tags end above the praise button, so wrapped lines never run under the bar.
    EXPECT_LE(frame.maxY(), cell->zanBtn.lock()->frame().minY()) << "above the bar";
  }
}

class PostCellTest : public FeedPageTest {
 protected:
  // Locks the cell's weak pointer; the button must still be alive in the cell or the call
  // dereferences null.
  static std::string title(const std::weak_ptr<ui::Button>& button) { return button.lock()->currentTitle(); }
  static std::string praiseImage(const QVHealthCircleCell& cell) {
    return cell.zanBtn.lock()->image(ui::ControlState::Normal)->name();
  }
  std::shared_ptr<ui::AlertController> alert() {
    // An alert may be presented from the top controller or from the navigation controller itself,
    // so both are tried in that order.
    auto shown = nav->topViewController()->presentedViewController();
    if (!shown) shown = nav->presentedViewController();
    return std::dynamic_pointer_cast<ui::AlertController>(shown);
  }
  // Taps the alert's button of that title (its message contains "确定" too).
  void tapAlertButton(const std::string& title) {
    auto shownAlert = alert();
    ASSERT_TRUE(shownAlert);
    // Performs the first action whose title matches exactly and returns at once; falling out of
    // the loop fails the test.
    for (const auto& action : shownAlert->actions())
      if (action->title() == title) return shownAlert->performAction(action);
    FAIL() << "no button " << title;
  }
  // The text a label shows, plain or attributed.
  static std::string shown(const ui::Label& label) {
    return label.attributedText() ? label.attributedText()->string() : label.text();
  }

};

// A row reused for a poster who never chose a sex must not keep the last poster's icon.
TEST_F(PostCellTest, APosterWithoutASexShowsNoSexIcon) {
  // Post 123's poster has a sex, so the cell starts with an icon that a reuse would leave behind.
  auto cell = cellOf(123);
  ASSERT_TRUE(cell);
  ASSERT_TRUE(cell->sexImageView.lock()->image());
  // Both -1 and 2 count as no chosen sex; each is set on the same cell in turn.
  for (int code : {-1, 2}) {
    SCOPED_TRACE(code);
    // A copy is edited so the feed's own post keeps its psex for later tests.
    auto unknown = std::make_shared<QVCircleMessage>(*cell->circleMessage);
    unknown->psex = code;
    cell->setCircleMessage(unknown);
    EXPECT_FALSE(cell->sexImageView.lock()->image());
  }
  auto woman = std::make_shared<QVCircleMessage>(*cell->circleMessage);
  // psex 0 picks the woman icon; post 123 as stored picks the man icon.
  woman->psex = 0;
  cell->setCircleMessage(woman);
  EXPECT_EQ(cell->sexImageView.lock()->image()->name(), "ic_circle_woman");
}

TEST_F(PostCellTest, FillsFromThePost) {
  // 123: someone else's, text with an emoticon, a task tag, no photos; 120: the user's own.
  auto other = cellOf(123);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->nameLabel.lock()->text(), "用户25");
  EXPECT_EQ(other->publishTimeLabel.lock()->text(), other->circleMessage->pt());
  EXPECT_EQ(other->sexImageView.lock()->image()->name(), "ic_circle_man");
  // Someone else's post hides the delete button.
  EXPECT_TRUE(other->deletBtn.lock()->isHidden());
  // Both counts of post 123 are 3, shown in brackets by counterTitle.
  EXPECT_EQ(title(other->zanBtn), "(3)");
  EXPECT_EQ(title(other->commentBtn), "(3)");
  EXPECT_EQ(praiseImage(*other), "ic_circle_praise_default");
  EXPECT_EQ(shown(*other->taskTipsLabel.lock()), "");
  // Task tags read "#name - goal" with a trailing space.
  EXPECT_EQ(shown(*cellOf(121)->taskTipsLabel.lock()), "#走路 - 每天8000步 ");
  other = cellOf(123);
  // The delete and share buttons carry the cell's tag constants.
  EXPECT_EQ(other->deletBtn.lock()->tag(), QVHealthCircleCell::kDeleteTag);
  EXPECT_EQ(other->shareBtn.lock()->tag(), QVHealthCircleCell::kShareTag);

  auto own = cellOf(120);
  ASSERT_TRUE(own);
  EXPECT_FALSE(own->deletBtn.lock()->isHidden());
  // The user's own post has no praises and no comments, so both buttons fall back to their words.
  EXPECT_EQ(title(own->zanBtn), "赞");
  EXPECT_EQ(title(own->commentBtn), "评论");
  EXPECT_EQ(shown(*own->taskTipsLabel.lock()), "");
  EXPECT_EQ(own->sexImageView.lock()->image()->name(), "ic_circle_man");

  // A praised post shows so, and a reused cell follows each post.
  auto praised = feed->circleMsgArray()[3];
  praised->hp = 1;
  own->setCircleMessage(praised);
  EXPECT_TRUE(own->isprised());
  EXPECT_EQ(praiseImage(*own), "ic_circle_praise_selected");
  // Index 0 is someone else's unpraised post, so the reused cell clears the praise and hides
  // delete again.
  own->setCircleMessage(feed->circleMsgArray()[0]);
  EXPECT_FALSE(own->isprised());
  EXPECT_TRUE(own->deletBtn.lock()->isHidden());
}

TEST_F(PostCellTest, PraiseAndWithdrawalShowAtOnceAndThePostFollowsTheReplies) {
  // Both praise replies are held, so the cell's state right after each tap can be seen before any
  // reply.
  server.hold("POST", cw::kPraisePath);
  server.hold("DELETE", cw::kPraisePath);
  auto cell = cellOf(120);
  auto post = cell->circleMessage;
  ASSERT_EQ(post->pc, 0);

  // The tap shows the praise at once: selected image, and the count goes from pc 0 to "(1)".
  tap(cell->zanBtn);
  EXPECT_TRUE(cell->isprised());
  EXPECT_EQ(praiseImage(*cell), "ic_circle_praise_selected");
  EXPECT_EQ(title(cell->zanBtn), "(1)");
  ASSERT_TRUE(server.waitForHeld("POST", cw::kPraisePath, 1));
  // The request names the message, the circle and the saved account's token.
  auto sent = server.requests("POST", cw::kPraisePath).front();
  EXPECT_EQ(sent.param("message_id"), "120");
  EXPECT_EQ(sent.param("circle_id"), "1");
  EXPECT_EQ(sent.param("token"), "tokF");

  // Withdrawn before the reply: the count the post still has, less one.
  runFor(1);
  tap(cell->zanBtn);
  EXPECT_FALSE(cell->isprised());
  EXPECT_EQ(title(cell->zanBtn), "赞");
  ASSERT_TRUE(server.waitForHeld("DELETE", cw::kPraisePath, 1));
  // While the praise reply is held, the model's pc is still 0; only the cell has moved.
  EXPECT_EQ(post->pc, 0);

  // Releasing the praise reply stores hp 1 and pc 1 on the model, even though the cell has already
  // been withdrawn.
  server.unhold("POST", cw::kPraisePath);
  runUntil([&] { return post->hp == 1; }, 5);
  EXPECT_EQ(post->pc, 1);
  EXPECT_EQ(post->hp, 1);
  // The withdrawal reply then brings the model back to 0, and the button shows the word again.
  server.unhold("DELETE", cw::kPraisePath);
  settle();
  EXPECT_EQ(post->pc, 0);
  EXPECT_EQ(post->hp, 0);
  EXPECT_EQ(title(cell->zanBtn), "赞");
}

// A praise or withdrawal that did not succeed says so; a refusal puts the cell back to the post,
// and a reply that never came asks for the post again and shows what the server holds.
TEST_F(PostCellTest, ARefusedOrFailedPraiseSaysSoAndShowsWhatTheServerHolds) {
  using Fault = FixtureServer::Fault;
  struct Case {
    const char* what;
    const char* method;
    std::function<void(FixtureServer&, const char*)> setUp;
    int serverHp;  // what the post's detail says afterwards
    std::string message;
  };
  // Builds a set-up that makes the praise path answer with a refusal carrying msg; an empty msg
  // leaves the cell to show its default text.
  const auto refusedWith = [](std::string msg) {
    return [msg](FixtureServer& s, const char* m) { s.on(m, cw::kPraisePath, cw::refused(msg)); };
  };
  // The chosen method on the praise path gets no reply at all.
  const auto dropped = [](FixtureServer& s, const char* m) { s.setFault(m, cw::kPraisePath, Fault::Drop); };
  // serverHp is what the detail endpoint reports afterwards. The two dropped POST cases differ
  // only in it, so both outcomes of a lost reply are covered.
  const std::vector<Case> cases = {
      {"refused", "POST", refusedWith("已经赞过了"), 0, "已经赞过了"},
      {"refused without msg", "POST", refusedWith(""), 0, "点赞失败"},
      {"dropped, not stored", "POST", dropped, 0, "点赞失败"},
      {"dropped after the server stored it", "POST", dropped, 1, "点赞失败"},
      {"withdrawal refused", "DELETE", refusedWith(""), 1, "取消点赞失败"},
      {"withdrawal dropped after the server stored it", "DELETE", dropped, 0, "取消点赞失败"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool praising = std::string(c.method) == "POST";
    auto cell = cellOf(120);
    auto post = cell->circleMessage;
    // Praising starts from unpraised with no count; withdrawing starts from praised with a count
    // of 1.
    post->hp = praising ? 0 : 1;
    post->pc = praising ? 0 : 1;
    cell->setCircleMessage(post);
    c.setUp(server, c.method);
    // The detail reply is set before the tap, with both hp and pc taken from serverHp.
    nlohmann::json held = cw::messageRecord(120, 1);
    held["hp"] = c.serverHp;
    held["pc"] = c.serverHp;
    server.on("GET", cw::kDetailPath, cw::ok({{"message", held}, {"comments", nlohmann::json::array()},
                                              {"praisers", nlohmann::json::array()}}));
    // Cleared so the detail count checked below covers this case alone.
    server.clearRequests();
    // Held while the cell is looked at, so a quick reply cannot take the praise back first.
    server.hold(c.method, cw::kPraisePath);
    tap(cell->zanBtn);
    // While held, a praise shows "(1)" and a withdrawal shows the word.
    EXPECT_EQ(title(cell->zanBtn), praising ? "(1)" : "赞");
    server.unhold(c.method, cw::kPraisePath);
    settle();
    EXPECT_EQ(hudText(), c.message);
    EXPECT_TRUE(hudIsError());
    // Only a reply that never came leaves the server's state unknown.
    EXPECT_EQ(server.count("GET", cw::kDetailPath), std::string(c.what).find("dropped") != std::string::npos ? 1u : 0u);
    // In every case the cell and the model end at serverHp. A refusal rolls back to the starting
    // state, which equals serverHp in both refused cases, and a drop takes the detail reply.
    EXPECT_EQ(cell->isprised(), c.serverHp == 1);
    EXPECT_EQ(praiseImage(*cell), c.serverHp == 1 ? "ic_circle_praise_selected" : "ic_circle_praise_default");
    EXPECT_EQ(title(cell->zanBtn), c.serverHp == 1 ? "(1)" : "赞");
    EXPECT_EQ(post->pc, c.serverHp);
    EXPECT_EQ(post->hp, c.serverHp);
    // Lets the hud go, then restores a working praise path so the next case starts clean.
    runFor(5);
    server.setFault(c.method, cw::kPraisePath, Fault::None);
    server.on(c.method, cw::kPraisePath, cw::ok(nlohmann::json::object()));
  }
}

TEST_F(PostCellTest, AProfileWithoutNicknameIsSentToCompleteItFirst) {
  // The saved account has a token and a user id but no nickname, which needsProfile reports as
  // incomplete.
  QVAccount::accountWithDict({{"token", "tokF"}, {"user_id", cw::kMyUserId}})->save();
  ASSERT_TRUE(QVPerfectInfoController::needsProfile());
  auto cell = cellOf(120);
  // The tap opens the profile page instead of sending a praise, and the button keeps its word.
  tap(cell->zanBtn);
  settle();
  auto page = std::dynamic_pointer_cast<QVPerfectInfoController>(nav->topViewController());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->title(), "完善信息");
  EXPECT_EQ(server.count("POST", cw::kPraisePath), 0u);
  EXPECT_EQ(title(cell->zanBtn), "赞");
}

TEST_F(PostCellTest, DeletingAnOwnPostAsksFirstAndTheListDropsIt) {
  // Each delete notification's userInfo is collected; the returned token keeps the observer
  // registered for the test.
  std::vector<nlohmann::json> announced;
  auto token = fnd::NotificationCenter::defaultCenter().addObserver(
      QVHealthCircleCell::kDeleteNotification, [&](const fnd::Notification& n) { announced.push_back(n.userInfo); });
  auto cell = cellOf(120);
  tap(cell->deletBtn);
  settle();
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->message(), "确定要删除吗？");
  // Cancel sends no request and takes the alert away.
  tapAlertButton("取消");
  settle();
  EXPECT_EQ(server.count("DELETE", cw::kFeedPath), 0u);
  EXPECT_FALSE(alert());

  // Refused: nothing leaves.
  server.on("DELETE", cw::kFeedPath, cw::refused("不能删除"));
  tap(cell->deletBtn);
  settle();
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->actions().size(), 2u);
  tapAlertButton("确定");
  settle();
  EXPECT_EQ(server.count("DELETE", cw::kFeedPath), 1u);
  // A refusal posts no notification, the feed keeps all 10 posts, and the hud shows the server's
  // text.
  EXPECT_TRUE(announced.empty());
  EXPECT_EQ(feed->circleMsgArray().size(), 10u);
  EXPECT_EQ(hudText(), "不能删除");
  // Lets the hud go before the next attempt.
  runFor(5);

  // Refused without a word, or no reply: said all the same, and nothing leaves.
  for (auto fault : {FixtureServer::Fault::None, FixtureServer::Fault::Drop}) {
    server.on("DELETE", cw::kFeedPath, cw::refused(""));
    server.setFault("DELETE", cw::kFeedPath, fault);
    tap(cell->deletBtn);
    settle();
    tapAlertButton("确定");
    settle();
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(hudText(), "删除失败");
    EXPECT_TRUE(hudIsError());
    runFor(5);
  }
  server.setFault("DELETE", cw::kFeedPath, FixtureServer::Fault::None);

  server.on("DELETE", cw::kFeedPath, cw::ok(nlohmann::json::object()));
  cell = cellOf(120);
  tap(cell->deletBtn);
  settle();
  tapAlertButton("确定");
  settle();
  auto sent = server.lastRequest("DELETE", cw::kFeedPath);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->param("circle_id"), "1");
  EXPECT_EQ(sent->param("publisher_id"), std::to_string(cw::kMyUserId));
  // The request names the circle, the publisher as the user, the message sequence and the message
  // id.
  EXPECT_EQ(sent->param("message_sequence"), "1120");
  EXPECT_EQ(sent->param("message_id"), "120");
  ASSERT_EQ(announced.size(), 1u);
  // The notification names row 3, circle 1 and message 120, and the feed drops that post, leaving
  // 9.
  EXPECT_EQ(announced[0], (nlohmann::json{{"Row", 3}, {"Cid", 1}, {"Mid", 120}}));
  EXPECT_EQ(feed->circleMsgArray().size(), 9u);
  for (const auto& m : feed->circleMsgArray()) EXPECT_NE(m->mid, 120);
}

TEST_F(PostCellTest, TheSharePanelFliesInAboveEverything) {
  auto cell = cellOf(123);
  tap(cell->shareBtn);
  runFor(3);
  // overlayWindow is set only while the share panel shows.
  auto overlay = cell->overlayWindow();
  ASSERT_TRUE(overlay);
  // Two levels above alert level puts the panel over any alert window.
  EXPECT_EQ(overlay->windowLevel(), ui::WindowLevelAlert + 2);
  EXPECT_TRUE(overlay->isKeyWindow());
  EXPECT_EQ(overlay->frame(), (ui::Rect{0, 0, 375, 667}));
  // g = (375 − 4 × 60 − 20) ÷ 5 = 23.
  const double xs[4] = {33, 116, 199, 282};
  const char* images[4] = {"ic_share_weixin", "ic_share_QQ", "ic_share_circle", "ic_share_space"};
  const char* names[4] = {"share_wxsession", "share_qq", "share_wxtimeline", "share_qzone"};
  for (int i = 0; i < 4; ++i) {
    auto button = dynamic_cast<ui::Button*>(overlay->viewWithIdentifier(names[i]));
    ASSERT_TRUE(button) << i;
    EXPECT_EQ(button->tag(), i);
    // Tags run 0 to 3 in platform order; each button is 60 square with its top 210 above the
    // screen's bottom.
    EXPECT_EQ(button->frame(), (ui::Rect{xs[i], 667 - 210, 60, 60})) << i;
    EXPECT_EQ(button->image(ui::ControlState::Normal)->name(), images[i]);
  }
  auto cancel = overlay->viewWithIdentifier("shareCancel");
  ASSERT_TRUE(cancel);
  // The cancel button is 25 square, centred across the screen at 187.5 and 80 above the bottom.
  EXPECT_EQ(cancel->center(), (ui::Point{187.5, 667 - 80}));
  EXPECT_EQ(cancel->size(), (ui::Size{25, 25}));

  // Cancel takes the overlay away, hides its window and shares nothing.
  ASSERT_TRUE(headless->tapIdentifier("shareCancel"));
  EXPECT_FALSE(cell->overlayWindow());
  EXPECT_FALSE(overlay->isVisible());
  EXPECT_TRUE(svc::Share::history().empty());
}

TEST_F(PostCellTest, ASharedPostCarriesItsTextTitleLinkAndThePortrait) {
  // An 8×8 red PNG is served for portraits 20 to 25, so every shared post has a portrait image to
  // carry.
  const auto png = TempBundle::png(8, 8, gfx::Pixel{255, 0, 0, 255});
  std::string pngBody(png.begin(), png.end());
  for (int pid = 20; pid < 26; ++pid)
    server.on("GET", "/portrait/" + std::to_string(pid) + ".png!portrait", [pngBody](const FixtureServer::Request&) {
      return FixtureServer::Reply{200, "image/png", pngBody};
    });
  struct Case {
    int64_t mid;
    std::string platform;
    std::string text, title;
  };
  // 123: "今天好累[困]"; 119: no text.
  const std::vector<Case> cases = {
      {123, "wxsession", "今天好累[困]", "Quovia健康-健康圈"},
      {119, "qq", QVHealthCircleCell::kDefaultShareText, "Quovia健康-健康圈"},
      {123, "wxtimeline", "今天好累[困]", ""},
      {119, "qzone", QVHealthCircleCell::kDefaultShareText, "Quovia健康-健康圈"},
  };
  for (const auto& c : cases) {
    // History is reset per case so each case sees exactly its own share.
    svc::Share::reset();
    auto cell = cellOf(c.mid);
    ASSERT_TRUE(cell);
    tap(cell->shareBtn);
    runFor(1);
    // Tapping a platform closes the overlay before the share is made.
    ASSERT_TRUE(headless->tapIdentifier("share_" + c.platform)) << c.platform;
    EXPECT_FALSE(cell->overlayWindow());
    settle();
    auto history = svc::Share::history();
    ASSERT_EQ(history.size(), 1u) << c.platform;
    EXPECT_EQ(history[0].platform, c.platform);
    EXPECT_EQ(history[0].content.text, c.text) << c.platform;
    EXPECT_EQ(history[0].content.title, c.title) << c.platform;
    EXPECT_FALSE(history[0].content.image.empty()) << c.platform;
    // The link is built from the server's base URL with the post's circle and message ids.
    const std::string link =
        server.baseUrl() + "/rest/3.0/message/detail/share/?circle_id=1&message_id=" + std::to_string(c.mid);
    EXPECT_EQ(history[0].content.url, link) << c.platform;
    // Both wx platforms share with messageType 4.
    if (c.platform.rfind("wx", 0) == 0) {
      EXPECT_EQ(history[0].messageType, 4);
    }
    // qq is hidden exactly when it is not installed.
    EXPECT_TRUE(svc::Share::isPlatformHidden("qq") == !svc::Share::isInstalled("qq"));
  }
}

TEST_F(PostCellTest, ASlowPortraitDoesNotHoldTheShareForLong) {
  // Portrait 25 belongs to post 123's poster; holding it makes the share wait on the portrait.
  server.hold("GET", "/portrait/25.png!portrait");
  auto cell = cellOf(123);
  tap(cell->shareBtn);
  runFor(1);
  ASSERT_TRUE(headless->tapIdentifier("share_qq"));
  ASSERT_TRUE(server.waitForHeld("GET", "/portrait/25.png!portrait", 1));
  // Two seconds short of kPortraitTimeout nothing is shared yet, while drain shows the run loop
  // still turns.
  runFor(QVHealthCircleCell::kPortraitTimeout - 2);
  drain();
  EXPECT_TRUE(svc::Share::history().empty()) << "the screen goes on; the share waits";
  // Past the timeout the share goes out with no image.
  runFor(2);
  runUntil([] { return !svc::Share::history().empty(); }, 5);
  auto history = svc::Share::history();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_TRUE(history[0].content.image.empty());
  // The portrait arriving later sends nothing more.
  server.unhold("GET", "/portrait/25.png!portrait");
  settle();
  EXPECT_EQ(svc::Share::history().size(), 1u);
}

TEST_F(PostCellTest, PhotoGridItemsAndTheBrowserAtTheTappedPhoto) {
  struct Case {
    int photos;
    double side;
  };
  // The item side by photo count is 150 for 1, 90 for 2, 120 for 4 and 90 for 9.
  for (const Case& c : std::vector<Case>{{1, 150}, {2, 90}, {4, 120}, {9, 90}}) {
    auto post = QVCircleMessage::fromJson(cw::post(500 + c.photos, 1, 21, "用户21", "", c.photos));
    auto cell = QVHealthCircleCell::healthCircleCell();
    ASSERT_TRUE(cell);
    cell->setFrame({0, 0, 375, post->cellHeight()});
    cell->setCircleMessage(post);
    // The test sets the grid constraints from CollectionSize itself, and the laid-out grid must
    // then have exactly that size.
    cell->colltionviewHConstraint->setConstant(post->CollectionSize().height);
    cell->collectionViewWConstraint->setConstant(post->CollectionSize().width);
    window->addSubview(cell);
    cell->layoutIfNeeded();
    auto grid = cell->CollectionView.lock();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->size(), post->CollectionSize()) << c.photos;
    grid->layoutIfNeeded();
    ASSERT_EQ(grid->numberOfItemsInSection(0), c.photos);
    for (int k = 0; k < c.photos; ++k) {
      auto at = grid->layoutAttributesForItemAtIndexPath(ui::IndexPath::forItem(k, 0));
      ASSERT_TRUE(at);
      EXPECT_EQ(at->frame.size, (ui::Size{c.side, c.side})) << c.photos << " photos, item " << k;
      // Each item lies inside the grid's bounds, within 0.001 for rounding.
      EXPECT_LE(at->frame.maxX(), grid->width() + 0.001);
      EXPECT_LE(at->frame.maxY(), grid->height() + 0.001);
    }
    cell->removeFromSuperview();
  }

  // Four photos: the third opens the browser at index 2 of 4, with the grid's images.
  auto post = QVCircleMessage::fromJson(cw::post(504, 1, 21, "用户21", "四张", 4));
  auto cell = QVHealthCircleCell::healthCircleCell();
  cell->setFrame({0, 80, 375, post->cellHeight()});
  cell->setCircleMessage(post);
  // A fixed 250 square holds the four-photo grid for the tap.
  cell->colltionviewHConstraint->setConstant(250);
  cell->collectionViewWConstraint->setConstant(250);
  window->addSubview(cell);
  // Settling lays the cell out in the window so the third item has a visible rect to tap.
  headless->settle();
  auto grid = cell->CollectionView.lock();
  auto third = grid->cellForItemAtIndexPath(ui::IndexPath::forItem(2, 0));
  ASSERT_TRUE(third);
  auto rect = host::Headless::visibleRect(*third);
  ASSERT_TRUE(rect);
  ASSERT_TRUE(headless->tap({rect->midX(), rect->midY()}));
  runFor(1);
  auto browser = grid->imageBrowser();
  ASSERT_TRUE(browser);
  EXPECT_EQ(browser->currentImageIndex(), 2);
  EXPECT_EQ(browser->imageCount(), 4);
  // Any index the browser asks about gets the named placeholder image.
  auto placeholder = grid->placeholderImageForIndex(*browser, 3);
  ASSERT_TRUE(placeholder);
  EXPECT_EQ(placeholder->name(), "queshentu");
  browser->dismiss();
  runFor(1);
  cell->removeFromSuperview();
}

}  // namespace
