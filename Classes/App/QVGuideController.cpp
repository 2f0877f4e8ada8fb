/*
 * Builds the new-user guide in two layers. The interface builder makes the guide's own welcome
 * screen, whose button pushes the profile wizard. setupCoverView, run from viewDidLoad, puts a
 * dimmed cover on the key window. The cover holds a reward card with an invite-code field and skip
 * and submit buttons, and it records the open card in user defaults so unfinishedGuide can rebuild
 * the guide for the same user on a later launch. Skipping, or a redeemed code, takes the cover
 * off, sets cardClosed_ and clears that default. Keyboard notifications slide the card above the
 * keyboard and back to its resting place.
 */
#include "App/QVGuideController.h"

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Mine/QVSexController.h"
#include "foundation/Json.h"
#include "foundation/Mapper.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "foundation/Weakly.h"
#include "ui/Animation.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Nib.h"
#include "ui/Window.h"
#include "widgets/ProgressHUD.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

namespace {
// The colour of the "+ N金币" text on the card.
constexpr ui::Color kOfferedCoins = ui::Color::hex(0xfcff00);  // the coins offered
constexpr ui::Color kInviteFieldOutline = ui::Color::red();    // the invitation-code field's outline

// What an accepted invite code's "result" says: the coins it brought and whether the friend who
// gave it was rewarded too (type 1).
struct RedeemedCode {
  // Both fields start at zero and are filled from the reply's "coin" and "type" keys through
  // mapping().
  int64_t coins = 0;           // "coin"
  int64_t friendRewarded = 0;  // "type"
  // Each entry pairs a field's name with the reply key it is read from and the member it fills.
  static const fnd::Fields<RedeemedCode>& mapping() {
    static const fnd::Fields<RedeemedCode> fields{
        {"coins", "coin", &RedeemedCode::coins},
        {"friendRewarded", "type", &RedeemedCode::friendRewarded},
    };
    return fields;
  }
};
// How long the success message stays up before the card is closed.
constexpr double kRedeemedMessageSeconds = 2.0;
constexpr const char* kInviteSendFailure = "网络不给力";

// Formats one integer into a 128-byte buffer, and snprintf cuts off anything longer. The pattern
// must take exactly one long long: "%lld" with 30 gives "30".
std::string format(const char* pattern, long long value) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, pattern, value);
  return buffer;
}

}  // namespace

// The guide's own screen beneath the cover: a welcome and the way into the profile wizard.
BEXO_NIB(QVGuideController) {
  // The builder may be called with an owner that is not a guide. The cast is then null and the
  // screen is built with its button unwired.
  auto* guide = dynamic_cast<QVGuideController*>(owner);
  // Laid out for a 375 × 667 design; the autoresizing masks stretch it to the real screen.
  const double W = 375;

  auto root = std::make_shared<ui::View>(ui::Rect{0, 0, W, 667});
  root->setBackgroundColor(ui::Color::white());
  root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);

  // Flexible top and bottom margins share any extra height between the space above and below the
  // block, so it stays near the middle on taller screens.
  auto content = std::make_shared<ui::View>(ui::Rect{0, 170, W, 340});
  content->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin | ui::FlexibleBottomMargin);

  auto title = std::make_shared<ui::Label>(ui::Rect{0, 0, W, 40});
  title->setText("欢迎加入Bexo");
  title->setFont(ui::Font::boldSystem(26));
  title->setTextColor(QVPalette::kAccent);
  title->setTextAlignment(ui::TextAlignment::Center);
  title->setAutoresizingMask(ui::FlexibleWidth);
  content->addSubview(title);

  auto body = std::make_shared<ui::Label>(ui::Rect{40, 60, W - 80, 66});
  body->setText("花一分钟完善你的健康档案，\n我们会为你推荐合适的健康习惯。");
  body->setNumberOfLines(0);
  body->setFont(ui::Font::system(15));
  body->setTextColor(QVPalette::kTextSecondary);
  body->setTextAlignment(ui::TextAlignment::Center);
  body->setAutoresizingMask(ui::FlexibleWidth);
  content->addSubview(body);

  auto next = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{40, 280, W - 80, 44}), "nextBtn");
  next->setTitle("下一步");
  next->setTitleColor(ui::Color::white());
  next->titleLabel()->setFont(ui::Font::system(17));
  next->setBackgroundColor(QVPalette::kAccent);
  next->setCornerRadius(22);
  next->setAutoresizingMask(ui::FlexibleWidth);
  content->addSubview(next);
  root->addSubview(content);

  // Only a real guide owner gets the button's action.
  if (guide) next->addTarget(guide, &QVGuideController::nextBtn, ui::ControlEvents::TouchUpInside);
  return {root};
}

QVGuideController::~QVGuideController() {
  // The cover lives on the key window, not in this screen's view.
  if (coverView) coverView->removeFromSuperview();
}

// The view comes from the builder registered under "QVGuideController" above.
void QVGuideController::loadView() { ui::Nib::loadView(*this, "QVGuideController"); }

