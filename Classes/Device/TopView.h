#pragma once
// TopView: the header of the blood-pressure page's first section, from its interface file
// "TopView": the connection status on the left, a clock ("MM-dd HH:mm") on the right, which a
// 0.05-second timer keeps current while the header lives.
#include <cstdint>
#include <memory>

#include "foundation/RunLoop.h"
#include "ui/Label.h"
#include "ui/Nib.h"
#include "ui/View.h"

class TopView : public ui::View, public ui::NibAwakable {
 public:
  static constexpr double kHeight = 35;

  TopView();
  explicit TopView(const ui::Rect& frame);
  ~TopView() override;

  // The header from its interface file (its last top-level object).
  static std::shared_ptr<TopView> CreatedTopView();

  std::weak_ptr<ui::Label> currentStatues;
  std::weak_ptr<ui::Label> currentTime;

  void awakeFromNib() override;
  // Writes the time of the clock into currentTime (only when the minute changed).
  void tick();

  std::string className() const override { return "TopView"; }

 private:
  std::shared_ptr<fnd::Timer> timer_;
  int64_t shownMinute_ = INT64_MIN;
};
