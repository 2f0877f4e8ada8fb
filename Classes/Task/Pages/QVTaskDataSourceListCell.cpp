/*
 * Builds the data-source row in code under its interface-file name and fills it from a device
 * model. The BEXO_NIB block lays out the shared icon, name and description views, a state label
 * and an action button on a 375 by 74 frame. It points the button, and taps on the icon, name and
 * description, at bidingBtnClick. showSource then sets the texts, the logo and the button's look
 * by status, and bidingBtnClick forwards to whatever bindingBtnDidSelected the page assigned.
 */
#include "Task/Pages/QVTaskDataSourceListCell.h"

#include "Core/QVDeviceRowViews.h"
#include "Core/QVPalette.h"
#include "net/Config.h"
#include "net/ImageLoader.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Nib.h"

namespace {
constexpr const char* kPhoneName = "手机";

// Each view gets its own tap recognizer. The target is the raw cell pointer, and the views are
// subviews of that cell.
void makeTouchable(const std::shared_ptr<ui::View>& view, QVTaskDataSourceListCell* cell) {
  view->setUserInteractionEnabled(true);
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addTarget(cell, &QVTaskDataSourceListCell::bidingBtnClick);
  view->addGestureRecognizer(tap);
}

}  // namespace

BEXO_NIB(QVTaskDataSourceListCell) {
  const double W = 375, H = 74;
  auto cell = std::make_shared<QVTaskDataSourceListCell>();
  cell->setFrame({0, 0, W, H});
  cell->setBackgroundColor(ui::Color::white());
  auto content = cell->contentView();

  auto [icon, name, desc] = QVAddDeviceRowViews(*content, W);

  // x = 375 - 90 = 285 with width 75 leaves 15 points to the right edge. FlexibleLeftMargin keeps
  // that gap when the cell is resized, and the button below uses the same rule.
  auto state = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{W - 90, 10, 75, 16}), "bindinglabel");
  state->setFont(ui::Font::system(11));
  state->setTextColor(QVPalette::kTextHint);
  state->setTextAlignment(ui::TextAlignment::Center);
  state->setAutoresizingMask(ui::FlexibleLeftMargin);
  content->addSubview(state);

  auto button = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{W - 90, 30, 75, 30}), "bindlingBtn");
  button->titleLabel()->setFont(ui::Font::system(14));
  button->setCornerRadius(2);
  button->setClipsToBounds(true);
  button->setBorderColor(QVPalette::kAccent);
  button->setAutoresizingMask(ui::FlexibleLeftMargin);
  button->addTarget(cell, &QVTaskDataSourceListCell::bidingBtnClick, ui::ControlEvents::TouchUpInside);
  content->addSubview(button);
  QVAddDeviceRowLine(*content, W, H);

  makeTouchable(icon, cell.get());
  makeTouchable(name, cell.get());
  makeTouchable(desc, cell.get());

  // The outlets are weak; the views are owned by the content view they were added to.
  cell->deviceIcon = icon;
  cell->deviceName = name;
  cell->deviceDesc = desc;
  cell->bindinglabel = state;
  cell->bindlingBtn = button;
  return {cell};
}

void QVTaskDataSourceListCell::setDatasourceList(const QVDeviceModel& source) { showSource(source, false); }

void QVTaskDataSourceListCell::showSource(const QVDeviceModel& source, bool manualPhone) {
  datasourceList_ = source;
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  // The phone reads as manual recording only when the flag is set and the name is exactly "手机".
  const bool phone = manualPhone && source.device_name == kPhoneName;
  if (auto label = deviceName.lock()) label->setText(phone ? "手动记录" : source.device_name);
  if (auto label = deviceDesc.lock()) label->setText(phone ? "手动记录睡眠情况" : source.device_title);
  if (auto icon = deviceIcon.lock())
    net::setImageWithURL(icon, net::imageHost() + source.device_logo, ui::Image::named("ic_circle_default avatar"));
  // Every status other than not bound reads "已绑定", including in use and unknown values.
  if (auto label = bindinglabel.lock()) label->setText(source.status == QVDeviceModel::kNotBound ? "未绑定" : "已绑定");

  auto button = bindlingBtn.lock();
  if (!button) return;
  const bool known = source.status >= QVDeviceModel::kNotBound && source.status <= QVDeviceModel::kInUse;
  // Cells are reused, so the border is reset for the three known states. Without the reset, an
  // in-use row's 1-point border would carry over to a reused bound or unbound row. The in-use case
  // sets it again below.
  if (known) button->setBorderWidth(0);
  switch (source.status) {
    case QVDeviceModel::kNotBound:
      button->setTitle("去绑定");
      button->setBackgroundColor(QVPalette::kGold);
      button->setTitleColor(ui::Color::white());
      button->setEnabled(true);
      break;
    case QVDeviceModel::kBound:
      button->setTitle(phone ? "手动记录" : "开启使用");
      button->setBackgroundColor(QVPalette::kAccent);
      button->setTitleColor(ui::Color::white());
      button->setEnabled(true);
      break;
    case QVDeviceModel::kInUse:
      button->setTitle("已开启");
      button->setBackgroundColor(ui::Color::white());
      button->setTitleColor(QVPalette::kAccent);
      // The in-use button is disabled, and rowAction also does nothing for this status.
      button->setEnabled(false);
      button->setBorderWidth(1);
      break;
    default: break;  // an unknown state leaves the button as it was
  }
}

void QVTaskDataSourceListCell::bidingBtnClick() {
  // A cell whose page never set the action ignores the tap.
  if (bindingBtnDidSelected) bindingBtnDidSelected();
}