// Both keyboard observers are registered with the guide as owner, and their handlers reach it only
// through a weak reference. setupCoverView comes last, so the card exists before any keyboard
// event.
void QVGuideController::viewDidLoad() {
  auto& center = fnd::NotificationCenter::defaultCenter();
  std::weak_ptr<QVGuideController> weakSelf = sharedAs<QVGuideController>();
  center.addObserver(
      weakSelf, ui::Keyboard::WillShowNotification,
      fnd::weakly(weakSelf, [](const auto& self, const fnd::Notification& n) { self->keyboardWillShow(n.userInfo); }));
  center.addObserver(
      weakSelf, ui::Keyboard::WillHideNotification,
      fnd::weakly(weakSelf, [](const auto& self, const fnd::Notification& n) { self->keyboardWillHide(n.userInfo); }));
  setupCoverView();
}

void QVGuideController::viewWillAppear(bool) {
  if (auto nav = navigationController()) nav->setNavigationBarHidden(true, false);
}

// The cover is left alone in four cases: it was never built, it was skipped or redeemed, the view
// has no window yet, or it is already on that window.
void QVGuideController::viewDidAppear(bool) {
  // At launch the guide loads before its window is the key window: the card goes to its window now.
  ui::Window* window = view()->window();
  if (!coverView || cardClosed_ || !window || coverView->superview() == window) return;
  window->addSubview(coverView);
}

void QVGuideController::setupCoverView() {
  if (auto nav = navigationController()) nav->setNavigationBarHidden(true, false);
  // The cover covers the whole screen, and the card is centred in it.
  const ui::Size screen = ui::Application::screenSize();
  const double W = screen.width, H = screen.height;

  coverView = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{0, 0, W, H + 64}), "coverView");
  coverView->setBackgroundColor(ui::Color::black().withAlpha(0.6f));

  RegisterImgView = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Image::named("im_pop_zhucechenggong2")),
                                    "RegisterImgView");
  RegisterImgView->setFrame({(W - 245) / 2, (H - 260) / 2, kCardWidth, kCardHeight});
  RegisterImgView->setUserInteractionEnabled(true);
  coverView->addSubview(RegisterImgView);

  auto coinLabel = std::make_shared<ui::Label>(ui::Rect{84, 103, 130, 30});
  coinLabel->setTextColor(kOfferedCoins);
  coinLabel->setFont(ui::Font::system(24));
  // Reads coin once, here, so setCoin must come before the view loads. With a coin of 20 the label
  // reads "+ 20金币".
  coinLabel->setText("+ " + std::to_string(coin) + "金币");
  RegisterImgView->addSubview(coinLabel);

  inviteField = ui::Nib::outlet(std::make_shared<ui::TextField>(ui::Rect{37, 192, 169, 40}), "inviteField");
  inviteField->setPlaceholder("填写邀请码");
  inviteField->setTextAlignment(ui::TextAlignment::Center);
  inviteField->setTextColor(QVPalette::kTextSecondary);
  inviteField->setFont(ui::Font::system(13));
  inviteField->setBorderColor(kInviteFieldOutline);
  inviteField->setBorderWidth(1);
  inviteField->setDelegate(this);
  RegisterImgView->addSubview(inviteField);

  // The card's picture carries the two buttons' look.
  auto skip = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{0, 252, 121, 42}), "skipClickEvent");
  skip->addTarget(this, &QVGuideController::skipClickEvent, ui::ControlEvents::TouchUpInside);
  RegisterImgView->addSubview(skip);
  auto commit = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{122, 252, 121, 42}), "commitClickEvent");
  commit->addTarget(this, &QVGuideController::commitClickEvent, ui::ControlEvents::TouchUpInside);
  RegisterImgView->addSubview(commit);

  // A tap anywhere on the cover puts the keyboard away.
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addTarget(this, &QVGuideController::quitKeyboard);
  coverView->addGestureRecognizer(tap);

  // With no key window yet, the cover is added later by viewDidAppear.
  if (ui::Window* window = ui::Application::shared().keyWindow()) window->addSubview(coverView);
  // Marks the card open, so a quit under it brings the guide back at the next launch.
  keepCardOpen(true);
}

// Writes {"user_id", "coin"} only when opening with an archived account. Closing, or opening with
// no account, removes the entry.
void QVGuideController::keepCardOpen(bool open) {
  auto& defaults = fnd::UserDefaults::standard();
  auto account = QVAccount::accountFromSandBox();
  if (open && account)
    defaults.setObject(kOpenCardKey, fnd::Json{{"user_id", account->user_id}, {"coin", coin}});
  else
    defaults.removeObjectForKey(kOpenCardKey);
  defaults.synchronize();
}

