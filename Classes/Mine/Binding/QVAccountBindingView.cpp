/*
 * Builds the phone-binding card and drives its two requests. The code button asks the server to
 * send a code to the typed number. On success it starts a 60-second countdown that disables the
 * button and widens it through capBtnWidthconstraint. The bind button PUTs the number and code,
 * saves the number into the stored account, and calls didBindPhone. The timer holds the card and
 * the button weakly and stops when either is gone or the count runs out; the destructor
 * invalidates it too.
 */
#include "Mine/Binding/QVAccountBindingView.h"

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVMobileNumber.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Mine/Binding/QVAccountBindingCell.h"
#include "foundation/RunLoop.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/LayoutConstraint.h"
#include "ui/TextField.h"
#include "widgets/ProgressHUD.h"

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

namespace {

constexpr const char* kCodeTitle = "获取验证码";
// Appended to the remaining seconds, so the title reads "59s后重新获取", and so on.
constexpr const char* kCountdownSuffix = "s后重新获取";
// All nib frames are laid out for this width, and autoresizing masks stretch them to the card's
// real frame.
constexpr double kDesignWidth = 315;

// The code field and its button: the button keeps to the right edge at the width its constraint
// holds, and the field takes the rest.
class QVBindingCaptchaRow : public ui::View {
 public:
  using ui::View::View;
  std::weak_ptr<ui::TextField> field;
  std::weak_ptr<ui::Button> button;
  std::weak_ptr<ui::LayoutConstraint> buttonWidth;

  // The button is sized from the constraint on each layout. For example, with a row width of 265
  // and a constant of 90, the button goes to x 175 and is 90 wide. The field, starting at x 0,
  // then gets 175 − 10 − 0 = 165.
  void layoutSubviews() override {
    auto b = button.lock();
    auto f = field.lock();
    auto c = buttonWidth.lock();
    // Until all three are wired, or once any goes away, the nib frames stay as they are.
    if (!b || !f || !c) return;
    b->setFrame({width() - c->constant(), b->y(), c->constant(), b->height()});
    f->setWidth(std::max(0.0, b->x() - 10 - f->x()));
  }
};

std::shared_ptr<ui::TextField> numberField(const ui::Rect& frame, const char* placeholder) {
  auto field = std::make_shared<ui::TextField>(frame);
  field->setPlaceholder(placeholder);
  field->setPlaceholderColor(QVPalette::kPlaceholder);
  field->setFont(ui::Font::system(15));
  field->setTextColor(QVPalette::kTextPrimary);
  field->setKeyboardType(ui::KeyboardType::NumberPad);
  field->setAutoresizingMask(ui::FlexibleWidth);
  return field;
}

std::shared_ptr<ui::View> underline(double x, double y, double w) {
  auto line = std::make_shared<ui::View>(ui::Rect{x, y, w, 1});
  line->setBackgroundColor(QVPalette::kSeparator);
  line->setAutoresizingMask(ui::FlexibleWidth);
  return line;
}

}  // namespace

