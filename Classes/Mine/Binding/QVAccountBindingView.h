#pragma once
// The phone overlay of the account binding page: a number, a code asked for by the code button
// (which then counts 60 seconds down on itself) and the bind button. Laid out by its interface
// file ("QVAccountBindingView"). A bind the server accepted is reported through didBindPhone.
#include <cstdint>
#include <functional>
#include <memory>

#include "ui/Nib.h"
#include "ui/View.h"

namespace fnd {
class Timer;
}

namespace ui {
class Button;
class LayoutConstraint;
class TextField;
}  // namespace ui

class QVAccountBindingView : public ui::View, public ui::NibAwakable {
 public:
  static constexpr double kCodeButtonWidth = 80;
  static constexpr double kCountingButtonWidth = 105;

  using ui::View::View;
  ~QVAccountBindingView() override;

  static std::shared_ptr<QVAccountBindingView> createAccountBingdingView();

  // Outlets of the interface file.
  std::weak_ptr<ui::TextField> accountBindingTextField;
  std::weak_ptr<ui::Button> accountBindingCaptchaBtn;
  std::weak_ptr<ui::TextField> accountBindingCaptchaTextField;
  std::weak_ptr<ui::Button> immediatelyBindingBtn;
  // The code button's width, read by the code row when it lays out.
  std::shared_ptr<ui::LayoutConstraint> capBtnWidthconstraint;

  // Seconds left of the countdown, and its repeating timer.
  int64_t count = 0;
  std::shared_ptr<fnd::Timer> countTimer;

  // Runs after the server accepted a phone bind.
  std::function<void()> didBindPhone;

  void awakeFromNib() override;

  void accountBindingCaptcha(ui::Button* sender);
  void timerBtnCount(ui::Button* button);
  void stopTimer();
  void immediatelyBindingBtnClick();

 private:
  void startCountdown(ui::Button& button);
};
