/*
 * Builds the share panel's window and springs its buttons in; the returned window keeps the panel
 * alive until dismiss hides and releases it. Each platform button starts 60 points below the
 * screen and springs to 210 points above the bottom, a tenth of a second after the one before it.
 * The cancel button starts only after the last platform button's delay.
 */
#include "Core/QVSharePanel.h"

#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Window.h"
#include "widgets/SpringAnimation.h"

#include <string>

namespace QVSharePanel {

namespace {
constexpr const char* kPlatformImages[kPlatformCount] = {"ic_share_weixin", "ic_share_QQ", "ic_share_circle",
                                                         "ic_share_space"};
constexpr double kButtonSide = 60;

std::shared_ptr<ui::Button> imageButton(const ui::Rect& frame, const char* image) {
  auto button = std::make_shared<ui::Button>(frame);
  const auto picture = ui::Image::named(image);
  button->setImage(picture, ui::ControlState::Normal);
  button->setImage(picture, ui::ControlState::Highlighted);
  return button;
}
}  // namespace

std::shared_ptr<ui::Window> show(int firstTag, std::function<void(ui::Button&)> onPlatform,
                                 std::function<void()> onCancel) {
  const ui::Size screen = ui::Application::screenSize();
  const double W = screen.width, H = screen.height;
  auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, W, H});
  window->setWindowLevel(ui::WindowLevelAlert + 2);
  window->makeKeyAndVisible();

  auto backdrop = std::make_shared<ui::View>(ui::Rect{0, 0, W, H});
  backdrop->setIdentifier("shareBackdrop");
  backdrop->setBackgroundColor(ui::Color::black().withAlpha(0.6f));
  window->addSubview(backdrop);

  const int n = kPlatformCount;
  // Spreads the buttons over the width less two 10-point margins: on a 375-wide screen (375 - 240
  // - 20) / 5 = 23, so the buttons sit at x = 33, 116, 199 and 282, leaving 33 on the right.
  const double gap = (W - kButtonSide * n - 20) / (n + 1);
  for (int i = 0; i < n; ++i) {
    const double x = gap + 10 + (gap + kButtonSide) * i;
    const ui::Rect below{x, H + 60, kButtonSide, kButtonSide};
    auto button = imageButton(below, kPlatformImages[i]);
    button->setTag(firstTag + i);
    button->setIdentifier(std::string("share_") + kPlatforms[i]);
    // Each handler holds its own copy of onPlatform and passes back the tapped button, whose tag
    // tells the platforms apart.
    button->addAction([onPlatform](ui::Control& sender) { onPlatform(static_cast<ui::Button&>(sender)); },
                      ui::ControlEvents::TouchUpInside);
    backdrop->addSubview(button);
    ui::SpringAnimation spring;
    spring.bounciness = 10;
    spring.speed = 10;
    spring.delay = 0.1 * i;
    // Springs from the start frame below the screen to H - 210, delayed by the button's place in
    // the row.
    spring.animateFrame(*button, {x, H - 210, kButtonSide, kButtonSide}, below);
  }

  auto cancel = imageButton({0, -30, 25, 25}, "ic_share_cancel");
  cancel->setIdentifier("shareCancel");
  cancel->addAction([onCancel](ui::Control&) { onCancel(); }, ui::ControlEvents::TouchUpInside);
  backdrop->addSubview(cancel);
  ui::SpringAnimation spring;
  spring.bounciness = 5;
  spring.speed = 5;
  spring.delay = 0.1 * n;
  // The centre springs from 2H - 80, a screen height down, to (W/2, H - 80), starting n tenths of
  // a second in.
  spring.animateCenter(*cancel, {W / 2, H - 80}, ui::Point{W / 2, 2 * H - 80});
  return window;
}

void dismiss(std::shared_ptr<ui::Window>& window) {
  if (!window) return;
  // Hides first, then nulls the caller's pointer, so a second dismiss does nothing.
  window->setHidden(true);
  window.reset();
}

}  // namespace QVSharePanel
