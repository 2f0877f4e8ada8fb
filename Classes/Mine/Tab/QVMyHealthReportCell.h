#pragma once
// The report row of the me tab: icon, title and a red counter of unread reports, laid out by its
// interface file ("QVMyHealthReportCell", reuse identifier "reportCellID").
#include <memory>

#include "ui/Nib.h"
#include "ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
class View;
}  // namespace ui

class QVMyHealthReportCell : public ui::TableViewCell, public ui::NibAwakable {
 public:
  static constexpr const char* kReuseIdentifier = "reportCellID";

  std::weak_ptr<ui::ImageView> myIconImgView;  // outlets
  std::weak_ptr<ui::Label> titleLabel;
  std::weak_ptr<ui::View> redView;
  std::weak_ptr<ui::Label> redLabel;

  // Rounds the counter into a circle.
  void awakeFromNib() override;
  // The bundle icon and the title as the plain rows show theirs.
  void setRow(const char* icon, const char* title);
  // Hidden for a count of 0 or less, else the count as "%d".
  void setCount(long long count);
};
