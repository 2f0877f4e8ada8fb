/*
 * Builds and runs the invitations page. The builder lays out the entry row, reward rule, figures,
 * own code and three share buttons and wires them to the page. Each appearance asks the server for
 * the figures and code, keeps the reply in invitation_ and fills the labels; a failure before any
 * reply puts a retry offer over the lower part. A tap on the entry row picks the next page from
 * the last reply, and each share button draws the code on a picture and posts it.
 */
#include "Mine/Invite/QVInvitationFriendsController.h"

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVListReply.h"
#include "Core/QVLoadFailure.h"
#include "Core/QVReplyStatus.h"
#include "Core/QVPalette.h"
#include "Core/UIImageTLCategory.h"
#include "Mine/Invite/QVCompleteWriteInvitationController.h"
#include "Mine/Invite/QVWriteInvitationController.h"
#include "foundation/Log.h"
#include "foundation/Weakly.h"
#include "services/Share.h"
#include "ui/AttributedString.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Nib.h"

#include <nlohmann/json.hpp>

#include <string>

const fnd::Fields<QVInvitationFriendsController::Invitation>& QVInvitationFriendsController::Invitation::mapping() {
  using M = Invitation;
  // Maps the "result" object of the invite reply onto Invitation; codeEntered decides which page
  // the entry row leads to.
  static const fnd::Fields<M> fields{
      {"friends", "count", &M::friends},
      {"coins", "coin", &M::coins},
      {"code", &M::code},
      {"codeEntered", "hic", &M::codeEntered},
  };
  return fields;
}

namespace {

// The figures in this text are picked out in another colour by viewDidLoad, whose ranges count
// from its start; changing the wording means moving those ranges.
constexpr const char* kRewardRule = "成功邀请一位好友可获得100枚金币,每日最多可获1000枚";
// WeChat's image message, QQ's image-only message.
constexpr int kWechatImage = 2;
constexpr int kQQImageOnly = 1;

// A label with the system font at the given size; callers set anything else, such as autoresizing,
// themselves.
std::shared_ptr<ui::Label> label(const ui::Rect& frame, const char* text, double size, ui::Color colour,
                                 ui::TextAlignment alignment = ui::TextAlignment::Center) {
  auto l = std::make_shared<ui::Label>(frame);
  l->setText(text);
  l->setFont(ui::Font::system(size));
  l->setTextColor(colour);
  l->setTextAlignment(alignment);
  return l;
}

// A full-width white band at height y that stretches with the page; the page's blocks are stacked
// from these.
std::shared_ptr<ui::View> whiteBlock(double y, double W, double h) {
  auto v = std::make_shared<ui::View>(ui::Rect{0, y, W, h});
  v->setBackgroundColor(ui::Color::white());
  v->setAutoresizingMask(ui::FlexibleWidth);
  return v;
}

// One share target: its logo with its name under it.
std::shared_ptr<ui::Button> shareButton(double x, const char* image, const char* name, const char* id) {
  // A 70 × 80 button: a 50-point logo centred at its top and its name under it. The logo and title
  // ignore touches, so a tap on them lands on the button.
  auto b = std::make_shared<ui::Button>(ui::Rect{x, 0, 70, 80});
  b->setIdentifier(id);
  auto logo = std::make_shared<ui::ImageView>(ui::Rect{10, 0, 50, 50});
  logo->setImage(ui::Image::named(image));
  logo->setUserInteractionEnabled(false);
  b->addSubview(logo);
  auto title = label({0, 56, 70, 20}, name, 13, QVPalette::kTextSecondary);
  title->setUserInteractionEnabled(false);
  b->addSubview(title);
  return b;
}

}  // namespace

