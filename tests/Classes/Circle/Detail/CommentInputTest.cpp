/*
 * Drives a circle post's comment page against a fixture server: typing into the emoticon input,
 * sending, choosing a reply target, refusals, the profile gate, paging after a send, deleting own
 * comments, and keyboard and notification handling. CommentInputTest wraps the headless host's
 * input steps. Parameterised suites vary the refusal reply, the way of sending and the list size.
 * SentCommentShownTest replaces the fixed replies with a mutex-guarded in-memory comment store,
 * which the handlers page through and append to. Requests are read back by method and path, so
 * tests clear or count them around the action they check.
 */
#include "Circle/QVCommentController.h"

#include "Core/QVPalette.h"
#include "DetailTestSupport.h"

#include "Circle/Detail/QVCommentCell.h"
#include "Circle/Emotion/QVEmotionKeyboard.h"
#include "Circle/Emotion/QVEmotionTextView.h"
#include "Circle/Emotion/QVEmotionTools.h"
#include "Circle/Feed/QVHealthCircleCell.h"
#include "Mine/QVPerfectInfoController.h"
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/LayoutConstraint.h"

#include <mutex>

namespace {

using nlohmann::json;

class CommentInputTest : public DetailTest {
 protected:
  static QVEmotionTextView* input(QVCommentController& page) { return inputOf(page); }
  void focus(QVCommentController& page) {
    input(page)->becomeFirstResponder();
    headless->settle();
  }
  // Empty text only focuses the input, which is how the empty-send cases reach the send step with
  // nothing typed.
  void typeText(QVCommentController& page, const std::string& text) {
    focus(page);
    if (text.empty()) return;
    ASSERT_TRUE(headless->type(text));
  }
  // A non-zero `held` is passed when that many requests are held at the server, as in the paging
  // test that sends while a page request is held.
  void tapSend(int held = 0) {
    ASSERT_TRUE(headless->tapIdentifier("bottomSendBtn"));
    settleNetwork(held);
  }
  // Each comment POST the server has recorded since the last clearRequests.
  std::vector<FixtureServer::Request> sent() const { return server.requests("POST", cw::kCommentPath); }
  // The comment row `row`, scrolled into view.
  static std::shared_ptr<QVCommentCell> rowCell(QVCommentController& page, int row) {
    // Section 1 holds the comment rows. Laying out after the scroll lets the table create the
    // row's cell before it is looked up. The result is null when that row has no comment cell.
    auto table = tableOf(page);
    table->scrollToRowAtIndexPath({1, row}, ui::TableViewScrollPosition::None, false);
    table->layoutIfNeeded();
    return std::dynamic_pointer_cast<QVCommentCell>(table->cellForRowAtIndexPath({1, row}));
  }
  static std::string shownName(QVCommentController& page, int row) {
    auto cell = rowCell(page, row);
    // An empty name means the row had no cell.
    return cell ? cell->cmtUserNameLabel.lock()->text() : "";
  }
  // Looks the code up in the emoticon table and posts the select notification with the emoticon's
  // JSON under the select key. An unknown code fails the test.
  static void emoticon(const std::string& code) {
    const QVEmotions* face = QVEmotionTools::emotionWithChs(code);
    ASSERT_TRUE(face) << code;
    fnd::NotificationCenter::defaultCenter().post(QVEmotionKeyboard::kDidSelectNotification, nullptr,
                                                  {{QVEmotionKeyboard::kSelectEmotionKey, face->toJson()}});
  }
};

TEST_F(CommentInputTest, SendsTheTextWithEmoticonCodesAndReloadsTheFirstPage) {
  auto page = open();
  typeText(*page, "好");
  emoticon("[微笑]");
  emoticon("[微笑]");
  // These characters separate or escape fields in a form-encoded body, and the comment parameter
  // below must carry them unchanged.
  ASSERT_TRUE(headless->type("&=#+ a"));
  EXPECT_EQ(input(*page)->placeholder(), "评论");
  server.clearRequests();
  tapSend();
  const auto all = sent();
  ASSERT_EQ(all.size(), 1u);
  const auto& post = all.front();
  EXPECT_EQ(post.param("token"), "tokD");
  EXPECT_EQ(post.param("circle_id"), "1");
  EXPECT_EQ(post.param("message_id"), "101");
  // Emoticons travel as their bracketed codes, in typing order.
  EXPECT_EQ(post.param("comment"), "好[微笑][微笑]&=#+ a");
  // With no row chosen, the reply target is -1.
  EXPECT_EQ(post.param("replier_id"), "-1");
  EXPECT_EQ(input(*page)->text(), "") << "cleared once the server has it";
  EXPECT_FALSE(input(*page)->isFirstResponder());
  // A successful send fetches the post and its first page once.
  EXPECT_EQ(server.count("GET", cw::kDetailPath), 1u) << "the post and its first page again";
}

TEST_F(CommentInputTest, TypedControlCharactersAreNotSentAndEmojiGoWhole) {
  using namespace std::string_literals;
  auto page = open();
  // The NUL, tab and DEL must be dropped. The emoji must arrive whole, including a skin-tone
  // sequence and a flag made of two regional indicators.
  typeText(*page, "a\0b\tc\x7f😀🍎👍🏽🇨🇳"s);
  server.clearRequests();
  tapSend();
  const auto all = sent();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all.front().param("comment"), "abc😀🍎👍🏽🇨🇳");
}

