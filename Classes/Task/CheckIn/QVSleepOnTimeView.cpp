#include "QVSleepOnTimeView.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "UIColorExtension.h"
#include "foundation/Date.h"
#include "ui/Label.h"

std::vector<ui::NibObject> buildSleepOnTimeView() {
  auto objects = QVCheckInPanel::build<QVSleepOnTimeView>("按时睡觉");
  auto panel = std::static_pointer_cast<QVSleepOnTimeView>(objects.front());
  auto line = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{15, 52, 345, 18}), "sleepDataSourceLabel");
  line->setFont(ui::Font::system(12));
  line->setTextColor(UIColorExtension::getColor("999999"));
  line->setAutoresizingMask(ui::FlexibleWidth);
  panel->addSubview(line);
  panel->sleepDataSourceLabel_ = line;
  return objects;
}

BEXO_NIB(QVSleepOnTimeView) { return buildSleepOnTimeView(); }

QVSleepOnTimeView::~QVSleepOnTimeView() = default;

std::shared_ptr<QVSleepOnTimeView> QVSleepOnTimeView::createSleepView() {
  return ui::Nib::loadAs<QVSleepOnTimeView>("QVSleepOnTimeView");
}

void QVSleepOnTimeView::awakeFromNib() {
  std::weak_ptr<QVSleepOnTimeView> weakSelf = std::static_pointer_cast<QVSleepOnTimeView>(shared());
  fnd::NotificationCenter::defaultCenter().addObserver(weakSelf, "DataSourceDeviceName",
                                                       [weakSelf](const fnd::Notification& note) {
                                                         if (auto self = weakSelf.lock())
                                                           self->commonChangeDataSourceName(note);
                                                       });
}

void QVSleepOnTimeView::setSleepDid(int32_t did) {
  record("setSleepDid");
  sleepDid_ = did;
}

void QVSleepOnTimeView::commonChangeDataSourceName(const fnd::Notification& note) {
  const std::string name = fnd::textValue(note.userInfo, "deviceName");
  if (fnd::member(note.userInfo, "deviceId")) sleepDid_ = int32_t(fnd::intValue(note.userInfo, "deviceId"));
  auto line = sleepDataSourceLabel();
  if (!line) return;
  if (name == "手机") {
    line->setHidden(true);
  } else {
    line->setHidden(false);
    line->setText("数据来源：" + name + " (更新时间：" + currentTimeText() + ")");
  }
  setNeedsLayout();
}

std::string QVSleepOnTimeView::currentTimeText() {
  const fnd::Date now = fnd::now();
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d", fnd::hour(now), fnd::minute(now));
  return text;
}
