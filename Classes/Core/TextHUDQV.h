#pragma once
// The app's category on the text indicator (ui::TextHUD): heads-up messages, as free functions.
// A heads-up message is a short text floating in the middle of the screen that goes away by
// itself.
//
//   TextHUDQV::showText("至少达标三次才可以参加哦～");          // from any thread, 1 second
//   TextHUDQV::showText("测完体质才可以查看哦~", 2);
#include <memory>
#include <string>
#include <string_view>

namespace ui {
class View;
class TextHUD;
}  // namespace ui

namespace TextHUDQV {

// Adds a new indicator to `view` (null: the key window), shown with animation, in custom-view
// mode (no turning wheel) with the text as its label and, when `icon` is not empty, the bundle
// image of that name as its custom view. It dims what it covers when `dimBackground` is set,
// hides animated after `delay` seconds on the clock and then leaves the view. Messages shown in
// a row stack in the same place, each hiding on its own. Main thread only; null when there is
// neither a view nor a key window.
std::shared_ptr<ui::TextHUD> showMessage(std::string_view text, std::string_view icon, ui::View* view,
                                         bool dimBackground, double delay);

// From any thread: returns at once and, on the main loop, shows the text without icon over the
// key window, not dimmed, for 1 second (or `delay` seconds).
void showText(std::string text);
void showText(std::string text, double delay);

}  // namespace TextHUDQV
