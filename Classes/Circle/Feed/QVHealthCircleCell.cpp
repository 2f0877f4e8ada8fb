/*
 * Shows one circle post as a list row and acts on its toolbar. The nib builder makes the views and
 * the cell's fields point at them. `awakeFromNib` makes the avatar, name and time open the
 * poster's page. `setCircleMessage` fills the views and `layoutSubviews` places them from the
 * bottom up. A praise tap shows its result at once and is then settled by the reply, or by asking
 * for the post again. A delete posts a notification once the server agrees. A share opens a panel
 * whose window the cell keeps in `window_` and closes on reuse or destruction.
 */
#include "Circle/Feed/QVHealthCircleCell.h"

#include "Circle/Emotion/QVTextAttachment.h"
#include "Circle/Feed/QVCircleCollectionView.h"
#include "Circle/Model/QVCircleMessage.h"
#include "Circle/Views/QVSexIcon.h"
#include "Circle/QVCommentController.h"
#include "Circle/Views/RBAttributeLabel.h"
#include "Core/QVAccount.h"
#include "Core/QVAppInfo.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Core/QVSharePanel.h"
#include "Core/UIViewExtension.h"
#include "Mine/QVMineEntry.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/Weakly.h"
#include "net/Config.h"
#include "net/ImageLoader.h"
#include "services/Share.h"
#include "ui/AlertController.h"
#include "ui/Animation.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LayoutConstraint.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"
#include "widgets/ProgressHUD.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

// One field: the value under "mid" goes to the notice through `set_mid`.
const fnd::Fields<QVPostNotice>& QVPostNotice::mapping() {
  static const fnd::Fields<QVPostNotice> fields{{"mid", "Mid", &QVPostNotice::set_mid}};
  return fields;
}

namespace {

constexpr const char* kPraisePath = "/rest/3.0/message/praise/";
constexpr const char* kMessagePath = "/rest/3.0/message/";
constexpr const char* kPraiseFailure = "点赞失败";
constexpr const char* kUnpraiseFailure = "取消点赞失败";
constexpr const char* kDeleteFailure = "删除失败";
constexpr const char* kShareTitle = "Quovia健康-健康圈";
constexpr int kWechatWebPage = 4;
// Layout constants: a 53-point header above the text, a 45-point toolbar at the bottom, 5 points
// between the tags and the toolbar, and an 11-point side margin.
constexpr double kHeaderHeight = 53, kToolbarHeight = 45, kTagsGap = 5, kSide = 11;

// A toolbar button that is also registered as a nib outlet under `name`; its grey 13-point title
// sits 6 points right of its image.
std::shared_ptr<ui::Button> toolButton(const ui::Rect& frame, const char* image, const char* name) {
  auto b = ui::Nib::outlet(std::make_shared<ui::Button>(frame), name);
  b->setImage(ui::Image::named(image));
  b->setTitleColor(QVPalette::kTextHint);
  b->titleLabel()->setFont(ui::Font::system(13));
  b->setTitleEdgeInsets({0, 6, 0, 0});
  return b;
}

// The profile gate of the cell's buttons: false (and the profile page pushed) while it stops the user.
bool passesProfileGate(const ui::View& from) {
  return !QVProfileGate(UIViewExtension::getCurrentNavController(from).get());
}

// The parameters that praise, unpraise and the detail re-fetch all send.
fnd::Json messageParams(const QVCircleMessage& m) {
  return {{"token", QVAccount::currentToken()}, {"message_id", m.mid}, {"circle_id", m.cid}};
}

// Pages that list the post's praisers show them again.
void announcePraise(const QVCircleMessage& m) {
  fnd::NotificationCenter::defaultCenter().post(QVHealthCircleCell::kPraiseNotification, nullptr,
                                                {{"Cid", m.cid}, {"Mid", m.mid}});
}

}  // namespace