// Designed for the 603 points below the bar of a 375 × 667 screen: the entry row, the reward
// rule, the two figures, the own code and the three share targets.
std::vector<ui::NibObject> buildInvitationsPage([[maybe_unused]] ui::Responder* owner) {
  // With an owner of another type, the page is still built but no outlets are set and no share
  // button is wired.
  auto* page = dynamic_cast<QVInvitationFriendsController*>(owner);
  const double W = 375;
  auto root = std::make_shared<ui::View>(ui::Rect{0, 0, W, 603});
  root->setBackgroundColor(QVPalette::kBackground);
  root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);

  // The bands run 10–60, 100–190, 200–310 and 320–470; the retry overlay in invitationFailed
  // starts at 60 to leave this first one uncovered.
  auto top = ui::Nib::outlet(whiteBlock(10, W, 50), "invitationFriendsTopView");
  top->addSubview(label({15, 0, 200, 50}, "填写好友邀请码", 16, QVPalette::kTextPrimary, ui::TextAlignment::Left));
  auto arrow = label({W - 95, 0, 80, 50}, "去填写 >", 14, QVPalette::kTextHint, ui::TextAlignment::Right);
  arrow->setAutoresizingMask(ui::FlexibleLeftMargin);
  top->addSubview(arrow);
  root->addSubview(top);

  auto rule = ui::Nib::outlet(label({15, 70, W - 30, 20}, kRewardRule, 13, QVPalette::kTextHint), "topInvitationrewardLabel");
  rule->setAutoresizingMask(ui::FlexibleWidth);
  root->addSubview(rule);

  auto figures = whiteBlock(100, W, 90);
  auto friends = ui::Nib::outlet(label({0, 16, W / 2, 32}, "0", 26, QVPalette::kAccent), "invitationFriendsLabel");
  auto gold = ui::Nib::outlet(label({W / 2, 16, W / 2, 32}, "0", 26, QVPalette::kGold), "rewardGold");
  figures->addSubview(friends);
  figures->addSubview(gold);
  figures->addSubview(label({0, 54, W / 2, 20}, "已邀请好友(人)", 13, QVPalette::kTextHint));
  figures->addSubview(label({W / 2, 54, W / 2, 20}, "获得金币(枚)", 13, QVPalette::kTextHint));
  auto divider = std::make_shared<ui::View>(ui::Rect{W / 2, 20, 1, 50});
  divider->setBackgroundColor(QVPalette::kSeparator);
  figures->addSubview(divider);
  root->addSubview(figures);

  auto codeBlock = whiteBlock(200, W, 110);
  codeBlock->addSubview(label({0, 16, W, 20}, "我的邀请码", 14, QVPalette::kTextSecondary));
  auto code = ui::Nib::outlet(label({0, 46, W, 44}, "------", 32, QVPalette::kTextPrimary), "myInvitationCodeLabel");
  code->setFont(ui::Font::boldSystem(32));
  codeBlock->addSubview(code);
  root->addSubview(codeBlock);

  auto shareBlock = whiteBlock(320, W, 150);
  shareBlock->addSubview(label({0, 16, W, 20}, "分享邀请码给好友", 14, QVPalette::kTextSecondary));
  // 300 points hold three 70-point buttons at 0, 115 and 230, the last ending at 300; centred, the
  // group starts at 37.5 on a 375 screen and stays centred as the width changes.
  auto targets = std::make_shared<ui::View>(ui::Rect{(W - 300) / 2, 52, 300, 80});
  targets->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
  auto wechat = shareButton(0, "ic_share_weixin", "微信好友", "shareToWechatBtn");
  auto qq = shareButton(115, "ic_share_QQ", "QQ", "shareToQQBtn");
  auto timeline = shareButton(230, "ic_share_circle", "朋友圈", "shareToTimeLineBtn");
  targets->addSubview(wechat);
  targets->addSubview(qq);
  targets->addSubview(timeline);
  shareBlock->addSubview(targets);
  root->addSubview(shareBlock);

  if (page) {
    page->invitationFriendsTopView = top;
    page->topInvitationrewardLabel = rule;
    page->invitationFriendsLabel = friends;
    page->rewardGold = gold;
    page->myInvitationCodeLabel = code;
    wechat->addTarget(page, &QVInvitationFriendsController::ShareToWechat, ui::ControlEvents::TouchUpInside);
    qq->addTarget(page, &QVInvitationFriendsController::shareToQQ, ui::ControlEvents::TouchUpInside);
    timeline->addTarget(page, &QVInvitationFriendsController::ShareToWeChatTimeLine, ui::ControlEvents::TouchUpInside);
  }
  return {root};
}

BEXO_NIB(QVInvitationFriendsController) { return buildInvitationsPage(owner); }

QVInvitationFriendsController::QVInvitationFriendsController() {
  setTitle("邀请好友");
  setExtendsUnderTopBar(false);
  setAutomaticallyAdjustsScrollViewInsets(false);
}

QVInvitationFriendsController::~QVInvitationFriendsController() = default;

void QVInvitationFriendsController::loadView() { ui::Nib::loadView(*this, "QVInvitationFriendsController"); }

void QVInvitationFriendsController::viewDidLoad() {
  // Shows the navigation bar, in case it is hidden when this page loads.
  if (auto nav = navigationController()) nav->setNavigationBarHidden(false, false);
  if (auto rule = topInvitationrewardLabel.lock()) {
    ui::AttributedString text(kRewardRule);
    // Taken as start and length, 11,3 and 24,4 cover "100" and "1000" in kRewardRule.
    text.setColor({11, 3}, QVPalette::kTextSecondary);
    text.setColor({24, 4}, QVPalette::kTextSecondary);
    rule->setAttributedText(text);
  }
  if (auto top = invitationFriendsTopView.lock()) {
    // A tap anywhere in the entry row opens the next page through invitationViewTapClick.
    top->setUserInteractionEnabled(true);
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addTarget(this, &QVInvitationFriendsController::invitationViewTapClick);
    top->addGestureRecognizer(tap);
  }
}

