#pragma once
// What a circle screen shows where its content would be after a load failed and it has nothing
// to show: "加载失败，点击重试" across the area; a tap anywhere on it tries the load again.
#include <functional>
#include <memory>

#include "ui/Geometry.h"

namespace ui {
class Button;
class View;
}  // namespace ui

namespace QVLoadFailedView {

inline constexpr const char* kText = "加载失败，点击重试";
inline constexpr const char* kIdentifier = "loadFailedView";

// A view of `frame` whose tap calls `retry`.
std::shared_ptr<ui::Button> make(const ui::Rect& frame, std::function<void()> retry);

}  // namespace QVLoadFailedView
