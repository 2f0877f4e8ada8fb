#pragma once
// The entry header of the older discovery page: the activity entry and the health-circle entry
// with its unread counter. A circle-comment push shows the counter with the stored unread count;
// the circle tab's notice tap hides it. Laid out by its interface file.
#include <cstdint>
#include <memory>

#include "foundation/NotificationCenter.h"
#include "ui/Nib.h"
#include "ui/View.h"

namespace ui {
class Label;
}

class QVDisHeaderview : public ui::View, public ui::NibAwakable {
 public:
  using ui::View::View;
  ~QVDisHeaderview() override;

  std::weak_ptr<ui::View> ActivityView;
  std::weak_ptr<ui::View> healthCircleView;
  std::weak_ptr<ui::View> discoveryIdentify;
  std::weak_ptr<ui::Label> dicoveryLabelIdentify;

  static std::shared_ptr<QVDisHeaderview> creatDisHeaderView();

  void awakeFromNib() override;
  void discoveryNotificationReceived(const fnd::Notification& note);
  void hiddenDiscoveryViewMethod();

 private:
  void showCount();
  // Raised by every broadcast, so a count read late never undoes a later hide.
  uint64_t generation_ = 0;
};