void QVInvitationFriendsController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // Asked on every appearance, so coming back from the entry pages brings the new figures and the
  // codeEntered flag.
  queryInvitationCodeInfoRequest();
}

void QVInvitationFriendsController::queryInvitationCodeInfoRequest() {
  // The page is held weakly, so the request does not keep a closed page alive.
  std::weak_ptr<QVInvitationFriendsController> weakSelf = sharedAs<QVInvitationFriendsController>();
  QVHTTPSessionManager::GETWithPath(
      QVWriteInvitationController::kInvitePath, {{"token", QVAccount::currentToken()}}, true, true, true,
      fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
        // A reply counts only if its status succeeded and it carries an object; otherwise it goes
        // to invitationFailed with the reply, so its message can be shown.
        const fnd::Json* info = QVReplyStatus::succeeded(reply) ? QVListReply::object(reply) : nullptr;
        if (!info) return self->invitationFailed(&reply);
        // Removes any retry offer left by an earlier failure before the figures are filled in.
        QVLoadFailure::clearRetryOver(*self->view());
        // Replaces what was kept before; the labels show the new values and friendCodeEntered
        // reads the new flag.
        const auto& shown = self->invitation_.emplace(fnd::map<Invitation>(*info));
        if (auto l = self->invitationFriendsLabel.lock()) l->setText(std::to_string(shown.friends));
        if (auto l = self->rewardGold.lock()) l->setText(std::to_string(shown.coins));
        if (auto l = self->myInvitationCodeLabel.lock()) l->setText(shown.code);
      }),
      fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const net::Error&) {
        // Null tells invitationFailed there is no reply to read a message from.
        self->invitationFailed(nullptr);
      }));
}

// Figures and a code never loaded are not the user's: the page offers the load again in their
// place and leaves the code entry row above it. Once loaded, they stay.
void QVInvitationFriendsController::invitationFailed(const fnd::Json* reply) {
  // show returns the text it displayed; an empty one stops here. Once an invitation has loaded, a
  // later failure leaves the page as it is.
  const std::string said = QVLoadFailure::show(reply, "网络不给力");
  if (said.empty() || invitation_) return;
  const ui::Rect below = view()->bounds();
  constexpr double kTop = 60;  // under the code entry row
  std::weak_ptr<QVInvitationFriendsController> weakSelf = sharedAs<QVInvitationFriendsController>();
  // The overlay covers the bounds from 60 down, on a 603-high page a rectangle 543 high; its retry
  // runs the same query again.
  QVLoadFailure::offerRetryOver(*view(), {0, kTop, below.width(), below.height() - kTop}, said,
                                fnd::weakly(weakSelf, &QVInvitationFriendsController::queryInvitationCodeInfoRequest));
}

void QVInvitationFriendsController::invitationViewTapClick() {
  auto nav = navigationController();
  if (!nav) return;
  // Before any reply friendCodeEntered is false, so the tap goes to the entry page.
  if (friendCodeEntered())
    nav->pushViewController(std::make_shared<QVCompleteWriteInvitationController>(), true);
  else
    nav->pushViewController(std::make_shared<QVWriteInvitationController>(), true);
}

void QVInvitationFriendsController::ShareToWechat(ui::Button*) { share("wxsession", kWechatImage); }

void QVInvitationFriendsController::shareToQQ(ui::Button*) { share("qq", kQQImageOnly); }

void QVInvitationFriendsController::ShareToWeChatTimeLine(ui::Button*) {
  share("wxtimeline", kWechatImage);
}

void QVInvitationFriendsController::share(const char* platform, int messageType) {
  // The message type is set for the platform before the post, so the post goes out in that form.
  svc::Share::setMessageType(platform, messageType);
  auto codeLabel = myInvitationCodeLabel.lock();
  // The code is drawn on the "bg_health" picture; without the label, an empty text is drawn.
  auto picture = UIImageTLCategory::image(ui::Image::named("bg_health"), codeLabel ? codeLabel->text() : "");
  svc::ShareContent content;
  // If no picture comes back, the content is posted without an image.
  if (picture) {
    const auto png = picture->pngData();
    content.image.assign(png.begin(), png.end());
  }
  svc::Share::post(platform, content, [](int code) {
    // Only success is logged; any other code is not reported to the user.
    if (code == svc::ShareCode::Success) fnd::log("分享成功！");
  });
  // Each share also asks the share service to hide these four platforms where they are not
  // installed.
  svc::Share::hideNotInstalledPlatforms({"qq", "qzone", "wxsession", "wxtimeline"});
}
