#pragma once
// The post detail page ("详情"): the post in a post cell at the top, the strip of users who
// praised it, its comments page by page, and an input bar for comments and replies (system or
// emoticon keyboard). Own comments are deleted from their rows.
//
// Opened by a row tap in a feed or a user's posts (setCircleMessage, setCircleMsgArray), by a
// post cell's comment button (setCircleMessage), or by push routing (setPushCid, setPushMid):
// only that page, the one given pushed ids, carries the close item and asks for the post itself
// (GET detail, status 0), at every appearance; it asks for no comment page before it has the
// post, so the detail reply's lists are the ones shown.
//
// Replies change the page only with status 0; a refusal shows its "msg" in the error style, a
// dropped connection "网络不给力...", and a page left without lists offers to ask again. A
// sent comment clears the input only when the server took it; then the post and its first page are
// loaded again, the post's `cc` taken from the server, paging starts over and goes on to the page holding the new
// comment, which is scrolled into view above the input bar, and the send button turns grey with
// the emptied input. A first page of fewer than ten comments is the whole list: the footer says
// so. A deleted comment is found by its id when the server answers, and the post's `cc` drops
// once for it. A praise or withdrawal of the post that the server holds loads the first page
// again, so the praisers strip shows it. Emoticon keys reach the input only while it is first responder,
// "CommentVCClickNoti" only the page on screen.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Circle/Detail/QVCommentCellDelegate.h"
#include "Circle/Model/QVCircleMessage.h"
#include "Circle/Model/QVCommentModel.h"
#include "Circle/Model/QVPraiseModel.h"
#include "Core/QVRequestGate.h"
#include "foundation/NotificationCenter.h"
#include "ui/Nib.h"
#include "ui/TableView.h"
#include "ui/TextView.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
class LayoutConstraint;
class RefreshFooter;
}  // namespace ui
class QVEmotionKeyboard;
class QVEmotionTextView;
class QVAccount;
class QVHealthCircleCell;

