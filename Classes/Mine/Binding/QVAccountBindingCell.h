#pragma once
// One row of the account binding page: the kind of account, and its button ("绑定" or "已绑定").
// The phone row's button (tag 0) opens the phone overlay over the whole window; the WeChat row's
// button signs in with WeChat and binds that account. Laid out by its interface file
// ("QVAccountBindingCell", reuse identifier "accountID").
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "ui/Nib.h"
#include "ui/TableViewCell.h"

namespace ui {
class Button;
class ImageView;
class Label;
class View;
}  // namespace ui

class QVAccountBindingView;

class QVAccountBindingCell : public ui::TableViewCell, public ui::NibAwakable {
 public:
  static constexpr const char* kReuseIdentifier = "accountID";
  static constexpr const char* kBindPhonePath = "/rest/3.0/user/bind/phone/";
  static constexpr const char* kBindThirdPath = "/rest/3.0/user/bind/third/";
  static constexpr const char* kCodePath = "/rest/3.0/user/verification/bind/";

  QVAccountBindingCell() = default;
  ~QVAccountBindingCell() override;

  // The phone overlay's dimming view while it shows (it lives on the key window).
  std::shared_ptr<ui::View> accountBindingCoverView;
  std::weak_ptr<ui::ImageView> accountBindingImgView;  // outlets
  std::weak_ptr<ui::Label> accountBindingNameLabel;
  std::weak_ptr<ui::Button> accountBindingBtn;

  // Runs with the button's tag (0 phone, 1 WeChat) once the server accepted that bind.
  std::function<void(int row)> didBind;

  void awakeFromNib() override;

  // Shows the row bound ("已绑定", no touches) or not ("绑定").
  void setBound(bool bound);

  void phoneBindingBtnClick(ui::Button* sender);
  void addAccountBindingCoverView();
  void cancelBtnClick();
  void weChatBindingBtnClick();
  void getWeChatUnionidWithAccessToken(const std::string& accessToken, const std::string& openid);
  void weChantaccountBindingWithOpenIdString(const std::string& openId, const std::string& name,
                                             const nlohmann::json& sex, const std::string& portrait);

  // The overlay inside the dimming view (null while none shows).
  std::shared_ptr<QVAccountBindingView> bindingView() const;
};