BEXO_NIB(QVHealthCircleCell) {
  // H is only the build height. The gap view's flexible top margin keeps it as the last 8 points
  // at whatever height the row gets.
  const double W = ui::Application::screenSize().width, H = 300;
  auto cell = std::make_shared<QVHealthCircleCell>();
  cell->setFrame({0, 0, W, H});
  cell->setBackgroundColor(ui::Color::white());
  cell->setReuseIdentifier(QVHealthCircleCell::kReuseIdentifier);
  auto content = cell->contentView();

  auto avatar = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{kSide, 8, 40, 40}), "headerImageView");
  avatar->setContentMode(ui::ContentMode::ScaleAspectFill);
  content->addSubview(avatar);

  auto name = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{59, 9, 200, 20}), "nameLabel");
  name->setFont(ui::Font::system(15));
  name->setTextColor(QVPalette::kTextPrimary);
  content->addSubview(name);

  auto sex = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{263, 12, 14, 14}), "sexImageView");
  content->addSubview(sex);

  auto time = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{59, 31, 200, 16}), "publishTimeLabel");
  time->setFont(ui::Font::system(12));
  time->setTextColor(QVPalette::kTextHint);
  content->addSubview(time);

  auto text = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{kSide, kHeaderHeight, W - 2 * kSide, 0}), "contentLabel");
  text->setNumberOfLines(0);
  text->setFont(ui::Font::system(15));
  text->setTextColor(QVPalette::kTextPrimary);
  content->addSubview(text);

  auto grid = ui::Nib::outlet(std::make_shared<QVCircleCollectionView>(ui::Rect{kSide, kHeaderHeight, 0, 0}), "CollectionView");
  content->addSubview(grid);

  auto tags = ui::Nib::outlet(std::make_shared<RBAttributeLabel>(), "taskTipsLabel");
  tags->setFrame({kSide, 0, W - 2 * kSide, QVCircleMessage::kTagsLineHeight});
  tags->setFont(ui::Font::system(QVCircleMessage::kTagsFontSize));
  // Many tasks wrap onto further lines rather than end in "…"; the row grows with them.
  tags->setNumberOfLines(0);
  tags->setLineBreakMode(ui::LineBreakMode::WordWrap);
  tags->setTextColor(QVPalette::kTextHint);
  content->addSubview(tags);

  // Delete and share share one handler and are told apart by their tags. Counted from the right on
  // a 375-point screen, share starts at 309, comment at 215 and praise at 125.
  auto del = toolButton({kSide - 4, 0, 36, 36}, "ic_circle_delete", "deletBtn");
  del->setTag(QVHealthCircleCell::kDeleteTag);
  del->addTarget(cell, &QVHealthCircleCell::toolBarBtnClick, ui::ControlEvents::TouchUpInside);
  content->addSubview(del);
  auto zan = toolButton({W - 250, 0, 85, 36}, "ic_circle_praise_default", "zanBtn");
  zan->addTarget(cell, &QVHealthCircleCell::zanBtnClick, ui::ControlEvents::TouchUpInside);
  content->addSubview(zan);
  auto comment = toolButton({W - 160, 0, 85, 36}, "ic_circle_comment", "commentBtn");
  comment->addTarget(cell, &QVHealthCircleCell::commentBtnClick, ui::ControlEvents::TouchUpInside);
  content->addSubview(comment);
  auto share = toolButton({W - 66, 0, 56, 36}, "ic_circle_share", "shareBtn");
  share->setTitle("分享");
  share->setTag(QVHealthCircleCell::kShareTag);
  share->addTarget(cell, &QVHealthCircleCell::toolBarBtnClick, ui::ControlEvents::TouchUpInside);
  content->addSubview(share);

  // Rows sit apart on the list's grey.
  auto gap = std::make_shared<ui::View>(ui::Rect{0, H - 8, W, 8});
  gap->setIdentifier("cellGap");
  gap->setBackgroundColor(QVPalette::kBackground);
  gap->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
  content->addSubview(gap);

  cell->headerImageView = avatar;
  cell->nameLabel = name;
  cell->sexImageView = sex;
  cell->publishTimeLabel = time;
  cell->contentLabel = text;
  cell->CollectionView = grid;
  cell->taskTipsLabel = tags;
  cell->deletBtn = del;
  cell->zanBtn = zan;
  cell->commentBtn = comment;
  cell->shareBtn = share;
  // `layoutSubviews` reads these two constraints' constants as the photo grid's size.
  cell->colltionviewHConstraint->setView(cell);
  cell->collectionViewWConstraint->setView(cell);
  return {cell};
}

