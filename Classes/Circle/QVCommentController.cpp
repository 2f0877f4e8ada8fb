/*
 * Runs a post's detail page. The post sits as the table header, a praisers strip in section 0 and
 * the comments in section 1, with an input bar below that sends, replies to and deletes comments.
 * buildCommentPage builds the view tree in code and wires it to the controller's outlets before
 * viewDidLoad. The first page of both lists comes from getNewCommentData or, for a push-opened
 * page, from messageDetailOfCommment. replaceLists then resets paging, and the refresh footer
 * pulls later pages through getMoreCommentData; their replies are dropped once params_ no longer
 * matches. Network callbacks reach the page weakly.
 */
#include "Circle/QVCommentController.h"

#include <algorithm>

#include "Circle/Detail/QVCommentCell.h"
#include "Circle/Detail/QVDetailReply.h"
#include "Circle/Detail/QVPraiseController.h"
#include "Circle/Detail/QVPraiseListCell.h"
#include "Circle/Emotion/QVEmotionKeyboard.h"
#include "Circle/Emotion/QVEmotionTextView.h"
#include "Circle/Feed/QVHealthCircleCell.h"
#include "Circle/Trends/QVMyTrendsController.h"
#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVListReply.h"
#include "Core/QVLoadFailure.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Mine/QVMineEntry.h"
#include "foundation/RunLoop.h"
#include "foundation/Text.h"
#include "foundation/UserDefaults.h"
#include "foundation/Weakly.h"
#include "net/Config.h"
#include "net/ImageLoader.h"
#include "ui/AlertController.h"
#include "ui/Animation.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"
#include "ui/LayoutConstraint.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Nib.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"
#include "widgets/ProgressHUD.h"
#include "widgets/PullToRefresh.h"

#include <nlohmann/json.hpp>

namespace {
constexpr ui::Color kInputBarLine = ui::Color::hex(0xd1d1d1);  // the input bar's top line and its field's outline

// Reuse identifiers, registered in viewDidLoad and dequeued in cellForRowAtIndexPath.
constexpr const char* kListCell = "ListCell";
constexpr const char* kCommentCell = "CommentCell";
constexpr const char* kPageFailure = "网络不给力...";
constexpr const char* kSendFailure = "网络不给力";
// Height of the input bar, shared by both layout views and buildCommentPage.
constexpr double kBarHeight = 50;
constexpr double kLoadFailedHeight = 120;

// The page's view: the table above the input bar, which sits bottomConstraint's constant above
// the bottom edge (the keyboard's height while one is up).
class CommentPageView : public ui::View {
 public:
  using ui::View::View;
  // Held weakly: the views are kept alive by the view tree, not by these pointers.
  std::weak_ptr<ui::View> table, bar;
  std::weak_ptr<ui::LayoutConstraint> constraint;

  // Runs on every layout pass. Example: a 603-high page with a 258-point lift puts the bar top at
  // 603 − 258 − 50 = 295, and the table is 295 high. Without a live constraint the lift is 0.
  void layoutSubviews() override {
    ui::View::layoutSubviews();
    const ui::Rect b = bounds();
    auto c = constraint.lock();
    const double lift = c ? c->constant() : 0;
    const double barTop = b.height() - lift - kBarHeight;
    if (auto v = bar.lock()) v->setFrame({0, barTop, b.width(), kBarHeight});
    // The table height is clamped at 0, so a lift taller than the page never gives a negative
    // frame.
    if (auto v = table.lock()) v->setFrame({0, 0, b.width(), std::max(0.0, barTop)});
  }
};

// The input bar: the keyboard switch, the input and the send button across the bar.
class CommentBarView : public ui::View {
 public:
  using ui::View::View;
  std::weak_ptr<ui::View> switchButton, input, send;

  void layoutSubviews() override {
    ui::View::layoutSubviews();
    const double w = bounds().width();
    if (auto v = switchButton.lock()) v->setFrame({10, 10, 30, 30});
    // The input fills the room the switch and the send button leave. On a 375 width it is 375 − 48
    // − 78 = 249 wide and ends at 297, before the button at 305.
    if (auto v = input.lock()) v->setFrame({48, 7, std::max(0.0, w - 48 - 78), 36});
    if (auto v = send.lock()) v->setFrame({w - 70, 7, 60, 36});
  }
};

}  // namespace

// The input's delegate: the page, reached weakly (the table's delegate is the page itself).
class QVCommentController::InputDelegate : public ui::TextViewDelegate {
 public:
  explicit InputDelegate(std::weak_ptr<QVCommentController> page) : page_(std::move(page)) {}
  bool textViewShouldChangeText(ui::TextView& textView, ui::TextRange range, const std::string& replacement) override {
    auto page = page_.lock();
    // Once the page is gone typing simply goes on; otherwise the page decides.
    return !page || page->textViewShouldChangeText(textView, range, replacement);
  }

 private:
  std::weak_ptr<QVCommentController> page_;
};

