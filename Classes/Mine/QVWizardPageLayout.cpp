/*
 * Holds the profile pages' shared layout and the single-field editor save. make builds a 375 by
 * 667 design root that resizes with its owner, places the prompt and input, and adds the "下一步"
 * capsule only when an outlet name is given. QVSaveProfileField sends one field, stores it on
 * success through keepProfileField, and on refusal or loss shows why and hands the row its stored
 * value; after a loss it reads the server profile and, when that holds the field, stores and hands
 * over that value instead.
 */
#include "Mine/QVWizardPageLayout.h"

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Mine/Profile/QVServerProfile.h"
#include "foundation/UserDefaults.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Nib.h"
#include "widgets/ProgressHUD.h"

#include <nlohmann/json.hpp>

QVWizardPageLayout QVWizardPageLayout::make(const std::string& promptText, const ui::Rect& promptFrame,
                                            std::shared_ptr<ui::View> input, const std::string& nextName) {
  const double W = 375, H = 667;
  QVWizardPageLayout page;
  page.root = std::make_shared<ui::View>(ui::Rect{0, 0, W, H});
  page.root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);

  page.prompt = std::make_shared<ui::Label>(promptFrame);
  page.prompt->setText(promptText);
  page.prompt->setFont(ui::Font::system(18));
  page.prompt->setTextColor(QVPalette::kTextPrimary);
  page.prompt->setTextAlignment(ui::TextAlignment::Center);
  page.prompt->setAutoresizingMask(ui::FlexibleWidth);
  page.root->addSubview(page.prompt);
  // Added after the prompt, so the input draws above it where they overlap.
  if (input) page.root->addSubview(input);
  if (nextName.empty()) return page;

  // With H = 667 the button sits at 40, 572, 295 wide and 44 high; a corner radius of half its
  // height makes it a capsule, and the flexible top margin keeps it 95 points from the bottom.
  page.next = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{40, H - kNextBottom, W - 80, 44}), nextName);
  page.next->setTitle("下一步");
  page.next->setTitleColor(ui::Color::white());
  page.next->titleLabel()->setFont(ui::Font::system(17));
  page.next->setBackgroundColor(QVPalette::kAccent);
  page.next->setCornerRadius(22);
  page.next->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
  page.root->addSubview(page.next);
  return page;
}

std::string QVProfileFieldNotKept(const std::string& field) {
  // Any other field falls back to "资料".
  const char* name = field == "sex"        ? "性别"
                     : field == "birthday" ? "生日"
                     : field == "height"   ? "身高"
                     : field == "weight"   ? "体重"
                                           : "资料";
  return std::string(name) + "未能保存到手机，请检查存储空间";
}

namespace {

// The server holds the value either way, so the row keeps it; the phone not keeping it is said in
// the profile pages' way.
void keepProfileField(const std::string& field, const std::string& defaultKey, const std::string& value) {
  auto& defaults = fnd::UserDefaults::standard();
  defaults.setString(defaultKey, value);
  // A failed flush only shows the notice; the row keeps the value either way.
  if (!defaults.synchronize()) ui::ProgressHUD::showInfo(QVProfileFieldNotKept(field), ui::ProgressHUDMaskType::Black);
}

}  // namespace

void QVSaveProfileField(const std::string& field, const std::string& value, const std::string& defaultKey,
                        std::function<void(const std::string&)> block, const std::string& stored,
                        std::function<std::string(const std::string&)> shown) {
  // Captures block and stored value by copy, so the callbacks work after the page and row are
  // gone.
  auto putBack = [block, stored](std::string_view why) {
    ui::ProgressHUD::showError(why, ui::ProgressHUDMaskType::Dark);
    if (block) block(stored);
  };
  QVHTTPSessionManager::PUTWithPath(
      "/rest/3.0/user/info/", {{"token", QVAccount::currentToken()}, {field, value}}, true, true, true,
      [field, value, defaultKey, putBack](const net::TaskPtr&, const fnd::Json& reply) {
        if (QVReplyStatus::status(reply) == 0) return keepProfileField(field, defaultKey, value);
        const std::string msg = QVReplyStatus::message(reply);
        // A refusal with an empty "msg" shows "服务器繁忙", as a lost request does.
        putBack(msg.empty() ? "服务器繁忙" : msg);
      },
      [putBack, field, defaultKey, block, shown](const net::TaskPtr&, const net::Error&) {
        // The row first goes back to the stored value, then, if the server answers, moves on to
        // what it holds.
        putBack("服务器繁忙");
        // The server may have taken the value before the reply was lost.
        QVServerProfile::read([field, defaultKey, block, shown](const QVServerProfile& profile) {
          const std::string held = field == "sex"        ? profile.sex
                                   : field == "birthday" ? profile.birthday
                                   : field == "height"   ? profile.height
                                   : field == "weight"   ? profile.weight
                                                         : std::string();
          // Unknown fields and fields the server holds empty leave the row on the stored value and
          // the defaults untouched.
          if (held.empty()) return;
          keepProfileField(field, defaultKey, held);
          if (block) block(shown ? shown(held) : held);
        });
      });
}

std::string QVStoredProfileValue(const std::string& key) {
  // An empty stored string counts as none and falls through to the account.
  if (auto stored = fnd::UserDefaults::standard().stringForKey(key); stored && !stored->empty()) return *stored;
  auto account = QVAccount::accountFromSandBox();
  if (!account) return {};
  if (key == "sex") return account->sex;
  // The birthday editor's key is "age", so this is the key that maps to the account's birthday.
  if (key == "age") return account->birthday;
  if (key == "height") return account->height;
  if (key == "weight") return account->weight;
  return {};
}