QVHealthCircleCell::QVHealthCircleCell()
    : colltionviewHConstraint(std::make_shared<ui::LayoutConstraint>()),
      collectionViewWConstraint(std::make_shared<ui::LayoutConstraint>()) {}

QVHealthCircleCell::~QVHealthCircleCell() {
  // A share panel still shown for this cell is hidden with it.
  if (window_) window_->setHidden(true);
}

std::shared_ptr<QVHealthCircleCell> QVHealthCircleCell::healthCircleCell() {
  return ui::Nib::loadAs<QVHealthCircleCell>("QVHealthCircleCell");
}

void QVHealthCircleCell::awakeFromNib() {
  // The tap targets hold the cell weakly. A 40-point avatar with a corner radius of 20 is drawn as
  // a circle.
  std::weak_ptr<QVHealthCircleCell> weakSelf = std::static_pointer_cast<QVHealthCircleCell>(shared());
  auto addJump = [&](const std::shared_ptr<ui::View>& view) {
    if (!view) return;
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addTarget(weakSelf, &QVHealthCircleCell::jumpClick);
    view->addGestureRecognizer(tap);
    view->setUserInteractionEnabled(true);
  };
  addJump(headerImageView.lock());
  addJump(nameLabel.lock());
  addJump(publishTimeLabel.lock());
  if (auto avatar = headerImageView.lock()) {
    avatar->setCornerRadius(20);
    avatar->setClipsToBounds(true);
  }
}

// Hands the post shown now to the callback the list set, such as `QVHealthBasicController`'s push
// of the trends page.
void QVHealthCircleCell::jumpClick() {
  if (jumpDidClick) jumpDidClick(circleMessage);
}

// Over 10000 the count is shown in units of ten thousand with one decimal: 12345 gives "1.2万",
// while 10000 gives "(10000)". From 1 to 10000 the count is shown in parentheses, and 0 or less
// gives the placeholder.
std::string QVHealthCircleCell::counterTitle(int64_t count, const std::string& placeholdertext) {
  char buf[32];
  if (count >= 10001) {
    std::snprintf(buf, sizeof buf, "%.1f万", double(count) / 10000);
    return buf;
  }
  if (count >= 1) return "(" + std::to_string(count) + ")";
  return placeholdertext;
}

void QVHealthCircleCell::setupButtonTitle(ui::Button& button, int64_t count, const std::string& placeholdertext) {
  button.setTitle(counterTitle(count, placeholdertext), ui::ControlState::Normal);
}

// `prised` is the state that the next praise tap inverts.
void QVHealthCircleCell::showPraised(bool praised) {
  prised = praised;
  if (auto zan = zanBtn.lock())
    zan->setImage(ui::Image::named(praised ? "ic_circle_praise_selected" : "ic_circle_praise_default"),
                  ui::ControlState::Normal);
}

