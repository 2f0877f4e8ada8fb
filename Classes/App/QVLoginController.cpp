/*
 * Runs the phone-and-code and WeChat sign-in screen. The interface builder lays out four blocks
 * and gives the controller its outlets and LayoutDistance handles. viewDidLoad sets each block's
 * top from the screen height and tags the code button 1 and the login button 2, so the one action
 * loginBtnClick tells them apart. The code button starts a 60-second countdown and asks the server
 * for an SMS code, and the login button checks the fields before loginMethod posts them. Both
 * sign-in routes end in loginSucceeded, which archives the account, picks the guide or the tab
 * frame as root, uploads the push registration id and restores reminders.
 */
#include "App/QVLoginController.h"

#include "App/QVGuideController.h"
#include "App/QVTabBarController.h"
#include "Core/QVAccount.h"
#include "Core/QVAppInfo.h"
#include "Core/QVCategory.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVListReply.h"
#include "Core/QVMobileNumber.h"
#include "Core/QVNavigationController.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Core/QVWeChatUser.h"
#include "Task/Home/QVRemindRestore.h"
#include "foundation/FileUtil.h"
#include "foundation/Json.h"
#include "foundation/Mapper.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Regex.h"
#include "foundation/RunLoop.h"
#include "foundation/Text.h"
#include "foundation/UserDefaults.h"
#include "foundation/Weakly.h"
#include "net/HTTPManager.h"
#include "services/Share.h"
#include "ui/AlertController.h"
#include "ui/Animation.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"
#include "ui/Nib.h"
#include "ui/Window.h"
#include "widgets/ProgressHUD.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>

namespace {

// What a sign-in's "result" says beside the user: whether the account is new and the coins it
// was welcomed with.
struct SignInResult {
  // Both start at zero and are filled from "is_new" and "coin" in the sign-in result.
  int64_t isNew = 0;         // "is_new"
  int64_t welcomeCoins = 0;  // "coin"
  static const fnd::Fields<SignInResult>& mapping() {
    static const fnd::Fields<SignInResult> fields{
        {"isNew", "is_new", &SignInResult::isNew},
        {"welcomeCoins", "coin", &SignInResult::welcomeCoins},
    };
    return fields;
  }
};

// Shown after the seconds left, as in "60s后重新获取".
constexpr const char* kCountdownSuffix = "s后重新获取";
constexpr const char* kCodeTitle = "获取验证码";
constexpr const char* kSignInNotKept = "登录失败：登录信息无法保存，请检查存储空间后重试";
constexpr const char* kSignInFailed = "网络不给力";

// Larger than any account archive a sign-in writes (seventeen short fields and a portrait address).
constexpr std::size_t kProbeSize = 4096;

// A sign-in the home cannot keep (a full or read-only disk) would still supersede the user's other
// sessions on the server: it is not asked for. The probe goes beside the archive, through the
// writer the archive uses, and is removed.
bool homeCanKeepSignIn() {
  const std::filesystem::path probe = QVCategory::appendDocumentDir(".account.probe");
  // The probe must be written the same way as the archive, so an atomic write refused here
  // predicts a refused archive.
  const bool kept = fnd::writeFileAtomically(probe, std::string(kProbeSize, ' '));
  std::error_code ec;
  // The error code swallows a failed removal; only the write result decides.
  std::filesystem::remove(probe, ec);
  if (kept) return true;
  // The message is shown here, so callers only need to return.
  ui::ProgressHUD::showError(kSignInNotKept, ui::ProgressHUDMaskType::Dark);
  return false;
}

// The code button's width when idle, and its width while it shows the countdown text.
constexpr double kCodeButtonWidth = 80;
constexpr double kCountingButtonWidth = 105;
// A fixed keyboard height used to predict whether the fields would be covered; the real keyboard
// is not measured.
constexpr double kKeyboardHeight = 216;
constexpr double kMoveDuration = 0.3;

// The interface file puts the phone row this far above the code row, whose top the middle
// distance places.
constexpr double kPhoneRowAbove = 57;

// The sizes of the screen's text: the wordmark (bold), the slogan, the fields, the code button and
// the hint, the login button, the WeChat button.
constexpr double kLogoSize = 44, kSloganSize = 14, kFieldSize = 16, kCodeSize = 13, kLoginSize = 17,
                 kWeChatSize = 15;

// The code field and its button: the button keeps to the right edge whatever its width, and the
// field takes the rest.
class QVCaptchaRow : public ui::View {
 public:
  using ui::View::View;
  // Weak: the row already holds both views as subviews.
  std::weak_ptr<ui::TextField> field;
  std::weak_ptr<ui::Button> button;

