#pragma once
// The section header of the partner list: the group's name and a fold arrow over a tappable
// background; a tap folds the group open or shut and tells the delegate. Laid out by its
// interface file ("QVDeviceHeaderView", reuse identifier "deviceheader").
#include <memory>

#include "ui/Nib.h"
#include "ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
class View;
}  // namespace ui
class QVDeviceGroup;
class QVDeviceHeaderView;

class QVDeviceHeaderViewDelegate {
 public:
  virtual ~QVDeviceHeaderViewDelegate() = default;
  virtual void deviceheadViewTouched(QVDeviceHeaderView* /*header*/) {}
};

class QVDeviceHeaderView : public ui::TableViewHeaderFooterView, public ui::NibAwakable {
 public:
  static constexpr const char* kReuseIdentifier = "deviceheader";

  using ui::TableViewHeaderFooterView::TableViewHeaderFooterView;

  std::weak_ptr<ui::Label> typeNameLabel;  // outlets
  std::weak_ptr<ui::ImageView> arrowImageView;
  std::weak_ptr<ui::View> bgView;
  std::weak_ptr<QVDeviceHeaderViewDelegate> delegate;

  const std::shared_ptr<QVDeviceGroup>& devicepeGroup() const { return devicepeGroup_; }
  // Shows the group's name and turns the arrow: up when open, down when shut.
  void setDevicepeGroup(std::shared_ptr<QVDeviceGroup> group);
  void setDelegate(std::weak_ptr<QVDeviceHeaderViewDelegate> d) { delegate = std::move(d); }

  static std::shared_ptr<QVDeviceHeaderView> creatheaderView();

  void awakeFromNib() override;
  void layoutSubviews() override;
  void nameclick();

 private:
  std::shared_ptr<QVDeviceGroup> devicepeGroup_;
};
