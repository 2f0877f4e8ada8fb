#pragma once
// BottomView: a bar with one button, "链接设备", from its interface file "BottomView". The button
// asks the delegate to link the meter. No screen shows the bar at present; the page keeps the role.
#include <memory>

#include "ui/Button.h"
#include "ui/DelegateRef.h"
#include "ui/Nib.h"
#include "ui/View.h"

class BottomView;

class BottomViewDelegate {
 public:
  virtual ~BottomViewDelegate() = default;
  virtual void bottomView(BottomView& /*view*/, ui::Button& /*linkingDeviceBtn*/) {}
};

class BottomView : public ui::View, public ui::NibAwakable {
 public:
  static constexpr double kHeight = 49;

  BottomView();
  explicit BottomView(const ui::Rect& frame);

  static std::shared_ptr<BottomView> CreatBottomView();

  std::weak_ptr<ui::Button> linkingDeviceBtn;
  ui::DelegateRef<BottomViewDelegate> delegate;

  void awakeFromNib() override;
  void linkingDeviceBtnClick(ui::Button* sender);

  std::string className() const override { return "BottomView"; }
};