  // Pins the button to the right edge and gives the field what is left, minus a 10-point gap. For
  // a 295-point row with a 105-point counting button, the button moves to x 190 and a field at x 0
  // gets 180. std::max keeps the width from going negative on a narrow row.
  void layoutSubviews() override {
    auto b = button.lock();
    auto f = field.lock();
    // Nothing is laid out until the builder has set both views.
    if (!b || !f) return;
    b->setX(width() - b->width());
    f->setWidth(std::max(0.0, b->x() - 10 - f->x()));
  }
};

// A one-point separator that stretches with the width.
std::shared_ptr<ui::View> underline(double x, double y, double w) {
  auto line = std::make_shared<ui::View>(ui::Rect{x, y, w, 1});
  line->setBackgroundColor(QVPalette::kSeparator);
  line->setAutoresizingMask(ui::FlexibleWidth);
  return line;
}

// Both fields share these settings and open the number pad.
std::shared_ptr<ui::TextField> numberField(const ui::Rect& frame, const char* placeholder) {
  auto field = std::make_shared<ui::TextField>(frame);
  field->setPlaceholder(placeholder);
  field->setPlaceholderColor(QVPalette::kPlaceholder);
  field->setFont(ui::Font::system(kFieldSize));
  field->setTextColor(QVPalette::kTextPrimary);
  field->setKeyboardType(ui::KeyboardType::NumberPad);
  return field;
}

ui::Window* keyWindow() { return ui::Application::shared().keyWindow(); }

}  // namespace