void QVHealthCircleCell::setCircleMessage(std::shared_ptr<QVCircleMessage> message) {
  circleMessage = std::move(message);
  // A null post clears the pointer but leaves the views showing what they showed.
  if (!circleMessage) return;
  const QVCircleMessage& m = *circleMessage;
  if (auto avatar = headerImageView.lock())
    net::setImageWithURL(avatar, net::imageHost() + m.pp + "!portrait", ui::Image::named("ic_circle_default avatar"));
  if (auto time = publishTimeLabel.lock()) time->setText(m.pt());
  if (auto name = nameLabel.lock()) name->setText(m.pn);
  if (auto sex = sexImageView.lock()) sex->setImage(QVSexIcon(m.psex));
  if (auto text = contentLabel.lock()) text->setAttributedText(m.attributedText());
  if (auto del = deletBtn.lock()) {
    auto account = QVAccount::accountFromSandBox();
    // The delete button appears only to the post's publisher, and to no one when no account is
    // stored.
    del->setHidden(!account || account->user_id != m.pid);
  }
  if (auto zan = zanBtn.lock()) setupButtonTitle(*zan, m.pc, "赞");
  // Only 0 and 1 set the praise state; any other value leaves the image and `prised` as the cell
  // had them.
  if (m.hp == 0 || m.hp == 1) showPraised(m.hp == 1);
  if (auto comment = commentBtn.lock()) setupButtonTitle(*comment, m.cc, "评论");
  if (auto grid = CollectionView.lock()) {
    grid->setCircleMessage(circleMessage);
    grid->reloadData();
  }
  const std::string tags = m.tagsText();
  if (auto label = taskTipsLabel.lock()) {
    if (!tags.empty())
      label->configWithText(tags, {"#"});
    else
      label->setText("");
  }
  // Where the text, grid and tags go depends on this post's tags and photos.
  setNeedsLayout();
}

void QVHealthCircleCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // Example with h = 300, 20-point tags and a 100-point grid: barTop 255, tagsTop 230, gridTop
  // 105, text height 105 − 15 − 53 = 37. With neither tags nor photos, gridTop is 250 and the text
  // height is 182.
  const double W = bounds().width(), h = bounds().height();
  const double gridW = collectionViewWConstraint->constant(), gridH = colltionviewHConstraint->constant();
  const bool hasTags = circleMessage && circleMessage->ti.is_array() && !circleMessage->ti.empty();
  const bool hasPhotos = circleMessage && !circleMessage->i.empty();
  // From the bottom up, as the post's row height adds them: the bar, the tags, the grid, the text.
  const double barTop = h - kToolbarHeight;
  const double tagsH = hasTags ? circleMessage->tagsHeight() : 0;
  const double tagsTop = barTop - (hasTags ? tagsH + kTagsGap : 0);
  const double gridTop = tagsTop - (hasPhotos ? gridH + 25 : 5);
  if (auto text = contentLabel.lock()) text->setFrame({kSide, kHeaderHeight, W - 2 * kSide, std::max(0.0, gridTop - 15 - kHeaderHeight)});
  if (auto grid = CollectionView.lock()) grid->setFrame({kSide, gridTop, gridW, gridH});
  if (auto tags = taskTipsLabel.lock()) {
    // The tags label is at least one line tall even when hidden.
    tags->setFrame({kSide, tagsTop, W - 2 * kSide, std::max(tagsH, QVCircleMessage::kTagsLineHeight)});
    tags->setHidden(!hasTags);
  }
  // The buttons keep their x and sit 1 point below the bar's top.
  for (const auto& b : {deletBtn.lock(), zanBtn.lock(), commentBtn.lock(), shareBtn.lock()})
    if (b) b->setY(barTop + 1);
  if (auto name = nameLabel.lock(); name && !name->text().empty()) {
    // The name is as wide as its text but at most W − 120, with the sex icon 5 points after it. An
    // empty name leaves both frames as they were.
    const double nameW = std::min(name->sizeThatFits({W, 20}).width, W - 120);
    name->setWidth(nameW);
    if (auto sex = sexImageView.lock()) sex->setX(name->x() + nameW + 5);
  }
}

void QVHealthCircleCell::prepareForReuse() {
  ui::TableViewCell::prepareForReuse();
  // A panel opened for the previous post closes before the cell shows another.
  removeCustomWindow();
}

// ---- Praise ----

