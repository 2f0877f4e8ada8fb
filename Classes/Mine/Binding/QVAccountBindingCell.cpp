/*
 * Implements a row of the account binding page that binds a phone number or a WeChat account. With
 * tag 0 the button lays a dimming view holding the phone card over the key window, and the card's
 * didBindPhone is passed on as didBind(0). Any other tag signs in with WeChat, then fetches the
 * user's profile with the token it returned. That profile is PUT to the bind-third path, and
 * didBind(1) runs on success. The async callbacks hold the cell weakly, so a destroyed cell is
 * never called back.
 */
#include "Mine/Binding/QVAccountBindingCell.h"

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Core/QVWeChatUser.h"
#include "Mine/Binding/QVAccountBindingView.h"
#include "foundation/Weakly.h"
#include "net/HTTPManager.h"
#include "services/Share.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Window.h"
#include "widgets/ProgressHUD.h"

#include <nlohmann/json.hpp>

namespace {
constexpr double kRowHeight = 50;
}  // namespace

BEXO_NIB(QVAccountBindingCell) {
  const double W = 375, H = kRowHeight;
  auto cell = std::make_shared<QVAccountBindingCell>();
  cell->setFrame({0, 0, W, H});
  cell->setReuseIdentifier(QVAccountBindingCell::kReuseIdentifier);
  cell->setBackgroundColor(ui::Color::white());
  auto content = cell->contentView();

  auto icon = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{15, 13, 24, 24}), "accountBindingImgView");
  icon->setContentMode(ui::ContentMode::ScaleAspectFit);
  content->addSubview(icon);

  auto name = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{52, 0, 150, H}), "accountBindingNameLabel");
  name->setFont(ui::Font::system(16));
  name->setTextColor(QVPalette::kTextPrimary);
  content->addSubview(name);

  // Pinned 15 points from the right edge; the flexible left margin keeps that gap when the row is
  // wider than 375.
  auto button = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{W - 15 - 70, 11, 70, 28}), "accountBindingBtn");
  button->setTitleColor(ui::Color::white());
  button->titleLabel()->setFont(ui::Font::system(14));
  button->setCornerRadius(3);
  button->setClipsToBounds(true);
  button->setAutoresizingMask(ui::FlexibleLeftMargin);
  content->addSubview(button);

  cell->accountBindingImgView = icon;
  cell->accountBindingNameLabel = name;
  cell->accountBindingBtn = button;
  return {cell};
}

QVAccountBindingCell::~QVAccountBindingCell() = default;

void QVAccountBindingCell::awakeFromNib() {
  // Both rows share this handler, which branches on the button's tag.
  if (auto button = accountBindingBtn.lock())
    button->addTarget(this, &QVAccountBindingCell::phoneBindingBtnClick, ui::ControlEvents::TouchUpInside);
}

void QVAccountBindingCell::setBound(bool bound) {
  auto button = accountBindingBtn.lock();
  if (!button) return;
  // A bound row is greyed and takes no touches, so no second bind can start from it;
  // setBound(false) restores touches and the destructive colour.
  if (bound) {
    button->setBackgroundColor(ui::Color::white());
    button->setTitleColor(QVPalette::kTextHint);
    button->setTitle("已绑定");
    button->setUserInteractionEnabled(false);
  } else {
    button->setTitleColor(ui::Color::white());
    button->setTitle("绑定");
    button->setUserInteractionEnabled(true);
    button->setBackgroundColor(QVPalette::kDestructive);
  }
}

void QVAccountBindingCell::phoneBindingBtnClick(ui::Button* sender) {
  if (!sender) return;
  // Every tag other than 0 takes the WeChat path, not only 1.
  if (sender->tag() == 0)
    addAccountBindingCoverView();
  else
    weChatBindingBtnClick();
}

void QVAccountBindingCell::addAccountBindingCoverView() {
  ui::Window* window = ui::Application::shared().keyWindow();
  if (!window) return;
  const ui::Size screen = ui::Application::screenSize();
  const double W = screen.width, H = screen.height;
  // A second tap replaces an overlay that is still on screen instead of stacking another.
  if (accountBindingCoverView) accountBindingCoverView->removeFromSuperview();
  accountBindingCoverView = std::make_shared<ui::View>(ui::Rect{0, 0, W, H});
  accountBindingCoverView->setIdentifier("accountBindingCoverView");
  accountBindingCoverView->setBackgroundColor(ui::Color::black().withAlpha(0.6));
  window->addSubview(accountBindingCoverView);

  auto card = QVAccountBindingView::createAccountBingdingView();
  if (card) {
    // The card sits 30 points in from each side and 18% down. On a 375×667 screen that gives 315
    // points wide (the card's design width) at y 120.06.
    card->setFrame({30, 0.18 * H, W - 60, 300});
    std::weak_ptr<QVAccountBindingCell> weakSelf = sharedAs<QVAccountBindingCell>();
    card->didBindPhone = fnd::weakly(weakSelf, [](const auto& self) {
      if (self->didBind) self->didBind(0);
    });
    accountBindingCoverView->addSubview(card);
  }

  // The close button sits above the card's top (12% against 18% of the height), with its right
  // edge 35 points in from the screen's.
  auto close = std::make_shared<ui::Button>(ui::Rect{W - 60, 0.12 * H, 25, 25});
  close->setIdentifier("cancelBtn");
  close->setBackgroundImage(ui::Image::named("ic_share_cancel"));
  close->addTarget(this, &QVAccountBindingCell::cancelBtnClick, ui::ControlEvents::TouchUpInside);
  accountBindingCoverView->addSubview(close);
}

