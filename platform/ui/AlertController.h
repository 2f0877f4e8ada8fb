#pragma once
// AlertController: alerts and action sheets, shown with presentViewController over a dimmed
// backdrop (black at 40 %) that covers the window. They fade in and out over 0.3 s and leave the
// screen behind them in place: it gets no appearance calls.
//
//   auto alert = std::make_shared<ui::AlertController>("提示", "您确定要终止任务吗？");
//   alert->addAction(ui::AlertAction::make("取消", ui::AlertActionStyle::Cancel));
//   alert->addAction(ui::AlertAction::make("确定", ui::AlertActionStyle::Default, [](auto&) { … }));
//   screen->presentViewController(alert, true);
//
// Title (the controller's title; empty: none), attributed title (replaces the title's look,
// e.g. a whole title in the system font of 14), message. Actions keep the order they were added
// in, except the cancel action (at most one: a second is refused with a log line): an alert with
// two actions shows them side by side with the cancel action on the left, otherwise stacked
// with the cancel action last; an action sheet stacks its actions at the bottom of the screen
// with the cancel action apart, at the very bottom. Default and cancel actions are drawn in the
// tint colour (cancel in bold), destructive ones in red.
//
// Tapping an action dismisses the controller (animated) and then runs the action's handler;
// further taps while it goes are ignored. A tap on the backdrop of an action sheet counts as
// its cancel action (nothing without one); an alert's backdrop takes no taps.
//
// The alert shows in a window of its own above the keyboard's (and above the presenter's window
// when that is higher still), so its backdrop dims and takes the touches of every window below,
// overlays of the screens and the keyboard included; a field that is editing keeps its focus and
// its keyboard stays up behind. View dumps name that window "AlertWindow".
//
// One alert at a time, as on the phone: a second alert presented while one is up is refused
// with a log line (AlertController::current() tells which one is up).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/AttributedString.h"
#include "ui/ViewController.h"

namespace ui {

class Button;
class Label;
class View;
class Window;

enum class AlertControllerStyle { Alert, ActionSheet };
enum class AlertActionStyle { Default, Cancel, Destructive };

class AlertAction {
 public:
  using Handler = std::function<void(AlertAction&)>;

  AlertAction(std::string title, AlertActionStyle style, Handler handler = {})
      : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}
  static std::shared_ptr<AlertAction> make(std::string title, AlertActionStyle style, Handler handler = {}) {
    return std::make_shared<AlertAction>(std::move(title), style, std::move(handler));
  }

  const std::string& title() const { return title_; }
  AlertActionStyle style() const { return style_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e) { enabled_ = e; }
  const Handler& handler() const { return handler_; }

 private:
  std::string title_;
  AlertActionStyle style_;
  Handler handler_;
  bool enabled_ = true;
};

class AlertController : public ViewController {
 public:
  static constexpr double kAlertWidth = 270;
  static constexpr double kAlertButtonHeight = 44;
  static constexpr double kSheetButtonHeight = 57;

  AlertController(std::string title, std::string message,
                  AlertControllerStyle style = AlertControllerStyle::Alert);
  ~AlertController() override;

  AlertControllerStyle preferredStyle() const { return style_; }
  const std::string& message() const { return message_; }
  void setMessage(std::string message);
  const std::optional<AttributedString>& attributedTitle() const { return attributedTitle_; }
  void setAttributedTitle(std::optional<AttributedString> title);
  void setTitle(std::string title) override;

  void addAction(std::shared_ptr<AlertAction> action);
  const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
  // Actions in the order they show (see above).
  std::vector<std::shared_ptr<AlertAction>> displayedActions() const;
  // The button that shows an action (null before the view loads or for another alert's action).
  Button* buttonFor(const AlertAction& action);
  Label* titleLabel();
  Label* messageLabel();
  // The box (alert) or the lower group (sheet) that holds the actions, in the view's coordinates.
  Rect contentFrame();

  // What a tap on the action's button does.
  void performAction(const std::shared_ptr<AlertAction>& action);

  // The alert up now (null when none).
  static AlertController* current();

  // False (with a log line) while another alert is up.
  bool canBePresented() const override;
  void loadView() override;
  void viewWillLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  Window* presentationWindow(Window* presenterWindow) override;

 private:
  void build();
  void layoutAlert();
  void layoutSheet();
  void backdropTapped();

  std::string message_;
  std::optional<AttributedString> attributedTitle_;
  AlertControllerStyle style_;
  std::vector<std::shared_ptr<AlertAction>> actions_;
  bool dismissing_ = false;
  std::shared_ptr<View> box_;     // alert box, or the sheet's upper group
  std::shared_ptr<View> cancelBox_;  // the sheet's cancel group
  std::shared_ptr<Label> titleLabel_, messageLabel_;
  std::vector<std::pair<std::shared_ptr<AlertAction>, std::shared_ptr<Button>>> buttons_;
  std::vector<std::shared_ptr<View>> separators_;
  std::shared_ptr<Window> window_;  // while presented
};

}  // namespace ui