// The interface file: four blocks (title, fields, login button, WeChat) whose tops the four
// layout distances set, designed for 375 × 667 and stretching with the width.
std::vector<ui::NibObject> buildLoginPage(ui::Responder* owner) {
  // An owner that is not a login screen gets the layout with no outlets, handles or actions wired.
  auto* screen = dynamic_cast<QVLoginController*>(owner);
  const double W = 375;

  auto root = std::make_shared<ui::View>(ui::Rect{0, 0, W, 667});
  root->setBackgroundColor(ui::Color::white());
  root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);

  // Title block. The wordmark sits low in it: with the keyboard up the screen moves 110 points
  // and the wordmark must still clear the status bar.
  auto titleBlock = std::make_shared<ui::View>(ui::Rect{0, 80, W, 140});
  titleBlock->setAutoresizingMask(ui::FlexibleWidth);
  auto logo = std::make_shared<ui::Label>(ui::Rect{0, 56, W, 52});
  logo->setText("Bexo");
  logo->setFont(ui::Font::boldSystem(kLogoSize));
  logo->setTextColor(QVPalette::kAccent);
  logo->setTextAlignment(ui::TextAlignment::Center);
  logo->setAutoresizingMask(ui::FlexibleWidth);
  titleBlock->addSubview(logo);
  auto slogan = std::make_shared<ui::Label>(ui::Rect{0, 116, W, 20});
  slogan->setText("每天一点点，养成健康好习惯");
  slogan->setFont(ui::Font::system(kSloganSize));
  slogan->setTextColor(QVPalette::kTextHint);
  slogan->setTextAlignment(ui::TextAlignment::Center);
  slogan->setAutoresizingMask(ui::FlexibleWidth);
  titleBlock->addSubview(slogan);
  root->addSubview(titleBlock);

  // Fields block: the phone row, the code row with its button, the hint.
  auto fieldsBlock = std::make_shared<ui::View>(ui::Rect{0, 293 - kPhoneRowAbove, W, 135});
  fieldsBlock->setAutoresizingMask(ui::FlexibleWidth);
  auto phone = ui::Nib::outlet(numberField({40, 0, W - 80, 44}, "请输入手机号码"), "phoneNumTextField");
  phone->setAutoresizingMask(ui::FlexibleWidth);
  phone->setMaxLength(kMobileNumberLength);
  fieldsBlock->addSubview(phone);
  fieldsBlock->addSubview(underline(40, 45, W - 80));

  // The code row sits kPhoneRowAbove below the phone row, at the y the middle distance sets.
  auto codeRow = std::make_shared<QVCaptchaRow>(ui::Rect{40, kPhoneRowAbove, W - 80, 44});
  codeRow->setAutoresizingMask(ui::FlexibleWidth);
  // The starting width leaves room for the idle button and its 10-point gap; QVCaptchaRow
  // recomputes it on each layout.
  auto code = ui::Nib::outlet(numberField({0, 0, W - 80 - kCodeButtonWidth - 10, 44}, "请输入验证码"),
                              "captchaTextField");
  auto codeBtn = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{W - 80 - kCodeButtonWidth, 7,
                                                                      kCodeButtonWidth, 30}),
                                 "captchaBtn");
  codeBtn->setTitle(kCodeTitle);
  codeBtn->setTitleColor(QVPalette::kAccent);
  codeBtn->setTitleColor(QVPalette::kTextHint, ui::ControlState::Disabled);
  codeBtn->titleLabel()->setFont(ui::Font::system(kCodeSize));
  codeRow->field = code;
  codeRow->button = codeBtn;
  codeRow->addSubview(code);
  codeRow->addSubview(codeBtn);
  fieldsBlock->addSubview(codeRow);
  fieldsBlock->addSubview(underline(40, kPhoneRowAbove + 45, W - 80));

  // Right-aligned under the code row. The flexible left margin keeps it on the right edge as the
  // width grows.
  auto hint = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{W - 40 - 140, kPhoneRowAbove + 56, 140, 24}),
                              "NoAuthCodeLbale");
  hint->setText("收不到验证码？");
  hint->setFont(ui::Font::system(kCodeSize));
  hint->setTextColor(QVPalette::kTextHint);
  hint->setTextAlignment(ui::TextAlignment::Right);
  hint->setAutoresizingMask(ui::FlexibleLeftMargin);
  fieldsBlock->addSubview(hint);
  root->addSubview(fieldsBlock);

  // Login button block.
  auto buttonBlock = std::make_shared<ui::View>(ui::Rect{0, 427, W, 44});
  buttonBlock->setAutoresizingMask(ui::FlexibleWidth);
  auto login = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{40, 0, W - 80, 44}), "loginBtn");
  login->setTitle("登录");
  login->setTitleColor(ui::Color::white());
  login->titleLabel()->setFont(ui::Font::system(kLoginSize));
  login->setBackgroundColor(QVPalette::kAccent);
  login->setAutoresizingMask(ui::FlexibleWidth);
  buttonBlock->addSubview(login);
  root->addSubview(buttonBlock);

  // WeChat block.
  auto wechatBlock = std::make_shared<ui::View>(ui::Rect{0, 534, W, 44});
  wechatBlock->setAutoresizingMask(ui::FlexibleWidth);
  auto wechat = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{(W - 130) / 2, 0, 130, 44}), "weiChatBtn");
  wechat->setImage(ui::Image::named("ic_login_wechat"));
  wechat->setTitle("微信登录");
  wechat->setTitleColor(QVPalette::kTextSecondary);
  wechat->titleLabel()->setFont(ui::Font::system(kWeChatSize));
  wechat->setTitleEdgeInsets({0, 8, 0, -8});
  wechat->setImageEdgeInsets({0, -4, 0, 4});
  wechat->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
  wechatBlock->addSubview(wechat);
  root->addSubview(wechatBlock);

  if (screen) {
    screen->phoneNumTextField = phone;
    screen->captchaTextField = code;
    screen->captchaBtn = codeBtn;
    screen->loginBtn = login;
    screen->weiChatBtn = wechat;
    screen->NoAuthCodeLbale = hint;
    using Edge = QVLoginController::LayoutDistance::Edge;
    screen->topConstraint = {titleBlock, Edge::Top};
    // With an offset of −57, setConstant(c) puts the block at y = c − 57, so the code row's top
    // lands on c.
    screen->middleConstraint = {fieldsBlock, Edge::Top, -kPhoneRowAbove};
    screen->btnConstraint = {buttonBlock, Edge::Top};
    screen->imageConstraint = {wechatBlock, Edge::Top};
    // A width handle on the code button. Setting 80 now applies it at once; the countdown later
    // widens it to 105 and back.
    screen->capBtnWidthconstraint = {codeBtn, Edge::Width};
    screen->capBtnWidthconstraint.setConstant(kCodeButtonWidth);
    // Both buttons share one action, and the tags set in viewDidLoad tell which was pressed.
    codeBtn->addTarget(screen, &QVLoginController::loginBtnClick, ui::ControlEvents::TouchUpInside);
    login->addTarget(screen, &QVLoginController::loginBtnClick, ui::ControlEvents::TouchUpInside);
    wechat->addTarget(screen, &QVLoginController::weChatLogin, ui::ControlEvents::TouchUpInside);
  }
  return {root};
}

