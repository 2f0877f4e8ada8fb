#pragma once
// The login screen: a mobile number and a code sent by text message (or read out by a voice
// call), or a WeChat account. A successful login writes the account archive and makes the tab
// frame the window's root, or, for a new user who has not chosen a sex, the new-user guide.
// Laid out by its interface file (the builder registered as "QVLoginController").
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Core/QVRequestGate.h"
#include "ui/Nib.h"
#include "ui/TextField.h"
#include "ui/ViewController.h"

class QVAccount;

namespace fnd {
class Timer;
}

namespace ui {
class Button;
class Label;
class View;
}  // namespace ui

class QVLoginController : public ui::ViewController, public ui::TextFieldDelegate {
 public:
  // One layout distance of the interface file: the top edge (plus a fixed offset) or the width
  // of one view, kept in step with its constant.
  class LayoutDistance {
   public:
    enum class Edge { Top, Width };
    LayoutDistance() = default;
    LayoutDistance(std::weak_ptr<ui::View> view, Edge edge, double offset = 0)
        : view_(std::move(view)), edge_(edge), offset_(offset) {}
    double constant() const { return constant_; }
    void setConstant(double constant);

   private:
    std::weak_ptr<ui::View> view_;
    Edge edge_ = Edge::Top;
    double offset_ = 0;
    double constant_ = 0;
  };

  QVLoginController() = default;
  ~QVLoginController() override;

  void loadView() override;
  void viewDidLoad() override;

  // The code button (tag 1) and the login button (tag 2).
  void loginBtnClick(ui::Button* sender);
  void weChatLogin(ui::Button* sender);
  // The hint label's tap: offers the voice code.
  void NoAuthCodeClick();

  void getCaptchaMethod();
  void getVoiceVerification();
  // False when nothing was sent (a request in flight, or a home that cannot keep the account).
  bool loginMethod();
  // `pass`: the WeChat road's pass, held until its last request has replied.
  void getWeChatUnionidWithAccessToken(const std::string& accessToken, const std::string& openid,
                                       QVRequestGate::Pass pass = nullptr);
  void weChatLoginMethodWitOpenIdStr(const std::string& openId, const std::string& name, const nlohmann::json& sex,
                                     const std::string& portrait, QVRequestGate::Pass pass = nullptr);

  // One countdown tick, and its end.
  void BtnCount(ui::Button* button);
  void stopTimer();

  static bool isMobileNumber(const std::string& text);
  // The fonts the screen shows: the app usually opens on it, so they are made ready as it starts.
  static std::vector<ui::Font> fonts();

  // Editing: the screen moves above the keyboard and back.
  void textFieldDidBeginEditing(ui::TextField& field) override;
  bool textFieldShouldReturn(ui::TextField& field) override;
  void touchesBegan(const ui::TouchSet& touches) override;

 private:
  friend std::vector<ui::NibObject> buildLoginPage(ui::Responder* owner);

  // Outlets of the interface file.
  std::weak_ptr<ui::TextField> phoneNumTextField;
  std::weak_ptr<ui::TextField> captchaTextField;
  std::weak_ptr<ui::Button> captchaBtn;  // tag 1
  std::weak_ptr<ui::Button> loginBtn;    // tag 2
  std::weak_ptr<ui::Button> weiChatBtn;
  std::weak_ptr<ui::Label> NoAuthCodeLbale;
  LayoutDistance topConstraint, middleConstraint, btnConstraint, imageConstraint;
  LayoutDistance capBtnWidthconstraint;

  // Seconds left in the code countdown, and its repeating timer.
  int64_t count = 0;
  std::shared_ptr<fnd::Timer> countTimer;

  // Both login roads once the server said yes: the archive, the message, the next root screen
  // and the registration id upload.
  void loginSucceeded(const nlohmann::json& reply);
  static void keepSexOfAccount(const QVAccount& account);
  // A sign-in in flight: a second one would replace the first one's token on the server.
  QVRequestGate loginGate_, weChatGate_;
  static void uploadRegistrationID();
  void moveView(double y);
};