// Returns a guide only when an account is archived and the stored card is an object whose
// "user_id" equals that account's. A card kept for user 7 while user 8 is signed in gives null,
// and the rebuilt guide shows the stored coin.
std::shared_ptr<QVGuideController> QVGuideController::unfinishedGuide() {
  auto account = QVAccount::accountFromSandBox();
  const std::optional<fnd::Json> open = fnd::UserDefaults::standard().objectForKey(kOpenCardKey);
  if (!account || !open || !open->is_object() || fnd::intValue(*open, "user_id") != account->user_id) return nullptr;
  auto guide = std::make_shared<QVGuideController>();
  guide->setCoin(fnd::intValue(*open, "coin"));
  return guide;
}

void QVGuideController::quitKeyboard() {
  if (coverView) coverView->endEditing(true);
}

// Also the end of a successful redemption, so both ways out clear the stored card.
void QVGuideController::skipClickEvent() {
  if (coverView) coverView->removeFromSuperview();
  cardClosed_ = true;
  keepCardOpen(false);
}

// A tap with no pass from commitGate_ is dropped. The pass is copied into every callback below and
// into the delayed close, so it is held until the card closes or the request fails.
void QVGuideController::commitClickEvent() {
  auto pass = commitGate_.enter();
  if (!pass) return;
  auto account = QVAccount::accountFromSandBox();
  // A missing field or account sends an empty code or token; the server's reply decides the
  // outcome.
  fnd::Json params = {{"code", inviteField ? inviteField->text() : ""}, {"token", account ? account->token : ""}};
  std::weak_ptr<QVGuideController> weakSelf = sharedAs<QVGuideController>();
  QVHTTPSessionManager::POSTWithPath(
      "/rest/3.0/invite/code/", params, true, true, true,
      [weakSelf, pass](const net::TaskPtr&, const fnd::Json& reply) {
        // A refused code shows the server's message and leaves the card up for another try.
        if (!QVReplyStatus::succeeded(reply)) return ui::ProgressHUD::showInfo(QVReplyStatus::message(reply), ui::ProgressHUDMaskType::Dark);
        // The code is spent: the keyboard has nothing more to type into.
        if (auto self = weakSelf.lock()) self->quitKeyboard();
        const auto redeemed = fnd::map<RedeemedCode>(QVReplyStatus::result(reply));
        const long long granted = redeemed.coins;
        // A "type" of 1 chooses the shared-reward wording, anything else the single one. With 30
        // coins, "%lld" becomes 30 in either text.
        const std::string text = redeemed.friendRewarded == 1 ? format("您和您的好友均可获得%lld金币奖励", granted)
                                                              : format("您已成功获得%lld金币奖励!", granted);
        ui::ProgressHUD::showBusy(text, ui::ProgressHUDMaskType::Dark);
        // Held until the cover is gone: nothing else can take it off the window.
        auto self = weakSelf.lock();
        // The code is spent: the cover stays shut to a second "提交" until it goes.
        fnd::dispatchAfter(kRedeemedMessageSeconds, [self, pass] {
          // The message and the card go together, after kRedeemedMessageSeconds. A guide already
          // gone only dismisses the message.
          ui::ProgressHUD::dismiss();
          if (self) self->skipClickEvent();
        });
      },
      [pass](const net::TaskPtr&, const net::Error&) {
        // A failed request leaves the card and the typed code as they are.
        ui::ProgressHUD::showInfo(kInviteSendFailure, ui::ProgressHUDMaskType::Dark);
      });
}

// Opens the first wizard page with from set to 0. Without a navigation controller nothing is
// pushed.
void QVGuideController::nextBtn() {
  auto sex = std::make_shared<QVSexController>();
  sex->setFrom(0);
  sex->view()->setBackgroundColor(ui::Color::white());
  if (auto nav = navigationController()) nav->pushViewController(sex, true);
}

// Puts the card's bottom on the keyboard's top. For a 667-point view, the 296-point card and a
// 216-point keyboard, y = 667 − (296 + 216) = 155.
void QVGuideController::keyboardWillShow(const fnd::Json& userInfo) {
  if (!RegisterImgView) return;
  const double keyboardHeight = ui::Keyboard::frameFromUserInfo(userInfo).height();
  moveCard(view()->height() - (RegisterImgView->height() + keyboardHeight), userInfo);
}

// Back to the card's resting y, computed the same way setupCoverView computes it.
void QVGuideController::keyboardWillHide(const fnd::Json& userInfo) {
  if (!RegisterImgView) return;
  moveCard((ui::Application::screenSize().height - 260) / 2, userInfo);
}

// Follows the keyboard's own timing. Its curve value is shifted into the animation option bits
// from 16 up, beside begin-from-current-state, so the card moves in step with the keyboard.
void QVGuideController::moveCard(double y, const fnd::Json& userInfo) {
  const double duration = fnd::doubleValue(userInfo, ui::Keyboard::kDurationKey);
  const unsigned curve = static_cast<unsigned>(fnd::intValue(userInfo, ui::Keyboard::kCurveKey));
  auto card = RegisterImgView;
  ui::animate(duration, 0, ui::AnimationBeginFromCurrentState | (curve << 16), [&] { card->setY(y); });
}
