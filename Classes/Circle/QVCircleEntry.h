#pragma once
// What the circle offers the other subsystems: its page, the compose page a check-in or a share
// posts through, a poster's trends page and the emoticon text view. Nothing else of Circle/ is
// theirs to include.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Circle/Compose/QVPhotoList.h"
#include "foundation/Json.h"
#include "ui/Geometry.h"

namespace ui {
class TextView;
class ViewController;
}  // namespace ui

// "健康圈", circle `circleID` shown first (0: the first of the list).
std::shared_ptr<ui::ViewController> QVMakeHealthCircle(int64_t circleID = 0);

// The compose page posting to circle `circleID` with the task-info records `ti`. `publishFrom`
// is 0 for a photo check-in, 1 for a share card. `photos` is shared with the opener: what one adds
// or deletes the other sees. `afterPost` runs once after a post the server took.
std::shared_ptr<ui::ViewController> QVMakeCompose(int64_t circleID, const fnd::Json& ti, int publishFrom,
                                                  QVPhotoList photos, std::function<void()> afterPost = {});

// A poster's trends page, headed by their portrait, name and sex.
std::shared_ptr<ui::ViewController> QVMakeTrendsPage(int64_t userID, std::string portrait, std::string name,
                                                     int sex);

// A text view that takes emoticon pictures and draws a placeholder while empty.
std::shared_ptr<ui::TextView> QVMakeEmotionTextView(const ui::Rect& frame);