// Builds the page's views at a fixed 375 by 603, later resized by the autoresizing masks and the
// two layout views. Outlets are named for the nib loader. When `owner` is a QVCommentController,
// the views, the bottom constraint and both button actions are attached to it directly.
std::vector<ui::NibObject> buildCommentPage(ui::Responder* owner) {
  auto* page = dynamic_cast<QVCommentController*>(owner);
  const double W = 375, H = 667 - 64;
  auto root = std::make_shared<CommentPageView>(ui::Rect{0, 0, W, H});
  root->setBackgroundColor(QVPalette::kBackground);
  root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);

  auto table = ui::Nib::outlet(std::make_shared<ui::TableView>(ui::Rect{0, 0, W, H - kBarHeight}), "tableview");
  root->addSubview(table);

  auto bar = std::make_shared<CommentBarView>(ui::Rect{0, H - kBarHeight, W, kBarHeight});
  bar->setBackgroundColor(QVPalette::kInputBar);
  root->addSubview(bar);
  auto topLine = std::make_shared<ui::View>(ui::Rect{0, 0, W, 0.5});
  topLine->setBackgroundColor(kInputBarLine);
  topLine->setAutoresizingMask(ui::FlexibleWidth);
  bar->addSubview(topLine);

  auto switchButton = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{10, 10, 30, 30}), "emoticonBtn");
  switchButton->setBackgroundImage(ui::Image::named("ic_details_expression"));
  bar->addSubview(switchButton);

  auto input = ui::Nib::outlet(std::make_shared<QVEmotionTextView>(ui::Rect{48, 7, W - 126, 36}), "bottomTextView");
  input->setFont(ui::Font::system(15));
  input->setBackgroundColor(ui::Color::white());
  bar->addSubview(input);

  auto send = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{W - 70, 7, 60, 36}), "bottomSendBtn");
  send->setTitle("发送");
  send->setTitleColor(ui::Color::white());
  send->titleLabel()->setFont(ui::Font::system(15));
  send->setBackgroundColor(QVPalette::kInactive);
  send->setCornerRadius(4);
  bar->addSubview(send);

  bar->switchButton = switchButton;
  bar->input = input;
  bar->send = send;
  root->table = table;
  root->bar = bar;
  // Holds the keyboard lift: keboardWillChangFrame sets its constant and CommentPageView reads it
  // on each layout pass.
  auto constraint = std::make_shared<ui::LayoutConstraint>(0);
  constraint->setView(root);
  root->constraint = constraint;

  // Any other owner still gets the views, but nothing is wired and the buttons do nothing.
  if (page) {
    page->setView(root);
    page->tableview = table;
    page->bottomTextView = input;
    page->bottomSendBtn = send;
    page->emoticonBtnOutlet = switchButton;
    page->bottomConstraint = constraint;
    switchButton->addTarget(page, &QVCommentController::emoticonBtn, ui::ControlEvents::TouchUpInside);
    send->addTarget(page, &QVCommentController::commentBtnClick, ui::ControlEvents::TouchUpInside);
  }
  return {root};
}

BEXO_NIB(QVCommentController) { return buildCommentPage(owner); }

QVCommentController::QVCommentController() { setTitle("详情"); }

QVCommentController::~QVCommentController() = default;

void QVCommentController::loadView() { ui::Nib::loadView(*this, "QVCommentController"); }

// Wires the table and the input, subscribes to keyboard, emoticon, comment and praise
// notifications, and starts the first load. Observers are held in observers_ and reach the page
// weakly, so a released page ignores them.
void QVCommentController::viewDidLoad() {
  std::weak_ptr<QVCommentController> weakSelf = sharedAs<QVCommentController>();
  auto& center = fnd::NotificationCenter::defaultCenter();
  auto table = tableview.lock();
  if (table) {
    table->setDataSource(this);
    table->setDelegate(this);
  }

  setupHeaderView();

  if (auto input = bottomTextView.lock()) {
    input->setPlaceholder(kPlaceholder);
    input->setReturnKeyType(ui::ReturnKeyType::Send);
    // Kept in a member so the delegate lives as long as the page does.
    inputDelegate_ = std::make_shared<InputDelegate>(weakSelf);
    input->setDelegate(inputDelegate_);
    input->setBorderWidth(1);
    input->setBorderColor(kInputBarLine);
    input->setCornerRadius(2);
  }
  observers_.push_back(center.addObserver(ui::Keyboard::WillChangeFrameNotification,
                                          fnd::weakly(weakSelf, [](const auto& self, const fnd::Notification& n) {
                                            self->keboardWillChangFrame(n.userInfo);
                                          })));
  observers_.push_back(center.addObserver(QVEmotionKeyboard::kDidSelectNotification,
                                          fnd::weakly(weakSelf, [](const auto& self, const fnd::Notification& n) {
                                            self->emotionDidSelected(n.userInfo);
                                          })));
  observers_.push_back(center.addObserver(
      QVEmotionKeyboard::kDidDeleteNotification,
      fnd::weakly(weakSelf, [](const auto& self, const fnd::Notification&) { self->EmotiondidDele(); })));

  // A push-opened page has no post yet: its first comments come with the detail reply.
  if (circleMessage_) getNewCommentData();
  if (table) {
    // The footer starts hidden; numberOfRowsInSection shows it once comments exist.
    footer_ = ui::RefreshFooter::install(*table, fnd::weakly(weakSelf, &QVCommentController::getMoreCommentData));
    footer_->setHidden(true);
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    table->registerNib(kListCell, "QVPraiseListCell");
    table->registerNib(kCommentCell, "QVCommentCell");
  }
  observers_.push_back(center.addObserver(
      QVHealthCircleCell::kCommentNotification,
      fnd::weakly(weakSelf, [](const auto& self, const fnd::Notification&) { self->CommentVCClick(); })));
  // The praisers strip follows a praise or withdrawal of this post.
  observers_.push_back(center.addObserver(QVHealthCircleCell::kPraiseNotification,
                                          fnd::weakly(weakSelf, [](const auto& self, const fnd::Notification& n) {
                                            if (!self->circleMessage_) return;
                                            // Only notices about this post's id reload the lists;
                                            // a praise on another post leaves this page as it is.
                                            if (fnd::map<QVPostNotice>(n.userInfo).mid != self->circleMessage_->mid) return;
                                            self->getNewCommentData();
                                          })));
}