void QVHealthCircleCell::zanBtnClick(ui::Button* sender) {
  // The bounce runs 1.2, then 0.9, then back to normal, each step 0.25 s. Each step holds the
  // button weakly, so the chain stops once the button is gone.
  if (!circleMessage || !passesProfileGate(*this)) return;
  if (sender) {
    std::weak_ptr<ui::View> button = sender->shared();
    ui::animate(
        0.25, [sender] { sender->setTransform(ui::AffineTransform::scale(1.2, 1.2)); },
        fnd::weakly(button, [button](const auto& b, bool) {
          ui::animate(
              0.25, [&] { b->setTransform(ui::AffineTransform::scale(0.9, 0.9)); },
              fnd::weakly(button, [](const auto& b2, bool) {
                ui::animate(0.25, [&] { b2->setTransform(ui::AffineTransform::identity()); });
              }));
        }));
  }
  // The tap's result is shown before any reply, based on the post's own count; the post itself
  // changes only when the reply comes.
  const bool praise = !prised;
  showPraised(praise);
  if (auto zan = zanBtn.lock()) setupButtonTitle(*zan, circleMessage->pc + (praise ? 1 : -1), "赞");
  sendPraise(praise);
}

void QVHealthCircleCell::sendPraise(bool praise) {
  // The post is captured, so a reply updates that post even after the cell is reused for another.
  std::weak_ptr<QVHealthCircleCell> weakSelf = std::static_pointer_cast<QVHealthCircleCell>(shared());
  auto message = circleMessage;
  // The cell shows what the post holds, unless it shows another post by now.
  auto showPost = fnd::weakly(weakSelf, [message](const auto& self) {
    if (self->circleMessage != message) return;
    if (message->hp == 0 || message->hp == 1) self->showPraised(message->hp == 1);
    if (auto zan = self->zanBtn.lock()) setupButtonTitle(*zan, message->pc, "赞");
  });
  const char* failure = praise ? kPraiseFailure : kUnpraiseFailure;
  auto onReply = [message, praise, showPost, failure](const net::TaskPtr&, const fnd::Json& reply) {
    if (!QVReplyStatus::succeeded(reply)) {
      QVReplyStatus::showError(reply, failure);
      return showPost();
    }
    // The server's count and state when the reply carries them (another user may have praised
    // meanwhile), else the tap's.
    const fnd::Json* pc = fnd::member(QVReplyStatus::result(reply), "pc");
    // Example: `pc` is 4 and the tap praises; a reply without an integer "pc" sets it to 5.
    message->pc = pc && pc->is_number_integer() ? pc->get<int>() : message->pc + (praise ? 1 : -1);
    message->hp = praise ? 1 : 0;
    // On success the cell's own display is left as the tap set it.
    announcePraise(*message);
  };
  // No reply: the server may or may not hold the praise; the post is asked for again.
  auto onFailure = [message, showPost, failure](const net::TaskPtr&, const net::Error&) {
    ui::ProgressHUD::showError(failure, ui::ProgressHUDMaskType::Dark);
    showPost();
    QVHTTPSessionManager::GETWithPath(
        QVCommentController::kDetailPath, messageParams(*message), true, true, true,
        [message, showPost](const net::TaskPtr&, const fnd::Json& reply) {
          if (!QVReplyStatus::succeeded(reply)) return;
          const fnd::Json* post = fnd::member(QVReplyStatus::result(reply), "message");
          if (!post || !post->is_object()) return;
          const auto held = QVCircleMessage::fromJson(*post);
          if (held->mid != message->mid) return;
          message->pc = held->pc;
          message->hp = held->hp;
          showPost();
          announcePraise(*message);
        },
        [](const net::TaskPtr&, const net::Error&) {});
  };
  // Praise is a POST and unpraise is a DELETE on the same path with the same parameters.
  if (praise)
    QVHTTPSessionManager::POSTWithPath(kPraisePath, messageParams(*message), true, true, true, onReply, onFailure);
  else
    QVHTTPSessionManager::DELETEWithPath(kPraisePath, messageParams(*message), true, true, true, onReply, onFailure);
}

// ---- Comment ----