BEXO_NIB(QVLoginController) { return buildLoginPage(owner); }

// Returns the six fonts the builder uses: the bold wordmark, then the five plain sizes in the
// order of the constants.
std::vector<ui::Font> QVLoginController::fonts() {
  std::vector<ui::Font> out{ui::Font::boldSystem(kLogoSize)};
  for (double size : {kSloganSize, kFieldSize, kCodeSize, kLoginSize, kWeChatSize})
    out.push_back(ui::Font::system(size));
  return out;
}

// The value is kept even when the view is gone. A Top handle moves the view to y = constant +
// offset; a Width handle resizes it.
void QVLoginController::LayoutDistance::setConstant(double constant) {
  constant_ = constant;
  auto view = view_.lock();
  if (!view) return;
  if (edge_ == Edge::Top)
    view->setY(constant + offset_);
  else
    view->setWidth(constant);
}

QVLoginController::~QVLoginController() {
  // The countdown only ever touches this screen; without it there is nothing left to count.
  if (countTimer) countTimer->invalidate();
}

void QVLoginController::loadView() { ui::Nib::loadView(*this, "QVLoginController"); }

void QVLoginController::viewDidLoad() {
  // On a 667-point screen the four tops come to 80.04, 293.48, 426.88 and 533.6, close to the
  // design's 80, 293, 427 and 534.
  const double H = ui::Application::screenSize().height;
  topConstraint.setConstant(0.12 * H);
  middleConstraint.setConstant(0.44 * H);
  btnConstraint.setConstant(0.64 * H);
  imageConstraint.setConstant(0.8 * H);

  auto code = captchaBtn.lock();
  auto login = loginBtn.lock();
  // Tag 1 marks the code button and tag 2 the login button; loginBtnClick branches on these.
  if (code) code->setTag(1);
  if (login) {
    login->setTag(2);
    login->setCornerRadius(1.7);
  }
  if (code) {
    code->setBackgroundColor(ui::Color::white());
    // Half the 30-point height gives a radius of 15, so the button's ends are fully round.
    code->setCornerRadius(code->height() / 2);
    code->setBorderColor(QVPalette::kAccent);
    code->setBorderWidth(1);
    code->setClipsToBounds(true);
  }

  if (auto f = phoneNumTextField.lock()) f->setDelegate(this);
  if (auto f = captchaTextField.lock()) f->setDelegate(this);
  // However the keyboard goes (the return key, a tap beside the fields, a field resigning in
  // code), the screen comes back down with it.
  std::weak_ptr<QVLoginController> weakSelf = sharedAs<QVLoginController>();
  // Any way the keyboard goes away brings the screen back to y 0.
  fnd::NotificationCenter::defaultCenter().addObserver(
      weakSelf, ui::Keyboard::WillHideNotification,
      fnd::weakly(weakSelf, [](const auto& self, const fnd::Notification&) { self->moveView(0); }));
  if (auto hint = NoAuthCodeLbale.lock()) {
    hint->setUserInteractionEnabled(true);
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addTarget(this, &QVLoginController::NoAuthCodeClick);
    hint->addGestureRecognizer(tap);
  }

  // The WeChat button is hidden when the WeChat app is not installed.
  if (!svc::WeChat::isWXAppInstalled())
    if (auto wechat = weiChatBtn.lock()) wechat->setHidden(true);
}