TEST_F(CommentInputTest, ARowTapMakesItTheReplyTargetUntilAnotherRowIsTapped) {
  auto page = open();
  auto table = tableOf(*page);
  // Selecting the row and calling the delegate directly is what a tap on the row does.
  table->selectRowAtIndexPath({1, 1}, false);
  page->didSelectRowAtIndexPath(table, {1, 1});
  headless->settle();
  // The placeholder names the chosen row's author, and the input takes focus.
  EXPECT_EQ(input(*page)->placeholder(), "回复 用户22的评论");
  EXPECT_TRUE(input(*page)->isFirstResponder());
  // Sending twice keeps the target, because a send does not reset it.
  for (const char* text : {"一", "二"}) {
    typeText(*page, text);
    tapSend();
    EXPECT_EQ(sent().back().param("replier_id"), "22") << text << ": still a reply";
  }
  // The own comment is a reply target like any other.
  page->didSelectRowAtIndexPath(table, {1, 2});
  typeText(*page, "三");
  tapSend();
  EXPECT_EQ(sent().back().param("replier_id"), std::to_string(cw::kMyUserId));
  EXPECT_EQ(input(*page)->placeholder(), "回复 小明的评论");
}

struct RefusalCase {
  const char* name;
  // `reply` is the body the server answers with, `fault` changes how the reply is delivered, and
  // `shown` is the HUD text expected.
  json reply;
  FixtureServer::Fault fault;
  const char* shown;
};

// Gives the test output the case's name instead of its bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class CommentRefusalTest : public CommentInputTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CommentRefusalTest, KeepsTheTextAndSaysWhy) {
  const RefusalCase& c = GetParam();
  auto page = open();
  server.on("POST", cw::kCommentPath, c.reply);
  server.setFault("POST", cw::kCommentPath, c.fault);
  typeText(*page, "留着[微笑]");
  server.clearRequests();
  tapSend();
  ASSERT_EQ(sent().size(), 1u);
  // The typed text, emoticon code included, stays in the input for another try.
  EXPECT_EQ(input(*page)->text(), "留着[微笑]");
  EXPECT_EQ(hudText(), c.shown);
  EXPECT_TRUE(hudIsError());
  // A failed send must not reload the comment list.
  EXPECT_EQ(server.count("GET", cw::kDetailLessPath), 0u);
}

