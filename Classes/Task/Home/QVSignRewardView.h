#pragma once
// The sign-in reward pop-up: the run of days and the coins won. Laid out by its interface file
// ("QVSignRewardView").
#include <memory>

#include "Task/Home/QVTaskSignModel.h"
#include "ui/Geometry.h"
#include "ui/View.h"

namespace ui {
class Label;
}

class QVSignRewardView : public ui::View {
 public:
  using ui::View::View;

  std::weak_ptr<ui::Label> rewardLabel;  // outlet
  QVTaskSignModel signModel;

  // The view of the interface file.
  static std::shared_ptr<QVSignRewardView> signMenu();
  // Loaded, centred on `point` and added to the key window.
  static std::shared_ptr<QVSignRewardView> showInPoint(ui::Point point);
  // Removes every pop-up lying directly on the key window.
  static void hide();

  // "连续签到第%@天 +%@金币" of the run of days and the coins.
  void setSignModel(const QVTaskSignModel& model);
};