// Compiled once. A pattern that fails to compile is an empty optional and is skipped. The number
// is accepted if it fully matches any one of the four patterns.
bool QVLoginController::isMobileNumber(const std::string& text) {
  static const std::array<std::optional<fnd::Regex>, 4> patterns = {
      fnd::Regex::compile(R"(^((13[0-9])|(15[^4,\D])|(18[0,0-9])|(17[6-8]))\d{8}$)"),
      fnd::Regex::compile(R"(^1(34[0-8]|(3[5-9]|5[017-9]|8[278])\d)\d{7}$)"),
      fnd::Regex::compile(R"(^1(3[0-2]|5[256]|8[56])\d{8}$)"),
      fnd::Regex::compile(R"(^1((33|53|8[09])[0-9]|349)\d{7}$)"),
  };
  for (const auto& p : patterns)
    if (p && p->fullMatch(text)) return true;
  return false;
}

void QVLoginController::loginBtnClick(ui::Button* sender) {
  if (!sender) return;
  auto phoneField = phoneNumTextField.lock();
  auto codeField = captchaTextField.lock();
  const std::string phone = phoneField ? phoneField->text() : "";
  // Counted in UTF-16 units, so the 11 below is a count of characters, not of bytes.
  const std::size_t length = fnd::utf16Length(phone);

  if (sender->tag() == 1) {
    // A second countdown would leave the first one's timer counting the same button down.
    if (countTimer) return;
    if (phone.empty()) {
      ui::ProgressHUD::showInfo("请填写手机号码", ui::ProgressHUDMaskType::Dark);
    } else if (isMobileNumber(phone) && length == 11) {
      capBtnWidthconstraint.setConstant(kCountingButtonWidth);
      sender->setBackgroundColor(ui::Color::white());
      sender->setEnabled(false);
      // The countdown starts at once, so the title first reads "60s后重新获取".
      count = 60;
      sender->setTitle(std::to_string(count) + kCountdownSuffix);
      std::weak_ptr<QVLoginController> weakSelf = sharedAs<QVLoginController>();
      std::weak_ptr<ui::Button> button = sender->sharedAs<ui::Button>();
      // Repeats every second. Once the screen is gone the timer stops itself; while the button is
      // gone, a tick does nothing.
      countTimer = fnd::Timer::scheduled(1.0, true, [weakSelf, button](fnd::Timer& timer) {
        auto self = weakSelf.lock();
        if (!self) return timer.invalidate();
        if (auto b = button.lock()) self->BtnCount(b.get());
      });
      // The countdown runs whatever this request answers.
      getCaptchaMethod();
    } else {
      ui::ProgressHUD::showInfo("请输入正确的手机号码", ui::ProgressHUDMaskType::Dark);
    }
    return;
  }

  if (sender->tag() == 2) {
    sender->setBackgroundColor(QVPalette::kAccentPressed);
    const std::string code = codeField ? codeField->text() : "";
    // The checks run in a fixed order: wrong length, empty phone, empty code, then the patterns.
    // "138" fails on length first; an 11-digit number no pattern accepts fails last.
    if (!phone.empty() && length != 11) return ui::ProgressHUD::showInfo("请输入正确的手机号码", ui::ProgressHUDMaskType::Dark);
    if (phone.empty()) return ui::ProgressHUD::showInfo("请输入手机号码", ui::ProgressHUDMaskType::Dark);
    if (code.empty()) return ui::ProgressHUD::showInfo("请输入验证码", ui::ProgressHUDMaskType::Dark);
    if (!isMobileNumber(phone)) return ui::ProgressHUD::showInfo("请输入正确的手机号码", ui::ProgressHUDMaskType::Dark);
    // false means the sign-in was not sent, because a sign-in is already in flight or the home
    // cannot store it.
    if (!loginMethod()) return;
    auto& defaults = fnd::UserDefaults::standard();
    // Stored as soon as the request is sent. The next launch's root choice then finds the version
    // equal and skips the intro pages.
    defaults.setString("app_version", QVAppInfo::bundleShortVersionString());
    defaults.synchronize();
  }
}

