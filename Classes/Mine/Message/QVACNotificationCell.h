#pragma once
// An activity notice: its time above a white panel with the activity icon and the text. The row
// is as high as the notice's cellHeight, which measures the text at the screen's width less 112;
// the text here wraps at that same width, so it fits. Laid out by its interface file.
#include <memory>

#include "ui/Nib.h"
#include "ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui
class QVIntegralMessageList;

class QVACNotificationCell : public ui::TableViewCell, public ui::NibAwakable {
 public:
  QVACNotificationCell() = default;

  std::weak_ptr<ui::Label> noticeContentLabel;
  std::weak_ptr<ui::Label> noticeTimeLabel;
  std::weak_ptr<ui::View> noticeBGView;
  std::weak_ptr<ui::ImageView> noticeIconImg;

  std::shared_ptr<QVIntegralMessageList> notificationModel;
  // The widest the text wraps to.
  double contentPreferredMaxLayoutWidth = 0;

  void setNotificationModel(std::shared_ptr<QVIntegralMessageList> notice);
  void awakeFromNib() override;
  void layoutSubviews() override;
};
