#pragma once
// MeasuringProcessCell: the first cell of the blood-pressure page, from its interface file: the
// live cuff pressure on the left (processLabel, a condensed bold face) and the last reading on the
// right, marked "未上传" while the server does not have it. While a measurement runs a cover hides the reading ("loadCoverView" shows it,
// "RemoveCoverView" hides it); it starts hidden.
#include <memory>

#include "foundation/NotificationCenter.h"
#include "ui/Label.h"
#include "ui/Nib.h"
#include "ui/TableViewCell.h"

class MeasuringProcessCell : public ui::TableViewCell, public ui::NibAwakable {
 public:
  static constexpr double kHeight = 90;

  MeasuringProcessCell();
  explicit MeasuringProcessCell(const ui::Rect& frame);
  ~MeasuringProcessCell() override;

  static std::shared_ptr<MeasuringProcessCell> creatMeasuringProcessCell();

  std::weak_ptr<ui::Label> processLabel;
  std::weak_ptr<ui::View> coverView;
  std::weak_ptr<ui::Label> highLabel;
  std::weak_ptr<ui::Label> lowLabel;
  std::weak_ptr<ui::Label> heartRateLabel;
  // Over the reading while it is kept on the phone only; hidden otherwise.
  std::weak_ptr<ui::Label> pendingLabel;

  void awakeFromNib() override;

  std::string className() const override { return "MeasuringProcessCell"; }
};
