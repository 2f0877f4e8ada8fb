#pragma once
// The circle tab's notice banner ("您有%d条动态通知"), laid out by its interface file.
#include <memory>

#include "ui/View.h"

namespace ui {
class Label;
}

class QVNotiView : public ui::View {
 public:
  QVNotiView() = default;
  static std::shared_ptr<QVNotiView> CreatNotiView();
  std::weak_ptr<ui::Label> notiLabel;
};
