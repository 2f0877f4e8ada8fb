#pragma once
// One data source of the data-source page: logo, name, one-line description, "未绑定"/"已绑定"
// and the action button, laid out by its interface file ("QVTaskDataSourceListCell", reuse
// identifier "sourcelist"). The button, the logo, the name and the description all run the
// row's action (bidingBtnClick).
#include <functional>
#include <memory>
#include <optional>

#include "Core/QVDeviceModel.h"
#include "ui/TableViewCell.h"

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

class QVTaskDataSourceListCell : public ui::TableViewCell {
 public:
  QVTaskDataSourceListCell() = default;

  std::weak_ptr<ui::ImageView> deviceIcon;  // outlets
  std::weak_ptr<ui::Label> deviceName;
  std::weak_ptr<ui::Label> deviceDesc;
  std::weak_ptr<ui::Label> bindinglabel;
  std::weak_ptr<ui::Button> bindlingBtn;

  // The row's action, set by the page.
  std::function<void()> bindingBtnDidSelected;

  // Fills the row from the record as the server names it.
  void setDatasourceList(const QVDeviceModel& source);
  const std::optional<QVDeviceModel>& datasourceList() const { return datasourceList_; }
  // Fills the row; with `manualPhone` the phone reads as manual recording.
  void showSource(const QVDeviceModel& source, bool manualPhone);

  void bidingBtnClick();

 private:
  std::optional<QVDeviceModel> datasourceList_;
};
