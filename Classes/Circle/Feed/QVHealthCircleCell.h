#pragma once
// One post wherever posts are listed (the circle feeds, a user's trends lists, the head of the
// detail page): portrait, name, sex, time, the text with its emoticons, the task tags, the photo
// grid, and praise, comment, delete (own posts) and share. Laid out by its interface file
// ("QVHealthCircleCell"); the rows below the header follow the post's cached row height.
//
// Praise and withdrawal show at once; the post takes the new count only from a status-0 reply,
// and anything else says the failure and puts the cell back to the post's `hp` and `pc`; after
// a reply that never came, the post is asked for again and shows what the server holds. A
// praise the server holds is announced as "QVPraiseChangedNoti" {"Cid", "Mid"}. A deleted post is announced
// as "DeleteHealthCircleNoti" {"Row", "Cid", "Mid"}; lists remove it by "Mid".
//
// Share opens a full-screen panel in its own window above every alert; a platform button shares
// the post's text (emoticons written back as their codes) with the poster's portrait, fetched
// without holding up the screen and given up after kPortraitTimeout seconds.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Mapper.h"
#include "ui/Nib.h"
#include "ui/TableViewCell.h"

namespace ui {
class Button;
class ImageView;
class Label;
class LayoutConstraint;
class Window;
}  // namespace ui
class QVCircleMessage;
class QVCircleCollectionView;
class RBAttributeLabel;

// The post a praise or deletion broadcast names ("Mid"), mapped where the broadcast is heard.
struct QVPostNotice {
  std::optional<int64_t> mid;  // none when the broadcast names no post
  void set_mid(int64_t value) { mid = value; }
  static const fnd::Fields<QVPostNotice>& mapping();
};

class QVHealthCircleCell : public ui::TableViewCell, public ui::NibAwakable {
 public:
  QVHealthCircleCell();
  ~QVHealthCircleCell() override;

  // The cell of the interface file (hosts that are not tables).
  static std::shared_ptr<QVHealthCircleCell> healthCircleCell();

  std::weak_ptr<ui::ImageView> headerImageView;
  std::weak_ptr<ui::Label> nameLabel;
  std::weak_ptr<ui::ImageView> sexImageView;
  std::weak_ptr<ui::Label> publishTimeLabel;
  std::weak_ptr<ui::Label> contentLabel;
  std::weak_ptr<RBAttributeLabel> taskTipsLabel;
  std::weak_ptr<ui::Button> deletBtn;  // tag 5001
  std::weak_ptr<ui::Button> zanBtn;
  std::weak_ptr<ui::Button> commentBtn;
  std::weak_ptr<ui::Button> shareBtn;  // tag 5300
  std::weak_ptr<QVCircleCollectionView> CollectionView;
  std::shared_ptr<ui::LayoutConstraint> colltionviewHConstraint;
  std::shared_ptr<ui::LayoutConstraint> collectionViewWConstraint;

  std::shared_ptr<QVCircleMessage> circleMessage;
  int64_t clickRow = 0;
  std::function<void(const std::shared_ptr<QVCircleMessage>&)> jumpDidClick;
  bool prised = false;
  bool isprised() const { return prised; }
  // The share panel's window while it shows.
  const std::shared_ptr<ui::Window>& overlayWindow() const { return window_; }

  void setCircleMessage(std::shared_ptr<QVCircleMessage> message);
  void setClickRow(int64_t row) { clickRow = row; }
  void setJumpDidClick(std::function<void(const std::shared_ptr<QVCircleMessage>&)> handler) {
    jumpDidClick = std::move(handler);
  }

  void zanBtnClick(ui::Button* sender);
  void commentBtnClick(ui::Button* sender);
  void toolBarBtnClick(ui::Button* sender);
  void jumpClick();
  static void setupButtonTitle(ui::Button& button, int64_t count, const std::string& placeholdertext);
  // The counter title of setupButtonTitle.
  static std::string counterTitle(int64_t count, const std::string& placeholdertext);

  void buttonClick(ui::Button* sender);
  void removeCustomWindow();

  // What a share hands over: the post's text with its emoticons as codes, else the default text.
  static std::string shareText(const QVCircleMessage& message);

  void awakeFromNib() override;
  void layoutSubviews() override;
  void prepareForReuse() override;

  static constexpr const char* kReuseIdentifier = "healthCell";
  static constexpr const char* kDeleteNotification = "DeleteHealthCircleNoti";
  static constexpr const char* kCommentNotification = "CommentVCClickNoti";
  // A praise or withdrawal the server holds: {"Cid", "Mid"}.
  static constexpr const char* kPraiseNotification = "QVPraiseChangedNoti";
  static constexpr const char* kDefaultShareText = "我发布了健康动态，快来看看吧~";
  static constexpr double kPortraitTimeout = 15;
  static constexpr int kDeleteTag = 5001;
  static constexpr int kShareTag = 5300;

 private:
  void showPraised(bool praised);
  void sendPraise(bool praise);
  void deleteMessage(bool fromDetailPage);
  void share(int tag);
  std::shared_ptr<ui::Window> window_;
};