// Called each second. Counts 59 down to 1 in the title; when count reaches 0 it re-enables the
// button, stops the timer, narrows the button and restores the original title.
void QVLoginController::BtnCount(ui::Button* button) {
  --count;
  if (count > 0) {
    button->setTitle(std::to_string(count) + kCountdownSuffix);
    return;
  }
  button->setBackgroundColor(ui::Color::white());
  button->setEnabled(true);
  stopTimer();
  capBtnWidthconstraint.setConstant(kCodeButtonWidth);
  button->setTitle(kCodeTitle);
}

// Clearing the pointer as well as stopping the timer is what lets loginBtnClick start a new
// countdown.
void QVLoginController::stopTimer() {
  if (countTimer) countTimer->invalidate();
  countTimer.reset();
}

// Sends the phone field's current text. A sent code moves focus to the code field.
void QVLoginController::getCaptchaMethod() {
  auto field = phoneNumTextField.lock();
  fnd::Json params = {{"phone", field ? field->text() : ""}};
  std::weak_ptr<QVLoginController> weakSelf = sharedAs<QVLoginController>();
  QVHTTPSessionManager::GETWithPath(
      "/rest/3.0/user/verification/", params, true, true, true,
      [weakSelf](const net::TaskPtr&, const fnd::Json& reply) {
        // Only a sent code is announced; a refusal says why.
        if (!QVReplyStatus::succeeded(reply)) return ui::ProgressHUD::showInfo(QVReplyStatus::message(reply), ui::ProgressHUDMaskType::Dark);
        ui::ProgressHUD::showSuccess("短信验证码发送成功", ui::ProgressHUDMaskType::Dark);
        if (auto self = weakSelf.lock())
          if (auto code = self->captchaTextField.lock()) code->becomeFirstResponder();
      },
      [](const net::TaskPtr&, const net::Error&) { ui::ProgressHUD::showError("网络不给力", ui::ProgressHUDMaskType::Dark); });
}

// Fire and forget: neither answer is looked at.
void QVLoginController::getVoiceVerification() {
  auto field = phoneNumTextField.lock();
  fnd::Json params = {{"phone", field ? field->text() : ""}};
  QVHTTPSessionManager::GETWithPath("/rest/3.0/user/verification/voice/", params, true, true, true,
                                    [](const net::TaskPtr&, const fnd::Json&) {},
                                    [](const net::TaskPtr&, const net::Error&) {});
}

// The gate is tried before the disk probe. The pass then travels with both callbacks, so a second
// tap finds no pass until the answer arrives.
bool QVLoginController::loginMethod() {
  auto phone = phoneNumTextField.lock();
  auto code = captchaTextField.lock();
  auto pass = loginGate_.enter();
  if (!pass || !homeCanKeepSignIn()) return false;
  fnd::Json params = {{"phone", phone ? phone->text() : ""}, {"verification", code ? code->text() : ""}};
  std::weak_ptr<QVLoginController> weakSelf = sharedAs<QVLoginController>();
  QVHTTPSessionManager::POSTWithPath(
      "/rest/3.0/user/login/phone/", params, true, true, true,
      [weakSelf, pass](const net::TaskPtr&, const fnd::Json& reply) {
        if (!QVReplyStatus::succeeded(reply)) return ui::ProgressHUD::showInfo(QVReplyStatus::message(reply), ui::ProgressHUDMaskType::Dark);
        if (auto self = weakSelf.lock()) self->loginSucceeded(reply);
      },
      // Never silent: the user stays here and signs in again.
      [pass](const net::TaskPtr&, const net::Error&) { ui::ProgressHUD::showInfo(kSignInFailed, ui::ProgressHUDMaskType::Dark); });
  return true;
}