class QVCommentController : public ui::ViewController,
                            public ui::TableViewDataSource,
                            public ui::TableViewDelegate,
                            public QVCommentCellDelegate {
 public:
  QVCommentController();
  ~QVCommentController() override;

  // Set by the opener before the push.
  void setCircleMessage(std::shared_ptr<QVCircleMessage> message) { circleMessage_ = std::move(message); }
  void setCircleMsgArray(std::vector<std::shared_ptr<QVCircleMessage>> list) { circleMsgArray_ = std::move(list); }
  // The post shown (a push-opened page has one once the detail reply came).
  const std::shared_ptr<QVCircleMessage>& circleMessage() const { return circleMessage_; }
  // The opener's list the post came from: held, never changed here.
  const std::vector<std::shared_ptr<QVCircleMessage>>& circleMsgArray() const { return circleMsgArray_; }

  // Push routing's ids; a page given either is the push-opened page.
  void setPushCid(std::string cid) { pushCid_ = std::move(cid); }
  void setPushMid(std::string mid) { pushMid_ = std::move(mid); }
  const std::string& pushCid() const { return pushCid_; }
  const std::string& pushMid() const { return pushMid_; }
  bool isPushOpened() const { return !pushCid_.empty() || !pushMid_.empty(); }

  // The comments and praisers shown.
  const std::vector<std::shared_ptr<QVCommentModel>>& comtArray() const { return comtArray_; }
  const std::vector<std::shared_ptr<QVPraiseModel>>& praiseArray() const { return praiseArray_; }
  // The last comment page asked for with "pn" (0: the first page, asked for without one).
  int lastPageAsked() const { return page_; }

  // The post cell in the table's header.
  std::shared_ptr<QVHealthCircleCell> headerCell() const { return headerCell_; }
  ui::RefreshFooter* footer() const { return footer_.get(); }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void setupHeaderView();
  // The first page again; `withCount` asks for the post too and takes its comment count.
  void getNewCommentData(bool withCount = false);
  void getMoreCommentData();
  void messageDetailOfCommment();
  void rebackToRootViewAction();
  void praiseBtnClick(ui::Button* sender);

  // The input bar.
  void commentBtnClick(ui::Button* sender);
  void emoticonBtn(ui::Button* sender);
  void CommentVCClick();
  void emotionDidSelected(const fnd::Json& userInfo);
  void EmotiondidDele();
  void keboardWillChangFrame(const fnd::Json& userInfo);

  // Table.
  int numberOfSectionsInTableView(ui::TableView* tableView) override;
  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  std::optional<double> heightForHeaderInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView* tableView, int section) override;
  void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  void scrollViewWillBeginDragging(ui::ScrollView* scrollView) override;

  // What the input's delegate is asked at each change: the return key sends.
  bool textViewShouldChangeText(ui::TextView& textView, ui::TextRange range, const std::string& replacement);

  // A row's delete button.
  void commentCell(QVCommentCell& cell, ui::Button* deleteBtn) override;

  static constexpr const char* kDetailPath = "/rest/3.0/message/detail/";
  static constexpr const char* kFirstPagePath = "/rest/3.0/message/detail/less/";
  static constexpr const char* kCommentPath = "/rest/3.0/message/comment/";
  static constexpr const char* kPlaceholder = "评论";
  // The server's comment page: a first page holding fewer is the whole list.
  static constexpr std::size_t kCommentsPerPage = 10;
  static constexpr double kPraiseBandHeight = 10;
  static constexpr double kCountHeaderHeight = 30;

 private:
  friend std::vector<ui::NibObject> buildCommentPage(ui::Responder* owner);

  // Both lists from a reply's "result" object; paging starts over.
  void replaceLists(const fnd::Json& result);
  // A first page or post that failed to come while the page shows no lists: what was said over
  // "点击重试" under the post, which asks again.
  void listsFailed(const std::string& said);
  void restartPaging();
  // After the lists changed: the table's offset back inside its content, and the comment just
  // sent in view once a loaded page holds it (the next page is asked for until one does).
  void showSentComment();
  // The post cell's comment button and the count view after `cc` changed.
  void showCommentCount();
  // The send button's look: grey while the input is empty.
  void showSendState(bool empty);
  void sendComment();
  void deleteComment(const std::shared_ptr<QVCommentModel>& comment);
  // The profile gate: true (and the profile page pushed) while the user has no nickname.
  bool stoppedByProfileGate();
  void pushTrends(const std::string& pp, const std::string& pn, int psex, int64_t userid);

  class InputDelegate;
  // Outlets of the interface file.
  std::weak_ptr<ui::TableView> tableview;
  std::weak_ptr<QVEmotionTextView> bottomTextView;
  std::weak_ptr<ui::Button> bottomSendBtn;
  std::weak_ptr<ui::Button> emoticonBtnOutlet;  // the keyboard switch ("emoticonBtn")
  std::shared_ptr<ui::LayoutConstraint> bottomConstraint;
  std::shared_ptr<QVCircleMessage> circleMessage_;
  std::vector<std::shared_ptr<QVCircleMessage>> circleMsgArray_;
  std::vector<std::shared_ptr<QVCommentModel>> comtArray_;
  std::vector<std::shared_ptr<QVPraiseModel>> praiseArray_;
  int page_ = 0;
  // The latest comment-page request's parameters: the stale-reply guard compares identity.
  std::shared_ptr<const fnd::Json> params_;
  // The reply target: the comment whose row was tapped last.
  std::shared_ptr<QVCommentModel> cmt_;
  std::shared_ptr<QVEmotionKeyboard> emoticonKeyboard_;
  std::string pushCid_, pushMid_;
  std::shared_ptr<InputDelegate> inputDelegate_;
  std::shared_ptr<QVHealthCircleCell> headerCell_;
  std::shared_ptr<ui::RefreshFooter> footer_;
  std::vector<fnd::NotificationCenter::Token> observers_;
  QVRequestGate commentGate_;
  // Comments whose deletion is on its way, and those the server has deleted (`cc` drops once).
  std::set<int64_t> deleting_, deleted_;
  // The comment the server took last, until the list shows it.
  std::optional<int64_t> sentComment_;
  // The signed-in user as the last comments came in: rows made while scrolling read no archive.
  std::shared_ptr<QVAccount> signedIn_;
};
