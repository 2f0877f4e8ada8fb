#pragma once
// The photo sheet of the two profile pages: a full-screen black veil (alpha 0.6) for the key
// window with "拍照", "手机相册选择" and "取消" stacked at its bottom, 50 points each. The pages
// give the buttons different tags; every button calls `action`.
#include <functional>
#include <memory>

namespace ui {
class Button;
class View;
}  // namespace ui

struct QVPhotoSheetTags {
  int camera;
  int album;
  int cancel;
};

std::shared_ptr<ui::View> QVMakePhotoSheet(QVPhotoSheetTags tags, std::function<void(ui::Button*)> action);