// Runs on every appearance of a push-opened page, so the close button is set and the detail
// fetched again each time. Other pages do nothing here.
void QVCommentController::viewWillAppear(bool) {
  if (!isPushOpened()) return;
  auto close = ui::BarButtonItem::withImage(ui::Image::named("ic_zhaopianyulan_top_return"));
  close->setTarget(this, &QVCommentController::rebackToRootViewAction);
  navigationItem().setLeftBarButtonItem(close);
  messageDetailOfCommment();
}

// MARK: header and lists

void QVCommentController::setupHeaderView() {
  setTitle("详情");
  auto table = tableview.lock();
  if (!table) return;
  table->setBackgroundColor(QVPalette::kBackground);
  // A push page has no post until its detail arrives, so only the background is set;
  // messageDetailOfCommment calls this again once the post is known.
  if (!circleMessage_) return;
  const double width = ui::Application::screenSize().width;
  auto cell = QVHealthCircleCell::healthCircleCell();
  if (!cell) return;
  const ui::Size grid = circleMessage_->CollectionSize();
  if (cell->colltionviewHConstraint) cell->colltionviewHConstraint->setConstant(grid.height);
  if (cell->collectionViewWConstraint) cell->collectionViewWConstraint->setConstant(grid.width);
  cell->setCircleMessage(circleMessage_);
  const double height = circleMessage_->cellHeight();
  cell->setFrame({0, 0, width, height});
  auto container = std::make_shared<ui::View>(ui::Rect{0, 0, width, height});
  container->addSubview(cell);
  std::weak_ptr<QVCommentController> weakSelf = sharedAs<QVCommentController>();
  // Tapping the poster opens their trends page. The callback ignores its argument and reads the
  // page's current post.
  cell->setJumpDidClick(fnd::weakly(weakSelf, [](const auto& self, const std::shared_ptr<QVCircleMessage>&) {
    if (!self->circleMessage_) return;
    const auto& post = *self->circleMessage_;
    self->pushTrends(post.pp, post.pn, post.psex, post.pid);
  }));
  // Kept so showCommentCount can retitle its comment button later.
  headerCell_ = cell;
  table->setTableHeaderView(container);
}

// Loads the first page of both lists. With `withCount` it asks the detail path instead, used after
// a send so the post's comment count comes back too. Every failure clears sentComment_, so nothing
// waits to scroll to a comment whose reload failed, and a retry is offered only while the lists
// are still empty.
void QVCommentController::getNewCommentData(bool withCount) {
  if (!circleMessage_) return;
  fnd::Json query = {
      {"token", QVAccount::currentToken()}, {"circle_id", circleMessage_->cid}, {"message_id", circleMessage_->mid}};
  std::weak_ptr<QVCommentController> weakSelf = sharedAs<QVCommentController>();
  QVHTTPSessionManager::GETWithPath(
      withCount ? kDetailPath : kFirstPagePath, query, true, true, true,
      fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
        if (!QVDetailReply::accepted(reply, kPageFailure)) {
          self->sentComment_.reset();
          return self->listsFailed(QVLoadFailure::said(&reply, kPageFailure));
        }
        // No lists in the reply: failed like a dropped connection, not a post nobody answered.
        const fnd::Json* result = QVListReply::object(reply);
        if (!result) {
          self->sentComment_.reset();
          // The reply passed the check but carried no lists, so the error is shown here before the
          // retry.
          ui::ProgressHUD::showError(kPageFailure, ui::ProgressHUDMaskType::Dark);
          return self->listsFailed(kPageFailure);
        }
        const fnd::Json* post = fnd::member(*result, "message");
        const fnd::Json* count = post ? fnd::member(*post, "cc") : nullptr;
        // The count is taken only when it is an integer; a missing or odd value leaves the old
        // count and header as they were.
        if (count && count->is_number_integer() && self->circleMessage_) {
          self->circleMessage_->cc = int(fnd::intValue(*count));
          self->showCommentCount();
        }
        self->replaceLists(*result);
      }),
      [weakSelf](const net::TaskPtr&, const net::Error&) {
        ui::ProgressHUD::showError(kPageFailure, ui::ProgressHUDMaskType::Dark);
        if (auto self = weakSelf.lock()) {
          self->sentComment_.reset();
          self->listsFailed(kPageFailure);
        }
      });
}