// A white card designed 315 points wide (the overlay's width on a 375-point screen), stretching
// with the width: title, number, code with its button, bind button.
BEXO_NIB(QVAccountBindingView) {
  const double W = kDesignWidth;
  auto card = std::make_shared<QVAccountBindingView>(ui::Rect{0, 0, W, 300});
  card->setBackgroundColor(ui::Color::white());
  card->setCornerRadius(8);
  card->setClipsToBounds(true);

  auto title = std::make_shared<ui::Label>(ui::Rect{0, 28, W, 24});
  title->setText("绑定手机号");
  title->setFont(ui::Font::boldSystem(18));
  title->setTextColor(QVPalette::kTextPrimary);
  title->setTextAlignment(ui::TextAlignment::Center);
  title->setAutoresizingMask(ui::FlexibleWidth);
  card->addSubview(title);

  auto phone = ui::Nib::outlet(numberField({25, 80, W - 50, 44}, "请输入手机号码"), "accountBindingTextField");
  phone->setMaxLength(kMobileNumberLength);
  card->addSubview(phone);
  card->addSubview(underline(25, 124, W - 50));

  // The constraint only carries the button's width; setView ties it to the row whose
  // layoutSubviews reads it.
  auto width = std::make_shared<ui::LayoutConstraint>(QVAccountBindingView::kCodeButtonWidth);
  auto row = std::make_shared<QVBindingCaptchaRow>(ui::Rect{25, 140, W - 50, 44});
  row->setAutoresizingMask(ui::FlexibleWidth);
  auto code = ui::Nib::outlet(numberField({0, 0, W - 50 - 90, 44}, "请输入验证码"), "accountBindingCaptchaTextField");
  // The row's layoutSubviews sets this field's width itself, so the flexible-width mask from
  // numberField is cleared.
  code->setAutoresizingMask(0);
  // Placed at the row's right end, 7 points down, which centres the 30-point button in the
  // 44-point row.
  auto codeBtn = ui::Nib::outlet(
      std::make_shared<ui::Button>(ui::Rect{W - 50 - QVAccountBindingView::kCodeButtonWidth, 7,
                                            QVAccountBindingView::kCodeButtonWidth, 30}),
      "accountBindingCaptchaBtn");
  codeBtn->setTitle(kCodeTitle);
  codeBtn->setTitleColor(QVPalette::kAccent);
  codeBtn->setTitleColor(QVPalette::kTextHint, ui::ControlState::Disabled);
  codeBtn->titleLabel()->setFont(ui::Font::system(12));
  row->field = code;
  row->button = codeBtn;
  row->buttonWidth = width;
  width->setView(row);
  row->addSubview(code);
  row->addSubview(codeBtn);
  card->addSubview(row);
  card->addSubview(underline(25, 184, W - 50));

  auto bind = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{25, 220, W - 50, 44}), "immediatelyBindingBtn");
  bind->setTitle("立即绑定");
  bind->setTitleColor(ui::Color::white());
  bind->titleLabel()->setFont(ui::Font::system(17));
  bind->setBackgroundColor(QVPalette::kAccent);
  bind->setCornerRadius(4);
  bind->setClipsToBounds(true);
  bind->setAutoresizingMask(ui::FlexibleWidth);
  card->addSubview(bind);

  card->accountBindingTextField = phone;
  card->accountBindingCaptchaBtn = codeBtn;
  card->accountBindingCaptchaTextField = code;
  card->immediatelyBindingBtn = bind;
  card->capBtnWidthconstraint = width;
  codeBtn->addTarget(card.get(), &QVAccountBindingView::accountBindingCaptcha, ui::ControlEvents::TouchUpInside);
  bind->addTarget(card.get(), &QVAccountBindingView::immediatelyBindingBtnClick, ui::ControlEvents::TouchUpInside);
  return {card};
}

QVAccountBindingView::~QVAccountBindingView() {
  // A closed overlay has nothing left to count on.
  if (countTimer) countTimer->invalidate();
}

std::shared_ptr<QVAccountBindingView> QVAccountBindingView::createAccountBingdingView() {
  // Loads through the nib registry under the class name, so the BEXO_NIB block above is what
  // builds the card.
  return ui::Nib::loadAs<QVAccountBindingView>("QVAccountBindingView");
}

void QVAccountBindingView::awakeFromNib() {
  auto button = accountBindingCaptchaBtn.lock();
  if (!button) return;
  button->setBackgroundColor(ui::Color::white());
  // Half the height rounds the ends: the 30-point button gets a 15-point radius.
  button->setCornerRadius(button->height() / 2);
  button->setBorderWidth(1);
  button->setBorderColor(QVPalette::kAccent);
  button->setClipsToBounds(true);
}

void QVAccountBindingView::accountBindingCaptcha(ui::Button* sender) {
  if (!sender) return;
  auto field = accountBindingTextField.lock();
  // The reply may arrive after the overlay closes, so the card and the button are both held
  // weakly, and the countdown starts only if both remain.
  std::weak_ptr<QVAccountBindingView> weakSelf = sharedAs<QVAccountBindingView>();
  std::weak_ptr<ui::Button> button = sender->sharedAs<ui::Button>();
  QVHTTPSessionManager::GETWithPath(
      QVAccountBindingCell::kCodePath, {{"phone", field ? field->text() : ""}}, true, false, true,
      [weakSelf, button](const net::TaskPtr&, const fnd::Json& reply) {
        // A refusal shows the server's reason and leaves the button ready for another try.
        if (!QVReplyStatus::succeeded(reply)) return QVReplyStatus::showInfo(reply);
        ui::ProgressHUD::showSuccess(QVReplyStatus::message(reply), ui::ProgressHUDMaskType::Dark);
        auto self = weakSelf.lock();
        auto b = button.lock();
        if (self && b) self->startCountdown(*b);
      },
      [](const net::TaskPtr&, const net::Error&) { ui::ProgressHUD::showError("服务器繁忙", ui::ProgressHUDMaskType::Dark); });
}