// Builds the account from result["user"] and copies over it result's top-level "user_id", "coin",
// "token" and "is_new". If both carry a token, the top-level one is kept.
void QVLoginController::loginSucceeded(const fnd::Json& reply) {
  const fnd::Json* resultMember = QVListReply::object(reply);
  const fnd::Json result = resultMember ? *resultMember : fnd::Json::object();
  const fnd::Json* userMember = fnd::member(result, "user");
  fnd::Json user = userMember && userMember->is_object() ? *userMember : fnd::Json::object();
  for (const char* key : {"user_id", "coin", "token", "is_new"})
    if (const fnd::Json* v = fnd::member(result, key)) user[key] = *v;
  // Every later request reads its token from the archive: a sign-in that cannot be kept there
  // (an unwritable home, a full disk) has failed, and the user stays here to try again.
  auto account = QVAccount::accountWithDict(user);
  // The sign-in counts only if the archive was written and reading the current token back gives
  // the new one; otherwise the user stays here.
  if (!account->save() || QVAccount::currentToken() != account->token)
    return ui::ProgressHUD::showError(kSignInNotKept, ui::ProgressHUDMaskType::Dark);
  keepSexOfAccount(*account);

  ui::ProgressHUD::showSuccess(QVReplyStatus::message(reply), ui::ProgressHUDMaskType::Dark);

  // Keeps this screen alive while it hands the window to the next one.
  auto keep = sharedAs<QVLoginController>();
  std::shared_ptr<ui::ViewController> next;
  const auto signedIn = fnd::map<SignInResult>(result);
  // The guide comes only for a new account whose archived sex reads as -1. It carries the welcome
  // coins, and every other sign-in goes to the tab frame.
  if (signedIn.isNew != 0) {
    auto archived = QVAccount::accountFromSandBox();
    if (archived && fnd::intValue(fnd::Json(archived->sex)) == -1) {
      auto guide = std::make_shared<QVGuideController>();
      guide->setCoin(signedIn.welcomeCoins);
      next = std::make_shared<QVNavigationController>(guide);
    }
  }
  if (!next) next = std::make_shared<QVTabBarController>();
  if (ui::Window* window = keyWindow()) window->setRootViewController(next);

  // Runs after the archive is saved, so the upload carries the new token.
  uploadRegistrationID();
  // A phone new to this user holds none of the notifications of the reminders that are on.
  QVRemindRestore::scheduleRemindsOfSignedInUser();
}

// The own pages read the sex from the defaults, which otherwise only the profile pages write: a
// sign-in brings the account's, and takes away what another user of the phone left there.
void QVLoginController::keepSexOfAccount(const QVAccount& account) {
  // Only "0" and "1" are written; any other value removes the key, so no earlier user's sex
  // remains.
  auto& defaults = fnd::UserDefaults::standard();
  if (account.sex == "0" || account.sex == "1")
    defaults.setString("sex", account.sex);
  else
    defaults.removeObjectForKey("sex");
}

// The id is the one stored under "regIDString" when the push client logs in. With none stored,
// nothing is sent.
void QVLoginController::uploadRegistrationID() {
  const std::string regID = fnd::UserDefaults::standard().stringForKey("regIDString").value_or("");
  if (regID.empty()) return;
  auto account = QVAccount::accountFromSandBox();
  fnd::Json params = {{"token", account ? account->token : ""}, {"registration_id", regID}};
  QVHTTPSessionManager::POSTWithPath("/rest/3.0/user/jpush/", params, true, true, true,
                                     [](const net::TaskPtr&, const fnd::Json&) {},
                                     [](const net::TaskPtr&, const net::Error&) {});
}

// Offers a voice call instead of an SMS; only "确认" requests it, and only while the screen is
// alive.
void QVLoginController::NoAuthCodeClick() {
  const std::string title = "有点儿小意外，可以试试语音验证码～";
  auto alert = std::make_shared<ui::AlertController>(title, "确认后您会接到我们的语音电话哦！");
  alert->setAttributedTitle(ui::AttributedString(title, {.font = ui::Font::system(14)}));
  alert->addAction(ui::AlertAction::make("不需要", ui::AlertActionStyle::Cancel));
  std::weak_ptr<QVLoginController> weakSelf = sharedAs<QVLoginController>();
  alert->addAction(ui::AlertAction::make(
      "确认", ui::AlertActionStyle::Default,
      fnd::weakly(weakSelf, [](const auto& self, ui::AlertAction&) { self->getVoiceVerification(); })));
  presentViewController(alert, true);
}