// Shows a retry in the table only while both lists are empty; with anything listed, a failure
// keeps the old rows. The retry runs the detail fetch when no post is known yet.
void QVCommentController::listsFailed(const std::string& said) {
  auto table = tableview.lock();
  if (!table || !comtArray_.empty() || !praiseArray_.empty()) return;
  std::weak_ptr<QVCommentController> weakSelf = sharedAs<QVCommentController>();
  QVLoadFailure::offerRetry(*table, said, fnd::weakly(weakSelf, [](const auto& self) {
    if (self->circleMessage_)
      self->getNewCommentData();
    else
      self->messageDetailOfCommment();
  }));
}

// Missing lists read as empty. The signed-in account is read again here, so each row's own-comment
// mark matches the current user.
void QVCommentController::replaceLists(const fnd::Json& result) {
  const fnd::Json* comments = fnd::member(result, "comments");
  const fnd::Json* praisers = fnd::member(result, "praisers");
  comtArray_ = QVCommentModel::arrayFromJson(comments ? *comments : fnd::Json());
  praiseArray_ = QVPraiseModel::arrayFromJson(praisers ? *praisers : fnd::Json());
  signedIn_ = QVAccount::accountFromSandBox();
  restartPaging();
  // Fewer rows than one page holds means there is nothing after them, so the footer stops asking.
  if (footer_ && comtArray_.size() < kCommentsPerPage) footer_->endRefreshingWithNoMoreData();
  if (auto table = tableview.lock()) {
    QVLoadFailure::clearRetry(*table);
    table->reloadData();
  }
  showSentComment();
}

// After a list change, pulls the scroll offset back in range and then looks for the comment just
// sent. If it is listed, the table scrolls to it. If it is not yet loaded, the footer's next page
// starts and its reply calls this again. Otherwise the wait ends. This repeats page by page until
// the comment shows or paging stops.
void QVCommentController::showSentComment() {
  auto table = tableview.lock();
  if (!table) return;
  // Layout first, so maximumContentOffset reflects the new rows.
  table->layoutIfNeeded();
  // A first page after the reader had scrolled through later ones is shorter than the offset.
  const ui::Point offset = table->contentOffset();
  if (!table->isDragging() && offset.y > table->maximumContentOffset().y)
    table->setContentOffset({offset.x, table->maximumContentOffset().y});
  if (!sentComment_) return;
  const int64_t id = *sentComment_;
  auto it = std::find_if(comtArray_.begin(), comtArray_.end(), [id](const auto& c) { return c && c->cid == id; });
  if (it != comtArray_.end()) {
    sentComment_.reset();
    // Comments come oldest first: the page ending with the one just sent is the last page.
    if (std::next(it) == comtArray_.end() && footer_) footer_->endRefreshingWithNoMoreData();
    // Comments are section 1, so the row is the comment's index in comtArray_.
    table->scrollToRowAtIndexPath({1, int(it - comtArray_.begin())}, ui::TableViewScrollPosition::None, true);
  } else if (footer_ && footer_->state() == ui::RefreshState::Idle) {
    footer_->beginRefreshing();
  } else {
    sentComment_.reset();
  }
}

// Updates the header cell's comment button and reloads the table, which rebuilds section 1's count
// header.
void QVCommentController::showCommentCount() {
  if (!circleMessage_) return;
  if (headerCell_)
    if (auto button = headerCell_->commentBtn.lock())
      QVHealthCircleCell::setupButtonTitle(*button, circleMessage_->cc, "评论");
  if (auto table = tableview.lock()) table->reloadData();
}

// The lists hold the first page again: the footer asks for "pn" 1 next, and a later page still
// on its way is dropped by the guard.
void QVCommentController::restartPaging() {
  page_ = 0;
  params_.reset();
  if (footer_) {
    footer_->endRefreshing();
    footer_->resetNoMoreData();
  }
}