void QVHealthCircleCell::commentBtnClick(ui::Button*) {
  if (!circleMessage || !passesProfileGate(*this)) return;
  auto nav = UIViewExtension::getCurrentNavController(*this);
  if (!nav) return;
  // From the comment page itself, a notification goes out instead of a second copy of the page
  // being pushed.
  if (std::dynamic_pointer_cast<QVCommentController>(nav->topViewController())) {
    fnd::NotificationCenter::defaultCenter().post(kCommentNotification);
    return;
  }
  auto detail = std::make_shared<QVCommentController>();
  // The detail page shares this post object, so counts changed there show here when the list
  // reloads.
  detail->setCircleMessage(circleMessage);
  nav->pushViewController(detail, true);
}

// ---- Delete and share ----

void QVHealthCircleCell::toolBarBtnClick(ui::Button* sender) {
  if (!sender || !circleMessage) return;
  if (sender->tag() == kDeleteTag) {
    auto nav = UIViewExtension::getCurrentNavController(*this);
    auto top = nav ? nav->topViewController() : nullptr;
    if (!top) return;
    // Recorded when asked, so that a delete confirmed from the detail page closes that page
    // afterwards.
    const bool fromDetailPage = std::dynamic_pointer_cast<QVCommentController>(top) != nullptr;
    std::weak_ptr<QVHealthCircleCell> weakSelf = std::static_pointer_cast<QVHealthCircleCell>(shared());
    auto alert = std::make_shared<ui::AlertController>("", "确定要删除吗？");
    alert->addAction(ui::AlertAction::make("取消", ui::AlertActionStyle::Cancel));
    alert->addAction(ui::AlertAction::make(
        "确定", ui::AlertActionStyle::Default,
        fnd::weakly(weakSelf, [fromDetailPage](const auto& self, auto&) { self->deleteMessage(fromDetailPage); })));
    top->presentViewController(alert, true);
    return;
  }
  if (sender->tag() != kShareTag) return;

  // Any earlier panel closes first; `window_` then holds the new one.
  removeCustomWindow();
  std::weak_ptr<QVHealthCircleCell> weakSelf = std::static_pointer_cast<QVHealthCircleCell>(shared());
  window_ = QVSharePanel::show(
      0,
      fnd::weakly(weakSelf, [](const auto& self, ui::Button& tapped) { self->buttonClick(&tapped); }),
      fnd::weakly(weakSelf, &QVHealthCircleCell::removeCustomWindow));
}

void QVHealthCircleCell::deleteMessage(bool fromDetailPage) {
  if (!circleMessage) return;
  auto message = circleMessage;
  // The row is read when the request goes out, not when it is answered.
  const int64_t row = clickRow;
  fnd::Json params = {{"token", QVAccount::currentToken()},
                      {"circle_id", message->cid},
                      {"publisher_id", message->pid},
                      {"message_sequence", message->mseq},
                      {"message_id", message->mid}};
  std::weak_ptr<QVHealthCircleCell> weakSelf = std::static_pointer_cast<QVHealthCircleCell>(shared());
  QVHTTPSessionManager::DELETEWithPath(
      kMessagePath, params, true, true, true,
      [weakSelf, message, row, fromDetailPage](const net::TaskPtr&, const fnd::Json& reply) {
        // A refusal shows the reply's error; a dropped connection shows the delete failure in a
        // HUD.
        if (!QVReplyStatus::succeeded(reply)) return QVReplyStatus::showError(reply, kDeleteFailure);
        fnd::NotificationCenter::defaultCenter().post(kDeleteNotification, nullptr,
                                                      {{"Row", row}, {"Cid", message->cid}, {"Mid", message->mid}});
        // Listeners remove the post by circle and message id. Only the detail page, whose post is
        // now gone, is popped.
        if (!fromDetailPage) return;
        if (auto self = weakSelf.lock())
          if (auto nav = UIViewExtension::getCurrentNavController(*self)) nav->popViewController(true);
      },
      [](const net::TaskPtr&, const net::Error&) { ui::ProgressHUD::showError(kDeleteFailure, ui::ProgressHUDMaskType::Dark); });
}

void QVHealthCircleCell::removeCustomWindow() { QVSharePanel::dismiss(window_); }

