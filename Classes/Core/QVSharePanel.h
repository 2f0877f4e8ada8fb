#pragma once
// The four-platform share panel: a full-screen window above every alert, a dimmed backdrop, the
// platform buttons springing up one after another and the cancel button rising after them.
// The caller holds the window; the panel closes when the caller dismisses it.
#include <functional>
#include <memory>

namespace ui {
class Button;
class Window;
}  // namespace ui

namespace QVSharePanel {

inline constexpr int kPlatformCount = 4;
// In button order, left to right.
inline constexpr const char* kPlatforms[kPlatformCount] = {"wxsession", "qq", "wxtimeline", "qzone"};

// Shows the panel. The button of kPlatforms[i] is tagged firstTag + i and named "share_" + its
// platform; a tap on it calls onPlatform with it, a tap on "shareCancel" calls onCancel.
std::shared_ptr<ui::Window> show(int firstTag, std::function<void(ui::Button&)> onPlatform,
                                 std::function<void()> onCancel);

// Hides the panel's window, if any, and lets it go.
void dismiss(std::shared_ptr<ui::Window>& window);

}  // namespace QVSharePanel