// Asks for the next page. page_ is raised before sending and lowered again on every failure, so a
// retry asks for the same page. The query object is the request's identity: its replies apply only
// while params_ still points at it.
void QVCommentController::getMoreCommentData() {
  // Without a post there is nothing to page; the footer is ended so it stops spinning.
  if (!circleMessage_) {
    if (footer_) footer_->endRefreshing();
    return;
  }
  ++page_;
  auto mine = std::make_shared<const fnd::Json>(fnd::Json{{"token", QVAccount::currentToken()},
                                                          {"circle_id", circleMessage_->cid},
                                                          {"message_id", circleMessage_->mid},
                                                          {"pn", page_}});
  params_ = mine;
  std::weak_ptr<QVCommentController> weakSelf = sharedAs<QVCommentController>();
  std::weak_ptr<const fnd::Json> sent = mine;
  // Yields the page only while it is alive and this request is still the latest. A newer request
  // or restartPaging replaces params_, the old query is released, and its reply is ignored, page_
  // change included.
  auto current = [weakSelf, sent]() -> std::shared_ptr<QVCommentController> {
    auto self = weakSelf.lock();
    auto mineNow = sent.lock();
    return self && mineNow && self->params_ == mineNow ? self : nullptr;
  };
  QVHTTPSessionManager::GETWithPath(
      kCommentPath, *mine, true, true, true,
      [current](const net::TaskPtr&, const fnd::Json& reply) {
        auto self = current();
        if (!self) return;
        if (!QVDetailReply::accepted(reply, kPageFailure)) {
          // Refused: nothing changes, the same page is asked again next time.
          --self->page_;
          self->sentComment_.reset();
          if (self->footer_) self->footer_->endRefreshing();
          return;
        }
        const fnd::Json* rows = QVListReply::rows(reply);
        if (!rows) {
          // No list is no last page: failed like a dropped connection.
          self->sentComment_.reset();
          if (self->footer_) self->footer_->endRefreshing();
          --self->page_;
          return ui::ProgressHUD::showError(kPageFailure, ui::ProgressHUDMaskType::Dark);
        }
        auto more = QVCommentModel::arrayFromJson(*rows);
        // An empty page ends the list. Unlike the failure branches, page_ is not lowered here.
        if (more.empty()) {
          self->sentComment_.reset();
          if (self->footer_) self->footer_->endRefreshingWithNoMoreData();
          return;
        }
        // Appended after the loaded comments, so the list stays in the server's order.
        self->comtArray_.insert(self->comtArray_.end(), more.begin(), more.end());
        self->signedIn_ = QVAccount::accountFromSandBox();
        if (auto table = self->tableview.lock()) table->reloadData();
        if (self->footer_) self->footer_->endRefreshing();
        // Starts the next page again while the sent comment is still not among those loaded.
        self->showSentComment();
      },
      [current](const net::TaskPtr&, const net::Error&) {
        auto self = current();
        if (!self) return;
        self->sentComment_.reset();
        if (self->footer_) self->footer_->endRefreshing();
        --self->page_;
        ui::ProgressHUD::showError(kPageFailure, ui::ProgressHUDMaskType::Dark);
      });
}

// Loads a push-opened post from its pushed ids, in this order: the post, then the header, then
// both lists. The order matters because setupHeaderView and replaceLists read circleMessage_.
void QVCommentController::messageDetailOfCommment() {
  fnd::Json query = {{"token", QVAccount::currentToken()}, {"circle_id", pushCid_}, {"message_id", pushMid_}};
  std::weak_ptr<QVCommentController> weakSelf = sharedAs<QVCommentController>();
  QVHTTPSessionManager::GETWithPath(
      kDetailPath, query, true, true, true,
      fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
        if (!QVDetailReply::accepted(reply, kPageFailure))
          return self->listsFailed(QVLoadFailure::said(&reply, kPageFailure));
        const fnd::Json* result = QVListReply::object(reply);
        const fnd::Json* message = result ? fnd::member(*result, "message") : nullptr;
        // A reply without a post object is handled as a network failure and offers the retry.
        if (!message || !message->is_object()) {
          ui::ProgressHUD::showError(kPageFailure, ui::ProgressHUDMaskType::Dark);
          return self->listsFailed(kPageFailure);
        }
        self->circleMessage_ = QVCircleMessage::fromJson(*message);
        self->setupHeaderView();
        self->replaceLists(*result);
      }),
      [weakSelf](const net::TaskPtr&, const net::Error&) {
        ui::ProgressHUD::showError(kPageFailure, ui::ProgressHUDMaskType::Dark);
        if (auto self = weakSelf.lock()) self->listsFailed(kPageFailure);
      });
}

// Closes a push-opened page. It clears the stored "push" value, removes the badge from the
// selected tab of the key window's tab bar, then dismisses.
void QVCommentController::rebackToRootViewAction() {
  auto& defaults = fnd::UserDefaults::standard();
  defaults.setString("push", "");
  defaults.synchronize();
  // The badge is cleared only when the key window's root is a tab bar controller; otherwise only
  // the dismiss runs.
  if (ui::Window* window = ui::Application::shared().keyWindow()) {
    if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(window->rootViewController())) {
      if (auto item = tabs->tabBar()->selectedItemShared()) item->setBadgeValue(std::nullopt);
    }
  }
  dismissViewController(true);
}

// Shared by the header, the comment rows and the praiser avatars; without a navigation controller
// it does nothing.
void QVCommentController::pushTrends(const std::string& pp, const std::string& pn, int psex, int64_t userid) {
  auto nav = navigationController();
  if (!nav) return;
  auto trends = std::make_shared<QVMyTrendsController>();
  trends->setPp(pp);
  trends->setPn(pn);
  trends->setPsex(psex);
  trends->setUserid(userid);
  nav->pushViewController(trends, true);
}

void QVCommentController::praiseBtnClick(ui::Button* sender) {
  // The button's tag is its praiser index. A tag out of range, as after the list was replaced with
  // a shorter one, is ignored.
  if (!sender || sender->tag() < 0 || std::size_t(sender->tag()) >= praiseArray_.size()) return;
  const auto& praiser = *praiseArray_[std::size_t(sender->tag())];
  pushTrends(praiser.perp, praiser.pern, praiser.persex, praiser.perid);
}

