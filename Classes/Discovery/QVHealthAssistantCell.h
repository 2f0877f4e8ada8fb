#pragma once
// One health-assistant notice as a card: the weekday and time in a pill above a white panel
// holding the text, the picture and the date. Laid out by its interface file.
#include <memory>
#include <string>
#include <string_view>

#include "ui/Nib.h"
#include "ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui
class QVIntegralMessageList;

class QVHealthAssistantCell : public ui::TableViewCell, public ui::NibAwakable {
 public:
  QVHealthAssistantCell() = default;

  std::weak_ptr<ui::ImageView> healthListImageView;
  std::weak_ptr<ui::Label> healthListTitleLabel;
  std::weak_ptr<ui::Label> healthListDateLabel;
  std::weak_ptr<ui::Label> healthListTimeLabel;
  std::weak_ptr<ui::View> healthAssistantTimeView;
  std::weak_ptr<ui::View> healthAssistantContentView;

  std::shared_ptr<QVIntegralMessageList> healthAssistantModel;

  void setHealthAssistantModel(std::shared_ptr<QVIntegralMessageList> notice);
  void awakeFromNib() override;

  // Texts cut from a notice's "yyyyMMddHHmm": what a shorter `t` has is shown, joined as far as
  // it goes; a first eight characters that are no date give no weekday.
  static std::string dateText(std::string_view t);  // "2016-05-12"
  static std::string timeText(std::string_view t);  // "周四 14:30"
  // "周日" … "周六" for the date "yyyyMMdd" at the start of `t`, else "".
  static std::string weekdayStringFromDate(std::string_view t);

  static constexpr double kHeight = 296;
};
