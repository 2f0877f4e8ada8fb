/*
 * Shows heads-up texts with ui::TextHUD. showMessage sets up one indicator and schedules its hide
 * on the main thread. Both showText overloads hop to the main loop and call it with no icon, no
 * view and no dimming.
 */
#include "Core/TextHUDQV.h"

#include "foundation/RunLoop.h"
#include "ui/Application.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Window.h"
#include "widgets/TextHUD.h"

namespace TextHUDQV {

std::shared_ptr<ui::TextHUD> showMessage(std::string_view text, std::string_view icon, ui::View* view,
                                         bool dimBackground, double delay) {
  // A null view falls back to the key window; with neither, nothing is shown and null returns.
  if (!view) view = ui::Application::shared().keyWindow();
  if (!view) return nullptr;
  auto hud = ui::TextHUD::showHUDAddedTo(*view, true);
  hud->setLabelText(text);
  if (!icon.empty()) hud->setCustomView(std::make_shared<ui::ImageView>(ui::Image::named(icon)));
  hud->setMode(ui::TextHUDMode::CustomView);
  // Once hidden, the indicator leaves its view, so repeated messages leave no hidden views behind.
  hud->setRemoveFromSuperViewOnHide(true);
  hud->setDimBackground(dimBackground);
  hud->hide(true, delay);
  return hud;
}

void showText(std::string text) { showText(std::move(text), 1.0); }

void showText(std::string text, double delay) {
  // The text is moved into the block, so it outlives the caller's string until the main loop runs.
  fnd::dispatchMain([text = std::move(text), delay] { showMessage(text, {}, nullptr, false, delay); });
}

}  // namespace TextHUDQV