// MARK: table

int QVCommentController::numberOfSectionsInTableView(ui::TableView*) { return 2; }

int QVCommentController::numberOfRowsInSection(ui::TableView*, int section) {
  // Side effect: every table reload hides the footer while there are no comments.
  if (footer_) footer_->setHidden(comtArray_.empty());
  // Section 0 is one strip row when anyone praised, and nothing otherwise.
  if (section == 0) return praiseArray_.empty() ? 0 : 1;
  return int(comtArray_.size());
}

std::shared_ptr<ui::TableViewCell> QVCommentController::cellForRowAtIndexPath(ui::TableView* tableView,
                                                                             const ui::IndexPath& ip) {
  if (ip.section == 0) {
    auto cell = tableView->dequeueReusableCell(kListCell, ip);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    auto strip = std::dynamic_pointer_cast<QVPraiseListCell>(cell);
    if (!strip) return cell;
    if (auto label = strip->praiseLabel.lock()) label->setText(std::to_string(praiseArray_.size()) + "人赞了");
    // Only the current praisers: an earlier fill's buttons go first.
    auto content = strip->contentView();
    // Iterates a copy, because removing views changes the live subview list.
    for (const auto& view : std::vector<std::shared_ptr<ui::View>>(content->subviews()))
      if (std::dynamic_pointer_cast<ui::Button>(view)) view->removeFromSuperview();
    for (std::size_t i = 0; i < praiseArray_.size(); ++i) {
      // Avatars are 38 points apart; the third one (i = 2) starts at 15 + 76 = 91.
      auto avatar = std::make_shared<ui::Button>(ui::Rect{15 + 38.0 * double(i), 35, 30, 30});
      avatar->setCornerRadius(15);
      avatar->setClipsToBounds(true);
      // The tag carries the index that praiseBtnClick reads back.
      avatar->setTag(int(i));
      net::setBackgroundImageWithURL(avatar, net::imageHost() + praiseArray_[i]->perp + "!portrait",
                                     ui::ControlState::Normal, ui::Image::named("ic_circle_default avatar"));
      avatar->addTarget(this, &QVCommentController::praiseBtnClick, ui::ControlEvents::TouchUpInside);
      content->addSubview(avatar);
    }
    return cell;
  }
  auto cell = tableView->dequeueReusableCell(kCommentCell, ip);
  auto row = std::dynamic_pointer_cast<QVCommentCell>(cell);
  // A cell of another type, or a row past the list, is returned unfilled.
  if (!row || std::size_t(ip.row) >= comtArray_.size()) return cell;
  const auto& comment = comtArray_[std::size_t(ip.row)];
  // The second argument is true only for the signed-in user's own comment.
  row->setComment(comment, comment && signedIn_ && signedIn_->user_id == comment->cerid);
  row->commentdelete = this;
  row->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  // Set once per cell. The callback takes the comment as its argument, so a reused cell needs no
  // new callback.
  if (!row->cmtJumpDidClick) {
    std::weak_ptr<QVCommentController> weakSelf = sharedAs<QVCommentController>();
    row->cmtJumpDidClick = fnd::weakly(weakSelf, [](const auto& self, const std::shared_ptr<QVCommentModel>& comment) {
      self->pushTrends(comment->cerp, comment->cern, comment->cersex, comment->cerid);
    });
  }
  return cell;
}

std::optional<double> QVCommentController::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& ip) {
  if (ip.section == 0) return QVPraiseListCell::kHeight;
  // A row past the list gets height 0 instead of an index out of range.
  if (std::size_t(ip.row) >= comtArray_.size()) return 0.0;
  return comtArray_[std::size_t(ip.row)]->cellHeight();
}

std::optional<double> QVCommentController::heightForHeaderInSection(ui::TableView*, int section) {
  // Heights follow the same empty checks as viewForHeaderInSection, so an empty section takes no
  // space.
  if (section == 0) return praiseArray_.empty() ? 0.0 : kPraiseBandHeight;
  return comtArray_.empty() ? 0.0 : kCountHeaderHeight;
}

std::shared_ptr<ui::View> QVCommentController::viewForHeaderInSection(ui::TableView*, int section) {
  const double width = ui::Application::screenSize().width;
  if (section == 0) {
    if (praiseArray_.empty()) return nullptr;
    auto band = std::make_shared<ui::View>(ui::Rect{0, 0, width, kPraiseBandHeight});
    band->setBackgroundColor(QVPalette::kBackground);
    return band;
  }
  if (comtArray_.empty()) return nullptr;
  auto header = std::make_shared<ui::View>(ui::Rect{0, 0, width, kCountHeaderHeight});
  header->setBackgroundColor(ui::Color::white());
  auto icon = std::make_shared<ui::ImageView>(ui::Rect{10, 8, 18, 15});
  icon->setImage(ui::Image::named("ic_circle_comment"));
  header->addSubview(icon);
  auto count = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{35, 8, 60, 15}), "commentCountLabel");
  count->setTextColor(QVPalette::kTextHint);
  count->setFont(ui::Font::system(12));
  // The count is the post's cc, not the number of comments loaded, so it includes pages not
  // fetched yet.
  count->setText(std::to_string(circleMessage_ ? circleMessage_->cc : 0) + "条评论");
  header->addSubview(count);
  return header;
}