// The pass goes with the authorisation, the WeChat profile request and the server sign-in, so a
// second tap is dropped until that chain ends.
void QVLoginController::weChatLogin(ui::Button*) {
  auto pass = weChatGate_.enter();
  if (!pass) return;
  std::weak_ptr<QVLoginController> weakSelf = sharedAs<QVLoginController>();
  svc::Share::signIn("wxsession", [weakSelf, pass](int code, const svc::SocialAccount&) {
    // A cancelled or failed authorisation ends quietly.
    if (code != svc::ShareCode::Success) return;
    auto account = svc::Share::account("wxsession");
    if (!account || account->accessToken.empty()) return ui::ProgressHUD::showError("授权信息出错", ui::ProgressHUDMaskType::Dark);
    if (account->platformName != "wxsession") return;
    if (auto self = weakSelf.lock())
      self->getWeChatUnionidWithAccessToken(account->accessToken, account->openId, pass);
  });
}

// Asks WeChat's userinfo endpoint, accepting a text/plain body, and passes the mapped profile on
// with the pass.
void QVLoginController::getWeChatUnionidWithAccessToken(const std::string& accessToken, const std::string& openid,
                                                         QVRequestGate::Pass pass) {
  net::HTTPManager manager;
  manager.responseSerializer().setAcceptableContentTypes({"text/plain"});
  std::weak_ptr<QVLoginController> weakSelf = sharedAs<QVLoginController>();
  manager.GET(
      svc::Share::wechatHost() + "/sns/userinfo", {{"access_token", accessToken}, {"openid", openid}},
      [weakSelf, pass](const net::TaskPtr&, const fnd::Json& info) {
        // Nothing to sign in with unless WeChat said who the user is.
        if (!info.is_object()) return;
        auto self = weakSelf.lock();
        if (!self) return;
        const auto user = fnd::map<QVWeChatUser>(info);
        self->weChatLoginMethodWitOpenIdStr(user.openId, user.nickname, user.sex, user.portrait, pass);
      },
      [pass](const net::TaskPtr&, const net::Error&) {});
}

// Signs in as type "2" with WeChat's open id, its access token and the profile. It is checked
// against the disk first, like the phone route.
void QVLoginController::weChatLoginMethodWitOpenIdStr(const std::string& openId, const std::string& name,
                                                      const fnd::Json& sex, const std::string& portrait,
                                                      QVRequestGate::Pass pass) {
  if (!homeCanKeepSignIn()) return;
  // The server signs in by an open id only with the access token WeChat issued for it.
  auto account = svc::Share::account("wxsession");
  fnd::Json params = {{"type", "2"},
                      {"open_id", openId},
                      {"access_token", account ? account->accessToken : ""},
                      {"name", name},
                      {"sex", sex},
                      {"portrait", portrait}};
  std::weak_ptr<QVLoginController> weakSelf = sharedAs<QVLoginController>();
  QVHTTPSessionManager::POSTWithPath(
      "/rest/3.0/user/login/third/", params, true, true, true,
      [weakSelf, pass](const net::TaskPtr&, const fnd::Json& reply) {
        // A refused WeChat sign-in shows no message, unlike the phone route.
        if (!QVReplyStatus::succeeded(reply)) return;
        if (auto self = weakSelf.lock()) self->loginSucceeded(reply);
      },
      [pass](const net::TaskPtr&, const net::Error&) { ui::ProgressHUD::showInfo(kSignInFailed, ui::ProgressHUDMaskType::Dark); });
}

// Moves the whole view to y; 0 puts it back.
void QVLoginController::moveView(double y) {
  const ui::Size screen = ui::Application::screenSize();
  auto v = view();
  ui::animate(kMoveDuration, [&] { v->setFrame({0, y, screen.width, screen.height}); });
}

void QVLoginController::textFieldDidBeginEditing(ui::TextField&) {
  const double H = ui::Application::screenSize().height;
  // d is how far the code row's bottom (0.44 H + 47) sits below the assumed keyboard's top. For H
  // = 667, 293.48 + 47 − 451 = −110.52, which truncates to −110, so the screen moves up 110. A
  // positive d leaves it still.
  const double d = std::trunc(0.44 * H + 47 - (H - kKeyboardHeight));
  if (d < 0) moveView(d);
}

// Resigning the field raises the keyboard-hide notification, which brings the screen back down.
bool QVLoginController::textFieldShouldReturn(ui::TextField& field) {
  field.resignFirstResponder();
  return true;
}

// A touch outside the fields puts away the keyboard and lowers the screen at once.
void QVLoginController::touchesBegan(const ui::TouchSet&) {
  view()->endEditing(true);
  moveView(0);
}