void QVHealthCircleCell::buttonClick(ui::Button* sender) {
  // A tag outside 0 to `kPlatformCount` − 1, or a null sender, shares nothing and only closes the
  // panel.
  const int tag = sender ? sender->tag() : -1;
  if (tag >= 0 && tag < QVSharePanel::kPlatformCount) share(tag);
  svc::Share::hideNotInstalledPlatforms({"qq", "qzone", "wxsession", "wxtimeline"});
  removeCustomWindow();
}

std::string QVHealthCircleCell::shareText(const QVCircleMessage& message) {
  const auto& attributed = message.attributedText();
  std::string text = attributed.string();
  // Each emoticon picture goes back to its code; other pictures stay as they are.
  auto attachments = attributed.attachments();
  for (auto it = attachments.rbegin(); it != attachments.rend(); ++it) {
    auto emoticon = std::dynamic_pointer_cast<const QVTextAttachment>(it->second);
    if (!emoticon) continue;
    // UTF-16 location to byte offset.
    std::size_t units = 0, byte = 0;
    while (byte < text.size() && units < it->first) {
      // A lead byte of 0xF0 or more starts a four-byte character, which counts as two UTF-16
      // units; continuation bytes add nothing. Example: in "a😀b", location 3 is byte 5.
      units += static_cast<unsigned char>(text[byte]) >= 0xF0 ? 2 : 1;
      ++byte;
      while (byte < text.size() && (static_cast<unsigned char>(text[byte]) & 0xC0) == 0x80) ++byte;
    }
    // An attachment is replaced only where those three bytes stand at the computed offset;
    // otherwise it is skipped.
    if (text.compare(byte, 3, "\xEF\xBF\xBC") != 0) continue;
    text.replace(byte, 3, emoticon->emotion().face_name);
  }
  // A post with no text is shared with `kDefaultShareText`.
  return text.empty() ? kDefaultShareText : text;
}

void QVHealthCircleCell::share(int tag) {
  if (!circleMessage) return;
  const auto& message = *circleMessage;
  // `tag` has been checked against `kPlatformCount` by `buttonClick`, its one caller shown.
  const std::string platform = QVSharePanel::kPlatforms[tag];
  svc::Share::setMessageType("wxsession", kWechatWebPage);
  svc::Share::setMessageType("wxtimeline", kWechatWebPage);
  const std::string link = net::serverAddress() + "/rest/3.0/message/detail/share/?circle_id=" +
                           std::to_string(message.cid) + "&message_id=" + std::to_string(message.mid);
  // Tags 0 and 2 register the WeChat keys; every other platform gets the QQ keys. Both point to
  // the same detail link.
  if (tag == 0 || tag == 2)
    svc::Share::setWechat(QVAppInfo::kWechatAppId, QVAppInfo::kWechatAppSecret, link);
  else
    svc::Share::setQQ(QVAppInfo::kQQAppId, QVAppInfo::kQQAppKey, link);

  auto content = std::make_shared<svc::ShareContent>();
  content->text = shareText(message);
  // Only the WeChat timeline share goes without a title.
  if (platform != "wxtimeline") content->title = kShareTitle;

  // The portrait comes when it comes; the share goes once, with it or, after the limit, without it.
  auto sent = std::make_shared<bool>(false);
  auto send = [sent, content, platform](const ui::ImagePtr& image) {
    if (*sent) return;
    *sent = true;
    if (image) {
      const auto png = image->pngData();
      content->image.assign(png.begin(), png.end());
    }
    svc::Share::post(platform, *content, [](int code) {
      if (code == svc::ShareCode::Success) fnd::log("分享成功！");
    });
  };
  fnd::dispatchAfter(kPortraitTimeout, [send] { send(nullptr); });
  // A failed load passes whatever image it reports, and a null one posts without a picture.
  net::ImageLoader::shared().load(net::imageHost() + message.pp + "!portrait",
                                  [send](const ui::ImagePtr& image, const net::Error*, const std::string&) { send(image); });
}
