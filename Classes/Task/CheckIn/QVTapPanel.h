#pragma once
// What the eye, spine and stay-up panels share: what their host hands them, and the circle and
// PK buttons of their interface files.
#include <memory>
#include <optional>
#include <vector>

#include "Task/CheckIn/QVCheckInPanel.h"

namespace ui {
class Button;
}

class QVTapPanel : public QVCheckInPanel, public ui::NibAwakable {
 public:
  using QVCheckInPanel::QVCheckInPanel;

  void setQuerytaskmodel(std::optional<QVQueryTaskData> today) { storeToday(std::move(today)); }
  void setTaskDict(QVDayValueMap values) { storeDayValues(std::move(values)); }
  void setTimeArray(QVHistoryDates dates) { storeHistoryDates(std::move(dates)); }
  void setBottomCollectionview(std::shared_ptr<ui::CollectionView> view) {
    storeCollectionView(std::move(view), "setBottomCollectionview");
  }
  std::shared_ptr<ui::CollectionView> bottomCollectionview() const { return stripSlot(); }

  void jumpToHealthCircle(ui::Button*) { openHealthCircle(); }
  void startPKBtn(ui::Button*) { pkOpen(); }

  // For the interface files' builders: adds `views`, then the circle button, the day strip and
  // the PK button, the strip second from the end, where the panel's own strip has always been.
  // Returns the strip.
  std::shared_ptr<ui::CollectionView> addWithCornerButtons(const std::vector<std::shared_ptr<ui::View>>& views);
};