// Section 0 opens the full praisers list. A comment row makes that comment the reply target in
// cmt_ and focuses the input with a reply placeholder.
void QVCommentController::didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) {
  if (ip.section == 0) {
    tableView->deselectRowAtIndexPath(ip, false);
    auto nav = navigationController();
    if (!nav || !circleMessage_) return;
    auto praisers = std::make_shared<QVPraiseController>();
    praisers->setMid(circleMessage_->mid);
    nav->pushViewController(praisers, true);
    return;
  }
  if (std::size_t(ip.row) >= comtArray_.size()) return;
  cmt_ = comtArray_[std::size_t(ip.row)];
  if (auto input = bottomTextView.lock()) {
    input->becomeFirstResponder();
    input->setPlaceholder("回复 " + cmt_->cern + "的评论");
  }
}

void QVCommentController::scrollViewWillBeginDragging(ui::ScrollView* scrollView) {
  // Only the table's drags: the input is a scroll view too.
  if (scrollView && scrollView == tableview.lock().get()) view()->endEditing(true);
}

// MARK: input bar

bool QVCommentController::stoppedByProfileGate() { return QVProfileGate(navigationController().get()); }

void QVCommentController::commentBtnClick(ui::Button*) {
  if (stoppedByProfileGate()) return;
  sendComment();
}

bool QVCommentController::textViewShouldChangeText(ui::TextView& textView, ui::TextRange range,
                                                    const std::string& replacement) {
  // Return is taken as send and never inserted. Any other edit passes, and the send button's
  // colour follows whether the text will be empty.
  if (replacement == "\n") {
    if (!stoppedByProfileGate()) sendComment();
    return false;
  }
  const std::size_t length = fnd::utf16Length(textView.text());
  // Units left after the replaced range is removed, clamped at 0. Example: deleting the only
  // character of a one-unit text leaves 0, and with no replacement the button turns inactive.
  const std::size_t kept = length - std::min(length, range.length);
  showSendState(kept == 0 && replacement.empty());
  return true;
}

void QVCommentController::showSendState(bool empty) {
  if (auto send = bottomSendBtn.lock()) send->setBackgroundColor(empty ? QVPalette::kInactive : QVPalette::kAccent);
}

// Posts the input's full text to this post, as a reply to cmt_'s author or, with "-1", as a plain
// comment. commentGate_ lets one send through at a time; `pass` is held by both callbacks until
// one of them runs.
void QVCommentController::sendComment() {
  auto input = bottomTextView.lock();
  if (!input || !circleMessage_) return;
  const std::string text = input->fullTextView();
  if (text.empty()) return;
  // An empty pass means a send is already on its way, so this one is dropped.
  auto pass = commentGate_.enter();
  if (!pass) return;
  fnd::Json body = {{"token", QVAccount::currentToken()},
                    {"circle_id", circleMessage_->cid},
                    {"message_id", circleMessage_->mid},
                    {"comment", text},
                    {"replier_id", cmt_ ? fnd::Json(cmt_->cerid) : fnd::Json("-1")}};
  input->resignFirstResponder();
  std::weak_ptr<QVCommentController> weakSelf = sharedAs<QVCommentController>();
  QVHTTPSessionManager::POSTWithPath(
      kCommentPath, body, true, true, true,
      fnd::weakly(weakSelf, [pass](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
        if (!QVDetailReply::accepted(reply, kSendFailure)) return;
        // The draft goes only once the server has the comment.
        if (auto field = self->bottomTextView.lock()) field->setText("");
        self->showSendState(true);
        // The new comment's id lets showSentComment find it after the reload and scroll to it.
        const fnd::Json* id = fnd::member(QVReplyStatus::result(reply), "cid");
        if (id) self->sentComment_ = fnd::intValue(*id);
        // The count is the server's, not ours plus one: a retried comment the server had already
        // stored may be in the count the page was opened with.
        self->getNewCommentData(true);
      }),
      [pass](const net::TaskPtr&, const net::Error&) { ui::ProgressHUD::showError(kSendFailure, ui::ProgressHUDMaskType::Dark); });
}

// Switches the input between the emoticon keyboard and the system one, and swaps the button's
// image to show the other choice. The emoticon keyboard is made on first use and kept.
void QVCommentController::emoticonBtn(ui::Button* sender) {
  auto input = bottomTextView.lock();
  if (!input) return;
  if (emoticonKeyboard_ && input->inputView() == emoticonKeyboard_) {
    input->setInputView(nullptr);
    if (sender) sender->setBackgroundImage(ui::Image::named("ic_details_expression"));
  } else {
    if (!emoticonKeyboard_)
      emoticonKeyboard_ = std::make_shared<QVEmotionKeyboard>(
          ui::Rect{0, 0, ui::Application::screenSize().width, QVEmotionKeyboard::kHeight});
    input->setInputView(emoticonKeyboard_);
    if (sender) sender->setBackgroundImage(ui::Image::named("ic_details_keyboard"));
  }
  // Resigning first is what lets the new input view appear. The refocus waits 0.1 s and holds the
  // field weakly, so a closed page is not refocused.
  input->resignFirstResponder();
  // The chosen keyboard slides in when the input takes the focus again.
  std::weak_ptr<QVEmotionTextView> weakInput = input;
  fnd::dispatchAfter(0.1, fnd::weakly(weakInput, [](const auto& field) { field->becomeFirstResponder(); }));
}