void QVAccountBindingView::startCountdown(ui::Button& button) {
  // Two replies in a row (the button stays usable while the first request is out) count once.
  stopTimer();
  // The counting title is longer, so the constraint widens the button to kCountingButtonWidth, and
  // the field narrows to match on the next row layout.
  if (capBtnWidthconstraint) capBtnWidthconstraint->setConstant(kCountingButtonWidth);
  button.setBackgroundColor(ui::Color::white());
  button.setEnabled(false);
  // The title shows 60 at once and 59 down to 1 on the ticks; the 60th tick restores the button.
  count = 60;
  button.setTitle(std::to_string(count) + kCountdownSuffix);
  std::weak_ptr<QVAccountBindingView> weakSelf = sharedAs<QVAccountBindingView>();
  std::weak_ptr<ui::Button> weakButton = button.sharedAs<ui::Button>();
  // The timer repeats every second and invalidates itself once the card or the button is gone.
  countTimer = fnd::Timer::scheduled(1.0, true, [weakSelf, weakButton](fnd::Timer& timer) {
    auto self = weakSelf.lock();
    auto b = weakButton.lock();
    if (!self || !b) return timer.invalidate();
    self->timerBtnCount(b.get());
  });
}

void QVAccountBindingView::timerBtnCount(ui::Button* button) {
  // The decrement comes before the check, so the tick that reaches 0 restores the button instead
  // of showing 0.
  --count;
  if (count >= 1) {
    button->setTitle(std::to_string(count) + kCountdownSuffix);
    return;
  }
  button->setBackgroundColor(ui::Color::white());
  // The button is re-enabled only after the full count. The width then returns to
  // kCodeButtonWidth, and stopTimer ends the repeats.
  button->setEnabled(true);
  stopTimer();
  if (capBtnWidthconstraint) capBtnWidthconstraint->setConstant(kCodeButtonWidth);
  button->setTitle(kCodeTitle);
}

// With no timer this only resets a null handle. After a stop, the destructor finds nothing to
// invalidate.
void QVAccountBindingView::stopTimer() {
  if (countTimer) countTimer->invalidate();
  countTimer.reset();
}

void QVAccountBindingView::immediatelyBindingBtnClick() {
  auto phone = accountBindingTextField.lock();
  auto code = accountBindingCaptchaTextField.lock();
  // The number is copied for the reply, so the stored account gets exactly what was sent even if
  // the field is gone by then.
  const std::string number = phone ? phone->text() : "";
  fnd::Json params = {{"token", QVAccount::currentToken()},
                      {"phone", number},
                      {"verification", code ? code->text() : ""}};
  std::weak_ptr<QVAccountBindingView> weakSelf = sharedAs<QVAccountBindingView>();
  QVHTTPSessionManager::PUTWithPath(
      QVAccountBindingCell::kBindPhonePath, params, true, true, true,
      [weakSelf, number](const net::TaskPtr&, const fnd::Json& reply) {
        // Only an accepted bind looks like one; a refusal says why.
        if (!QVReplyStatus::succeeded(reply)) return QVReplyStatus::showInfo(reply);
        // The services that ask for a phone open from now on, not from the next sign-in.
        if (auto account = QVAccount::accountFromSandBox()) {
          account->phone = number;
          account->save();
        }
        ui::ProgressHUD::showSuccess(QVReplyStatus::message(reply), ui::ProgressHUDMaskType::Dark);
        auto self = weakSelf.lock();
        // The cell's overlay sets didBindPhone and passes it on to the row as didBind(0).
        if (self && self->didBindPhone) self->didBindPhone();
      },
      [](const net::TaskPtr&, const net::Error&) { ui::ProgressHUD::showError("服务器繁忙", ui::ProgressHUDMaskType::Dark); });
}
