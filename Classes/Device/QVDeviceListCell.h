#pragma once
// One partner of the partner list: logo, name, one-line title and the state button ("去绑定" or
// "已绑定"), laid out by its interface file ("QVDeviceListCell", reuse identifier "device").
// The logo, the name, the title and the button all run the row's action.
#include <functional>
#include <memory>
#include <optional>

#include "Core/QVDeviceModel.h"
#include "ui/Nib.h"
#include "ui/TableViewCell.h"

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

class QVDeviceListCell : public ui::TableViewCell, public ui::NibAwakable {
 public:
  static constexpr const char* kReuseIdentifier = "device";
  static constexpr double kHeight = 74;

  QVDeviceListCell() = default;

  std::weak_ptr<ui::ImageView> deviceIcon;  // outlets
  std::weak_ptr<ui::Label> deviceName;
  std::weak_ptr<ui::Label> deviceDesc;
  std::weak_ptr<ui::Button> bindingBtn;

  const std::optional<QVDeviceModel>& device() const { return device_; }
  void setDevice(QVDeviceModel device);

  // The row's action, set by the page; whatever was tapped, the row means the same.
  std::function<void()> bindingBtnDidSelected;
  void setBindingBtnDidSelected(std::function<void()> block) { bindingBtnDidSelected = std::move(block); }

  void awakeFromNib() override;
  void bindingBtnClick();

 private:
  std::optional<QVDeviceModel> device_;
};