void QVAccountBindingCell::cancelBtnClick() {
  if (!accountBindingCoverView) return;
  // Editing ends first, so the keyboard of the card's fields goes with the overlay.
  accountBindingCoverView->endEditing(true);
  accountBindingCoverView->removeFromSuperview();
  // Clearing the pointer lets bindingView() and the next tap see that no overlay shows.
  accountBindingCoverView.reset();
}

std::shared_ptr<QVAccountBindingView> QVAccountBindingCell::bindingView() const {
  if (!accountBindingCoverView) return nullptr;
  // Returns the first QVAccountBindingView among the subviews; the close button is skipped.
  for (const auto& sub : accountBindingCoverView->subviews())
    if (auto card = std::dynamic_pointer_cast<QVAccountBindingView>(sub)) return card;
  return nullptr;
}

void QVAccountBindingCell::weChatBindingBtnClick() {
  std::weak_ptr<QVAccountBindingCell> weakSelf = sharedAs<QVAccountBindingCell>();
  svc::Share::signIn("wxsession", [weakSelf](int code, const svc::SocialAccount&) {
    if (code != svc::ShareCode::Success) return;
    auto account = svc::Share::account("wxsession");
    // A sign-in without an account or a token shows an error. An account of another platform is
    // dropped without one.
    if (!account || account->accessToken.empty()) return ui::ProgressHUD::showError("授权信息出错", ui::ProgressHUDMaskType::Dark);
    if (account->platformName != "wxsession") return;
    if (auto self = weakSelf.lock()) self->getWeChatUnionidWithAccessToken(account->accessToken, account->openId);
  });
}

void QVAccountBindingCell::getWeChatUnionidWithAccessToken(const std::string& accessToken, const std::string& openid) {
  net::HTTPManager manager;
  // The serializer is set to accept text/plain, so a profile reply of that type still reaches the
  // success block.
  manager.responseSerializer().setAcceptableContentTypes({"text/plain"});
  std::weak_ptr<QVAccountBindingCell> weakSelf = sharedAs<QVAccountBindingCell>();
  manager.GET(
      svc::Share::wechatHost() + "/sns/userinfo", {{"access_token", accessToken}, {"openid", openid}},
      [weakSelf](const net::TaskPtr&, const fnd::Json& info) {
        // Nothing to bind unless WeChat said whose account it is.
        const auto user = fnd::map<QVWeChatUser>(info);
        if (!info.is_object() || user.openId.empty()) return;
        auto self = weakSelf.lock();
        if (!self) return;
        // sex is passed on as raw JSON, in whatever type the reply gave it.
        self->weChantaccountBindingWithOpenIdString(user.openId, user.nickname, user.sex, user.portrait);
      },
      [](const net::TaskPtr&, const net::Error&) {});
}

void QVAccountBindingCell::weChantaccountBindingWithOpenIdString(const std::string& openId, const std::string& name,
                                                                 const fnd::Json& sex, const std::string& portrait) {
  // The server binds an open id only with the access token WeChat issued for it.
  auto account = svc::Share::account("wxsession");
  // The body pairs the app's own token with the WeChat open id, the profile fields and WeChat's
  // access token. Without a stored WeChat account, the access_token field is an empty string.
  fnd::Json params = {{"token", QVAccount::currentToken()},
                      {"type", "2"},
                      {"open_id", openId},
                      {"access_token", account ? account->accessToken : ""},
                      {"name", name},
                      {"sex", sex},
                      {"portrait", portrait}};
  std::weak_ptr<QVAccountBindingCell> weakSelf = sharedAs<QVAccountBindingCell>();
  QVHTTPSessionManager::PUTWithPath(
      kBindThirdPath, params, false, true, true,
      [weakSelf](const net::TaskPtr&, const fnd::Json& reply) {
        // A refused bind shows the server's reason and never calls didBind.
        if (!QVReplyStatus::succeeded(reply)) return QVReplyStatus::showInfo(reply);
        ui::ProgressHUD::showSuccess(QVReplyStatus::message(reply), ui::ProgressHUDMaskType::Dark);
        auto self = weakSelf.lock();
        // didBind(1) runs only when the server accepted the bind and the cell still exists.
        if (self && self->didBind) self->didBind(1);
      },
      // A lost reply is said: the user binds again, the same submission.
      [](const net::TaskPtr&, const net::Error&) { ui::ProgressHUD::showError("服务器繁忙", ui::ProgressHUDMaskType::Dark); });
}