// A refusal with a message shows that message. A status without one and a dropped reply both fall
// back to the same generic text.
INSTANTIATE_TEST_SUITE_P(
    Replies, CommentRefusalTest,
    ::testing::Values(RefusalCase{"Refused", cw::refused("评论太长了"), FixtureServer::Fault::None, "评论太长了"},
                      RefusalCase{"RefusedWithoutMsg", json{{"status", 3}}, FixtureServer::Fault::None, "网络不给力"},
                      RefusalCase{"Dropped", cw::ok(json::object()), FixtureServer::Fault::Drop, "网络不给力"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommentInputTest, ASecondSendWhileTheFirstRunsSendsNothing) {
  auto page = open();
  // Holding the POST keeps the first send in flight while the second tap and the return key are
  // tried.
  server.hold("POST", cw::kCommentPath);
  typeText(*page, "一次");
  ASSERT_TRUE(headless->tapIdentifier("bottomSendBtn"));
  ASSERT_TRUE(server.waitForHeld("POST", cw::kCommentPath, 1));
  focus(*page);
  ASSERT_TRUE(headless->tapIdentifier("bottomSendBtn"));
  ASSERT_TRUE(headless->pressReturn());
  // The predicate never holds, so this just runs the loop for 0.3 seconds.
  runUntil([] { return false; }, 0.3);
  EXPECT_EQ(sent().size(), 1u);
  server.unhold("POST", cw::kCommentPath);
  settleNetwork();
  typeText(*page, "再来");
  tapSend();
  // Once the held reply arrives, sending works again.
  EXPECT_EQ(sent().size(), 2u) << "open again once the reply came";
}

// The send button and the return key: both pass the profile gate, neither sends an empty input.
struct SendWayCase {
  const char* name;
  bool byReturn;
  bool hasProfile;
  const char* text;
  bool sends;
  bool profilePage;
};

void PrintTo(const SendWayCase& c, std::ostream* os) { *os << c.name; }

class SendWayTest : public CommentInputTest, public ::testing::WithParamInterface<SendWayCase> {};

TEST_P(SendWayTest, SendsOnlyWhatItMay) {
  const SendWayCase& c = GetParam();
  // The cases without a profile sign in with an empty argument. They expect the profile page to be
  // pushed and nothing sent.
  if (!c.hasProfile) signIn("");
  auto page = open();
  typeText(*page, c.text);
  if (c.byReturn)
    ASSERT_TRUE(headless->pressReturn());
  else
    ASSERT_TRUE(headless->tapIdentifier("bottomSendBtn"));
  settleNetwork();
  runFor(0.5);
  EXPECT_EQ(sent().size(), c.sends ? 1u : 0u);
  // The top of the stack is either the comment page or the profile page that the gate pushed.
  auto profile = std::dynamic_pointer_cast<QVPerfectInfoController>(nav->viewControllers().back());
  EXPECT_EQ(profile != nullptr, c.profilePage);
  if (profile) {
    EXPECT_EQ(profile->title(), "完善信息");
  }
  if (!c.sends) {
    // Anything not sent stays in the input, including the empty text.
    EXPECT_EQ(input(*page)->text(), c.text);
  }
  EXPECT_EQ(input(*page)->text().find('\n'), std::string::npos) << "the return key types no line break";
}

// An empty input sends nothing and opens no page, whether by button or by return.
INSTANTIATE_TEST_SUITE_P(Ways, SendWayTest,
                         ::testing::Values(SendWayCase{"Button", false, true, "好", true, false},
                                           SendWayCase{"Return", true, true, "好", true, false},
                                           SendWayCase{"ButtonWithoutProfile", false, false, "好", false, true},
                                           SendWayCase{"ReturnWithoutProfile", true, false, "好", false, true},
                                           SendWayCase{"ButtonEmpty", false, true, "", false, false},
                                           SendWayCase{"ReturnEmpty", true, true, "", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommentInputTest, TheSendButtonIsGreyWhileTheInputIsEmpty) {
  auto page = open();
  auto send = viewNamed<ui::Button>(*page, "bottomSendBtn");
  // The button's background follows the input: inactive while empty, accent once anything is
  // typed, inactive again after deleting back to empty.
  EXPECT_EQ(send->backgroundColor(), QVPalette::kInactive);
  typeText(*page, "a");
  EXPECT_EQ(send->backgroundColor(), QVPalette::kAccent);
  ASSERT_TRUE(headless->deleteBackward());
  EXPECT_EQ(send->backgroundColor(), QVPalette::kInactive);

  // A sent comment empties the input, and the button looks as on a fresh open.
  typeText(*page, "好");
  ASSERT_EQ(send->backgroundColor(), QVPalette::kAccent);
  tapSend();
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(input(*page)->text(), "");
  EXPECT_EQ(send->backgroundColor(), QVPalette::kInactive);
}

TEST_F(CommentInputTest, TheReloadAfterASentCommentStartsPagingOver) {
  // The detail's first page holds 10 comments. After two more page loads, the footer reports
  // NoMoreData and the last page asked is 2.
  server.on("GET", cw::kDetailLessPath, cw::detailLess(10, 3));
  server.on("GET", cw::kDetailPath, cw::detail(101, 1, 10, 3));
  auto page = open();
  server.on("GET", cw::kCommentPath, cw::commentPage(1, 15));
  reachEnd(page->footer());
  settleNetwork();
  server.on("GET", cw::kCommentPath, cw::commentPage(2, 15));
  reachEnd(page->footer());
  settleNetwork();
  ASSERT_EQ(page->footer()->state(), ui::RefreshState::NoMoreData);
  ASSERT_EQ(page->lastPageAsked(), 2);

  // A next page is on its way when the comment goes out.
  server.hold("GET", cw::kCommentPath);
  server.on("GET", cw::kCommentPath, cw::commentPage(1, 15));
  page->getMoreCommentData();
  ASSERT_TRUE(server.waitForHeld("GET", cw::kCommentPath, 1));
  typeText(*page, "新评论");
  // One request is held at the server during this send.
  tapSend(1);
  // The send reloads the first page: 10 comments, paging reset to 0 and the footer back to Idle.
  EXPECT_EQ(page->comtArray().size(), 10u);
  EXPECT_EQ(page->lastPageAsked(), 0);
  EXPECT_EQ(page->footer()->state(), ui::RefreshState::Idle);
  server.unhold("GET", cw::kCommentPath);
  settleNetwork();
  // The held page was asked before the reset, so its reply must be ignored and not appended to the
  // fresh list.
  EXPECT_EQ(page->comtArray().size(), 10u) << "the older page's reply is dropped";

  server.on("GET", cw::kCommentPath, cw::commentPage(1, 15));
  server.clearRequests();
  reachEnd(page->footer());
  settleNetwork();
  ASSERT_EQ(server.requests("GET", cw::kCommentPath).size(), 1u);
  // With paging reset, the next scroll asks for page 1 again.
  EXPECT_EQ(server.requests("GET", cw::kCommentPath).front().param("pn"), "1");
}

// What the page shows once a comment it sent is in: a post whose comments the server keeps,
// ten a page and oldest first, the new one at the end.
struct SentShownCase {
  const char* name;
  int comments;
  bool scrolledToEnd;  // every page loaded and the list at its end
};

void PrintTo(const SentShownCase& c, std::ostream* os) { *os << c.name; }

class SentCommentShownTest : public CommentInputTest, public ::testing::WithParamInterface<SentShownCase> {
 protected:
  // The handlers capture this by shared_ptr and lock the mutex around every read or append.
  struct Stored {
    std::mutex mutex;
    std::vector<json> comments;
  };

  // Seeds the store with `count` comments, ten per page. Detail, detail-less and page requests are
  // then answered from the store, and each posted comment is appended with id 500 + current size.
  // With 3 stored, the new comment gets 503.
  void serveComments(int count) {
    auto stored = stored_;
    for (int page = 0; page * 10 < count; ++page)
      for (auto& c : cw::commentList(page, count)) stored->comments.push_back(c);
    auto pageOf = [stored](int pn) {
      std::lock_guard lock(stored->mutex);
      json out = json::array();
      // Page pn covers items pn × 10 to pn × 10 + 9, fewer on the last page and none past the end.
      // 28 comments give pages of 10, 10 and 8.
      for (std::size_t k = std::size_t(pn) * 10; k < stored->comments.size() && k < std::size_t(pn) * 10 + 10; ++k)
        out.push_back(stored->comments[k]);
      return out;
    };
    auto answer = [](const json& body) { return FixtureServer::Reply{200, "application/json", body.dump()}; };
    server.on("GET", cw::kDetailLessPath, [=](const FixtureServer::Request&) {
      return answer(cw::ok({{"comments", pageOf(0)}, {"praisers", cw::praiserList(0, 3)}}));
    });
    server.on("GET", cw::kDetailPath, [=](const FixtureServer::Request&) {
      json post = cw::messageRecord();
      {
        std::lock_guard lock(stored->mutex);
        // The count comes from the store, so a reloaded post already counts a comment posted
        // meanwhile.
        post["cc"] = stored->comments.size();
      }
      return answer(cw::ok({{"message", post}, {"comments", pageOf(0)}, {"praisers", cw::praiserList(0, 3)}}));
    });
    server.on("GET", cw::kCommentPath, [=](const FixtureServer::Request& r) {
      return answer(cw::ok(pageOf(std::stoi(r.param("pn")))));
    });
    server.on("POST", cw::kCommentPath, [=](const FixtureServer::Request& r) {
      std::lock_guard lock(stored->mutex);
      const int64_t id = 500 + int64_t(stored->comments.size());
      stored->comments.push_back(cw::comment(id, cw::kMyUserId, cw::kMyName, r.param("comment")));
      return answer(cw::ok({{"cid", id}}));
    });
  }

  // Pages to the end of the list as a reader scrolling down does.
  void scrollToEnd(QVCommentController& page) {
    auto table = tableOf(page);
    // At most ten rounds, stopping once the footer says NoMoreData. Each round scrolls to the
    // bottom and triggers the footer.
    for (int i = 0; i < 10 && page.footer()->state() != ui::RefreshState::NoMoreData; ++i) {
      table->layoutIfNeeded();
      table->setContentOffset(table->maximumContentOffset());
      reachEnd(page.footer());
      settleNetwork();
    }
    // One more scroll once the last page is in, so the list really rests at its end.
    table->layoutIfNeeded();
    table->setContentOffset(table->maximumContentOffset());
    headless->settle();
  }

  std::shared_ptr<Stored> stored_ = std::make_shared<Stored>();
};

TEST_P(SentCommentShownTest, TheNewCommentShowsAboveTheInputBarAndCounts) {
  const SentShownCase& c = GetParam();
  serveComments(c.comments);
  json post = cw::messageRecord();
  post["cc"] = c.comments;
  auto page = open(post);
  if (c.scrolledToEnd) scrollToEnd(*page);
  typeText(*page, "刚走完");
  tapSend();
  runFor(1);  // the list scrolls
  headless->settle();

  auto table = tableOf(*page);
  ASSERT_FALSE(page->comtArray().empty());
  const auto& last = page->comtArray().back();
  EXPECT_EQ(last->cern, cw::kMyName);
  // Even when opened at the top, the page must end up with every comment up to the new one: 28
  // stored give 29.
  EXPECT_EQ(int(page->comtArray().size()), c.comments + 1) << "every comment up to the new one";
  // The offset may not go past the maximum, so nothing blank shows below the last row.
  EXPECT_LE(table->contentOffset().y, table->maximumContentOffset().y + 0.5) << "no empty space past the list";

  // Rows count from 0, so the new comment sits at row `comments`.
  auto cell = std::dynamic_pointer_cast<QVCommentCell>(table->cellForRowAtIndexPath({1, c.comments}));
  ASSERT_TRUE(cell) << "the new comment's row is on screen";
  auto bar = input(*page)->superview();
  // The bar's top is taken in window coordinates, the same space as the label frames below.
  const double barTop = bar->convertRectTo(bar->bounds(), nullptr).y();
  for (const auto& label : {cell->cmtUserNameLabel.lock(), cell->cmtContentLabel.lock()}) {
    const ui::Rect frame = label->convertRectTo(label->bounds(), nullptr);
    const auto shown = host::Headless::visibleRect(*label);
    ASSERT_TRUE(shown) << label->text();
    // A visible height equal to the full height means the label is not clipped.
    EXPECT_DOUBLE_EQ(shown->height(), frame.height()) << label->text() << ": wholly shown";
    EXPECT_LE(frame.maxY(), barTop) << label->text() << ": above the input bar";
  }
  EXPECT_EQ(cell->cmtContentLabel.lock()->text(), "刚走完");

  // The new count must show in three places: the message, the section header label and the comment
  // button's title.
  const std::string count = std::to_string(c.comments + 1);
  EXPECT_EQ(page->circleMessage()->cc, c.comments + 1);
  auto header = table->headerViewForSection(1);
  auto* countLabel = header ? dynamic_cast<ui::Label*>(header->viewWithIdentifier("commentCountLabel")) : nullptr;
  ASSERT_TRUE(countLabel);
  EXPECT_EQ(countLabel->text(), count + "条评论");
  EXPECT_EQ(page->headerCell()->commentBtn.lock()->currentTitle(), "(" + count + ")");
  // The page holding the new comment is the last: the footer says so rather than offering more.
  EXPECT_EQ(page->footer()->state(), ui::RefreshState::NoMoreData);
  EXPECT_EQ(page->footer()->stateLabel()->text(), "已经全部加载完毕");
}

// The comment's reply was lost and the app started again: the post opened anew already counts the
// comment the server stored, and the retry is answered with the first reply. Counted once.
TEST_F(SentCommentShownTest, ARetriedCommentTheServerHadIsCountedOnce) {
  serveComments(3);
  // The store already holds comment 503, and the retried POST is answered with that same id, so
  // the post opens counting 4.
  stored_->comments.push_back(cw::comment(503, cw::kMyUserId, cw::kMyName, "刚走完"));
  server.on("POST", cw::kCommentPath, cw::ok({{"cid", 503}}));
  json post = cw::messageRecord();
  post["cc"] = 4;
  auto page = open(post);
  typeText(*page, "刚走完");
  tapSend();
  runFor(1);
  headless->settle();
  // A send that returns an id the list already has must not raise the count or add a row.
  EXPECT_EQ(page->circleMessage()->cc, 4);
  EXPECT_EQ(page->headerCell()->commentBtn.lock()->currentTitle(), "(4)");
  EXPECT_EQ(int(page->comtArray().size()), 4);
}

// 8 comments fit in the first page, while 28 span three pages, so the new 29th lands on the third.
INSTANTIATE_TEST_SUITE_P(Lists, SentCommentShownTest,
                         ::testing::Values(SentShownCase{"FewAtTheTop", 3, false},
                                           SentShownCase{"FewAtTheEnd", 3, true},
                                           SentShownCase{"FirstPageAtTheEnd", 8, true},
                                           SentShownCase{"ThreePagesAtTheTop", 28, false},
                                           SentShownCase{"ThreePagesAtTheEnd", 28, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// MARK: deleting

class CommentDeleteTest : public CommentInputTest {
 protected:
  std::shared_ptr<QVCommentController> openWithOwn() {
    json post = cw::messageRecord();
    // The count is 3 to match the three comments the delete tests expect, 500 to 502.
    post["cc"] = 3;
    return open(post);
  }
  // Taps the delete button of the row showing comment `id`, then "确定".
  void deleteRowOf(QVCommentController& page, int64_t id) {
    auto table = tableOf(page);
    // Searches by comment id, not by row, so the row is still found after the list has shifted.
    for (int r = 0; r < table->numberOfRowsInSection(1); ++r) {
      auto cell = rowCell(page, r);
      if (!cell || cell->comment->cid != id) continue;
      // Fires the delete button's touch-up action directly, with no tap through the host.
      cell->deletBtn.lock()->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
      headless->settle();
      auto* alert = ui::AlertController::current();
      ASSERT_TRUE(alert);
      EXPECT_EQ(alert->title(), "");
      EXPECT_EQ(alert->message(), "确定要删除吗？");
      ASSERT_TRUE(headless->tapText("确定"));
      runFor(0.5);  // the alert goes before its action runs
      return;
    }
    // Reached only when no row shows that id.
    FAIL() << "no row for comment " << id;
  }
  static std::vector<int64_t> ids(QVCommentController& page) {
    std::vector<int64_t> out;
    for (const auto& c : page.comtArray()) out.push_back(c->cid);
    return out;
  }
};

TEST_F(CommentDeleteTest, DeletesTheOwnCommentAndLowersTheCountOnce) {
  auto page = openWithOwn();
  ASSERT_EQ(ids(*page), (std::vector<int64_t>{500, 501, 502}));
  deleteRowOf(*page, 502);
  settleNetwork();
  // The DELETE carries the message, the commenter and the comment id.
  auto asked = server.lastRequest("DELETE", cw::kCommentPath);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->param("token"), "tokD");
  EXPECT_EQ(asked->param("message_id"), "101");
  EXPECT_EQ(asked->param("commenter_id"), std::to_string(cw::kMyUserId));
  EXPECT_EQ(asked->param("comment_id"), "502");
  EXPECT_EQ(ids(*page), (std::vector<int64_t>{500, 501}));
  EXPECT_EQ(page->circleMessage()->cc, 2);
  auto table = tableOf(*page);
  // Scrolling to the top brings the section header with the count on screen.
  table->scrollToRowAtIndexPath({1, 0}, ui::TableViewScrollPosition::Top, false);
  EXPECT_TRUE(headless->findText("2条评论"));
}

// No reply: said, the row stays, and the delete can be tried again.
TEST_F(CommentDeleteTest, ADeleteWithoutAReplySaysSoAndCanBeTriedAgain) {
  auto page = openWithOwn();
  server.setFault("DELETE", cw::kCommentPath, FixtureServer::Fault::Drop);
  deleteRowOf(*page, 502);
  settleNetwork();
  EXPECT_EQ(hudText(), "网络不给力");
  EXPECT_TRUE(hudIsError());
  EXPECT_EQ(ids(*page), (std::vector<int64_t>{500, 501, 502}));
  // Waits five seconds before retrying.
  runFor(5);
  server.setFault("DELETE", cw::kCommentPath, FixtureServer::Fault::None);
  deleteRowOf(*page, 502);
  settleNetwork();
  EXPECT_EQ(server.count("DELETE", cw::kCommentPath), 2u);
  EXPECT_EQ(ids(*page), (std::vector<int64_t>{500, 501}));
  EXPECT_EQ(page->circleMessage()->cc, 2);
}

TEST_F(CommentDeleteTest, ASecondDeleteOfTheSameCommentWhileTheFirstRunsSendsNothing) {
  auto page = openWithOwn();
  server.hold("DELETE", cw::kCommentPath);
  deleteRowOf(*page, 502);
  ASSERT_TRUE(server.waitForHeld("DELETE", cw::kCommentPath, 1));
  // The first delete is still held, so this second confirm must not send another request.
  deleteRowOf(*page, 502);
  runUntil([] { return false; }, 0.3);
  EXPECT_EQ(server.count("DELETE", cw::kCommentPath), 1u);
  server.unhold("DELETE", cw::kCommentPath);
  settleNetwork();
  EXPECT_EQ(ids(*page), (std::vector<int64_t>{500, 501}));
  EXPECT_EQ(page->circleMessage()->cc, 2) << "the count drops once";
}

TEST_F(CommentDeleteTest, TheDeletedCommentIsFoundByItsIdAfterTheListChanged) {
  auto page = openWithOwn();
  server.hold("DELETE", cw::kCommentPath);
  deleteRowOf(*page, 502);
  ASSERT_TRUE(server.waitForHeld("DELETE", cw::kCommentPath, 1));
  // The list is loaded again meanwhile, with a new comment at the top.
  json comments = cw::commentList(0, 3);
  // Comment 499 is put at the top while the delete is held, which moves 502 from row 2 to row 3.
  // The reply must remove 502 by its id, not by the row where the delete started.
  comments.insert(comments.begin(), cw::comment(499, 23, "用户23", "新来的"));
  server.on("GET", cw::kDetailLessPath, cw::ok({{"comments", comments}, {"praisers", json::array()}}));
  page->getNewCommentData();
  settleNetwork(1);
  ASSERT_EQ(ids(*page), (std::vector<int64_t>{499, 500, 501, 502}));
  server.unhold("DELETE", cw::kCommentPath);
  settleNetwork();
  EXPECT_EQ(ids(*page), (std::vector<int64_t>{499, 500, 501}));
  EXPECT_EQ(page->circleMessage()->cc, 2);
  // Row 2 now shows comment 501's author line, so no other row was removed.
  EXPECT_EQ(shownName(*page, 2), "用户22 回复 用户21");
}

TEST_F(CommentDeleteTest, ARefusedOrFailedDeletionKeepsTheRow) {
  auto page = openWithOwn();
  server.on("DELETE", cw::kCommentPath, cw::refused("不能删除"));
  deleteRowOf(*page, 502);
  settleNetwork();
  EXPECT_EQ(ids(*page), (std::vector<int64_t>{500, 501, 502}));
  EXPECT_EQ(page->circleMessage()->cc, 3);
  // A refusal shows the server's message as an error and leaves the row and the count as they
  // were.
  EXPECT_EQ(hudText(), "不能删除");
  EXPECT_TRUE(hudIsError());
  // Clears the HUD so the dropped-reply step below starts without the previous message.
  clearMessage();

  server.setFault("DELETE", cw::kCommentPath, FixtureServer::Fault::Drop);
  deleteRowOf(*page, 502);
  settleNetwork();
  EXPECT_EQ(ids(*page), (std::vector<int64_t>{500, 501, 502}));
  EXPECT_EQ(page->circleMessage()->cc, 3);

  // Cancel sends nothing.
  server.clearRequests();
  auto cell = rowCell(*page, 2);
  ASSERT_TRUE(cell);
  cell->deletBtn.lock()->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
  headless->settle();
  // Cancelling the same alert must send no DELETE at all.
  ASSERT_TRUE(headless->tapText("取消"));
  runFor(0.5);
  settleNetwork();
  EXPECT_EQ(server.count("DELETE", cw::kCommentPath), 0u);
}

// MARK: keyboards and broadcasts

TEST_F(CommentInputTest, TheSwitchSwapsKeyboardsAndRefocusesAfterATenthOfASecond) {
  auto page = open();
  focus(*page);
  auto field = input(*page);
  auto switchButton = viewNamed<ui::Button>(*page, "emoticonBtn");
  ASSERT_TRUE(headless->tapIdentifier("emoticonBtn"));
  EXPECT_TRUE(std::dynamic_pointer_cast<QVEmotionKeyboard>(field->inputView()));
  // The emoticon keyboard is 375 × 216, and the switch button's image changes to the keyboard
  // icon.
  EXPECT_EQ(field->inputView()->frame().size, (ui::Size{375, 216}));
  EXPECT_EQ(switchButton->currentBackgroundImage()->name(), "ic_details_keyboard");
  // The input resigns at once and takes focus back after 0.1 seconds: still unfocused at 0.05,
  // focused by 0.11.
  EXPECT_FALSE(field->isFirstResponder());
  runFor(0.05);
  EXPECT_FALSE(field->isFirstResponder());
  runFor(0.06);
  EXPECT_TRUE(field->isFirstResponder());

  // A key of the emoticon keyboard goes into the input.
  headless->settle();
  ASSERT_TRUE(headless->tapIdentifier("emotion_[大笑]"));
  // The input's full text holds the emoticon's code.
  EXPECT_EQ(field->fullTextView(), "[大笑]");

  ASSERT_TRUE(headless->tapIdentifier("emoticonBtn"));
  // No input view means the system keyboard is back, with the expression icon on the switch.
  EXPECT_FALSE(field->inputView());
  EXPECT_EQ(switchButton->currentBackgroundImage()->name(), "ic_details_expression");
  runFor(0.11);
  EXPECT_TRUE(field->isFirstResponder());
}

TEST_F(CommentInputTest, TheInputBarRisesWithTheKeyboard) {
  auto page = open();
  auto* bar = viewNamed(*page, "bottomSendBtn")->superview();
  const double bottom = page->view()->bounds().height();
  EXPECT_DOUBLE_EQ(bar->frame().maxY(), bottom);
  focus(*page);
  runFor(0.3);
  // When the input is focused, the bar moves up by exactly the keyboard's height.
  EXPECT_DOUBLE_EQ(bar->frame().maxY(), bottom - ui::Keyboard::kHeight);
  // Dragging the table puts the keyboard away.
  auto table = tableOf(*page);
  page->scrollViewWillBeginDragging(table);
  runFor(0.3);
  EXPECT_FALSE(input(*page)->isFirstResponder());
  EXPECT_DOUBLE_EQ(bar->frame().maxY(), bottom);
}

TEST_F(CommentInputTest, BroadcastsReachOnlyTheInputInUseAndThePageOnScreen) {
  // The lower page keeps a typed draft but loses focus once other pages cover it.
  auto lower = open();
  typeText(*lower, "草稿");
  // A trends page and another detail page above it.
  nav->pushViewController(std::make_shared<ui::ViewController>(), false);
  auto upper = open(cw::messageRecord(102, 1));
  ASSERT_FALSE(input(*lower)->isFirstResponder());

  // No input is focused at this point, so the emoticon must reach neither the upper page nor the
  // lower page's draft.
  emoticon("[微笑]");
  EXPECT_EQ(input(*upper)->fullTextView(), "") << "the upper input is not in use yet";
  EXPECT_EQ(input(*lower)->fullTextView(), "草稿");

  // The comment notification focuses only the input on the page on screen.
  fnd::NotificationCenter::defaultCenter().post(QVHealthCircleCell::kCommentNotification);
  headless->settle();
  EXPECT_TRUE(input(*upper)->isFirstResponder());
  EXPECT_FALSE(input(*lower)->isFirstResponder());

  emoticon("[微笑]");
  emoticon("[大笑]");
  // The delete notification removes the last emoticon from the focused input only.
  fnd::NotificationCenter::defaultCenter().post(QVEmotionKeyboard::kDidDeleteNotification);
  EXPECT_EQ(input(*upper)->fullTextView(), "[微笑]");
  EXPECT_EQ(input(*lower)->fullTextView(), "草稿") << "a lower page keeps its draft";
}

}  // namespace