// Answers the feed cell's comment notice, which every open detail page receives.
void QVCommentController::CommentVCClick() {
  // Only the page on screen: a page lower on the stack keeps its input as it is.
  if (!isVisible()) return;
  if (auto input = bottomTextView.lock()) input->becomeFirstResponder();
}

void QVCommentController::emotionDidSelected(const fnd::Json& userInfo) {
  auto input = bottomTextView.lock();
  // Only a focused input takes an emoticon; a notice meant for another field changes nothing here.
  if (!input || !input->isFirstResponder()) return;
  const fnd::Json* emotion = fnd::member(userInfo, QVEmotionKeyboard::kSelectEmotionKey);
  if (!emotion || !emotion->is_object()) return;
  input->insertEmotion(QVEmotions::fromJson(*emotion));
}

void QVCommentController::EmotiondidDele() {
  auto input = bottomTextView.lock();
  if (input && input->isFirstResponder()) input->deleteBackward();
}

// Lifts the input bar by the part of the screen the keyboard's end frame covers. Example: an end
// frame at y 409 on a 667-high screen gives 258, and one below the screen gives 0. The new layout
// runs within the keyboard's animation duration.
void QVCommentController::keboardWillChangFrame(const fnd::Json& userInfo) {
  if (!bottomConstraint) return;
  const ui::Rect end = ui::Keyboard::frameFromUserInfo(userInfo);
  const double lift = std::max(0.0, ui::Application::screenSize().height - end.y());
  bottomConstraint->setConstant(lift);
  const double duration = fnd::doubleValue(userInfo, ui::Keyboard::kDurationKey);
  std::weak_ptr<QVCommentController> weakSelf = sharedAs<QVCommentController>();
  ui::animate(duration, fnd::weakly(weakSelf, [](const auto& self) { self->view()->layoutIfNeeded(); }));
}

// MARK: deleting own comments

void QVCommentController::commentCell(QVCommentCell& cell, ui::Button*) {
  // The comment itself, not its row: the list may be reloaded before "确定".
  std::shared_ptr<QVCommentModel> comment = cell.comment;
  if (!comment) return;
  // The confirm action holds the comment strongly and the page weakly.
  auto alert = std::make_shared<ui::AlertController>("", "确定要删除吗？");
  alert->addAction(ui::AlertAction::make("取消", ui::AlertActionStyle::Cancel));
  std::weak_ptr<QVCommentController> weakSelf = sharedAs<QVCommentController>();
  alert->addAction(ui::AlertAction::make(
      "确定", ui::AlertActionStyle::Default,
      fnd::weakly(weakSelf, [comment](const auto& self, auto&) { self->deleteComment(comment); })));
  presentViewController(alert, true);
}

// Sends one delete request per comment id; deleting_ blocks a second request while one is pending.
// On success the row is removed if it is still listed, and the post's count drops once per id
// recorded in deleted_.
void QVCommentController::deleteComment(const std::shared_ptr<QVCommentModel>& comment) {
  if (!circleMessage_) return;
  const int64_t id = comment->cid;
  // One deletion of a comment at a time.
  if (!deleting_.insert(id).second) return;
  fnd::Json query = {{"token", QVAccount::currentToken()},
                     {"message_id", circleMessage_->mid},
                     {"commenter_id", comment->cerid},
                     {"comment_id", id}};
  std::weak_ptr<QVCommentController> weakSelf = sharedAs<QVCommentController>();
  QVHTTPSessionManager::DELETEWithPath(
      kCommentPath, query, true, true, true,
      fnd::weakly(weakSelf, [id](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
        self->deleting_.erase(id);
        if (!QVDetailReply::accepted(reply)) return;
        auto& list = self->comtArray_;
        auto it = std::find_if(list.begin(), list.end(), [id](const auto& c) { return c && c->cid == id; });
        auto table = self->tableview.lock();
        if (it != list.end()) {
          const int row = int(it - list.begin());
          list.erase(it);
          // Removes just that row without a full reload; section 1 row indices match comtArray_
          // indices.
          if (table) table->deleteRowsAtIndexPaths({ui::IndexPath{1, row}});
        }
        // deleted_ makes a repeated success for the same id, such as a second try after a lost
        // reply, lower the count only once.
        if (self->deleted_.insert(id).second && self->circleMessage_) self->circleMessage_->cc -= 1;
        self->showCommentCount();
      }),
      [weakSelf, id](const net::TaskPtr&, const net::Error&) {
        // The comment stays listed; a second try is answered as the first was, should the server
        // have deleted it.
        ui::ProgressHUD::showError(kSendFailure, ui::ProgressHUDMaskType::Dark);
        if (auto self = weakSelf.lock()) self->deleting_.erase(id);
      });
}
