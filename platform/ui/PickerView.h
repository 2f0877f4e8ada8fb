#pragma once
// PickerView: spinning wheels (components) of rows, each showing the row under the selection
// band in the middle. Rows come from a data source, titles and sizes from the delegate (both
// held weakly, DelegateRef). Dragging a wheel turns it; on release it settles on the nearest row
// and, when that row differs from the one selected before, the delegate hears
// pickerViewDidSelectRow at once. A tap on a row above or below the band turns the wheel to it
// (and tells the delegate the same way). selectRow in code tells nobody.
//
// Sizes: row height from the delegate (0: 32 points), component widths from the delegate
// (0: an equal share of the width left), the wheels centred side by side. Titles are drawn
// centred in the system font of 21 (attributed titles as given), the selected row black, the
// others grey and fading away from the band.
#include <optional>
#include <string>
#include <vector>

#include "ui/AttributedString.h"
#include "ui/DelegateRef.h"
#include "ui/View.h"

namespace ui {

class PickerView;

class PickerViewDataSource {
 public:
  virtual ~PickerViewDataSource() = default;
  virtual int pickerViewNumberOfComponents(PickerView&) = 0;
  virtual int pickerViewNumberOfRows(PickerView&, int component) = 0;
};

class PickerViewDelegate {
 public:
  virtual ~PickerViewDelegate() = default;
  virtual std::optional<std::string> pickerViewTitleForRow(PickerView&, int /*row*/, int /*component*/) {
    return std::nullopt;
  }
  virtual std::optional<AttributedString> pickerViewAttributedTitleForRow(PickerView&, int /*row*/, int /*component*/) {
    return std::nullopt;
  }
  // 0: the default.
  virtual double pickerViewWidthForComponent(PickerView&, int /*component*/) { return 0; }
  virtual double pickerViewRowHeightForComponent(PickerView&, int /*component*/) { return 0; }
  virtual void pickerViewDidSelectRow(PickerView&, int /*row*/, int /*component*/) {}
};

class PickerView : public View {
 public:
  static constexpr double kDefaultHeight = 216;
  static constexpr double kDefaultRowHeight = 32;

  PickerView();
  explicit PickerView(const Rect& frame);
  ~PickerView() override;

  const DelegateRef<PickerViewDataSource>& dataSource() const { return dataSource_; }
  void setDataSource(DelegateRef<PickerViewDataSource> d);
  const DelegateRef<PickerViewDelegate>& delegate() const { return delegate_; }
  void setDelegate(DelegateRef<PickerViewDelegate> d);

  int numberOfComponents();
  int numberOfRowsInComponent(int component);
  // −1 when the component has no rows (or does not exist).
  int selectedRowInComponent(int component);
  void selectRow(int row, int component, bool animated = false);
  void reloadAllComponents();
  void reloadComponent(int component);

  double rowHeightForComponent(int component);
  // The component's wheel, in the picker's coordinates.
  Rect componentRect(int component);
  // Where row `row` of a component shows now (it may lie outside the bounds).
  Rect rowRect(int row, int component);
  // The selection band.
  Rect selectionBand();

  void layoutSubviews() override;
  void drawRect(gfx::Painter& p, const Rect& rect) override;
  void touchesBegan(const TouchSet& touches) override;
  void touchesMoved(const TouchSet& touches) override;
  void touchesEnded(const TouchSet& touches) override;
  void touchesCancelled(const TouchSet& touches) override;
  // The selected rows' titles, separated by blanks.
  std::string visibleText() const override;

 private:
  struct Wheel {
    int rows = 0;
    int selected = 0;
    double offset = 0;  // row·height at the band's centre
    double height = kDefaultRowHeight;
    double width = 0;
    double x = 0;
  };
  void ensureLoaded();
  void computeColumns();
  int componentAt(Point p);
  void settle(int component, int row);
  std::optional<std::string> titleFor(int row, int component);

  DelegateRef<PickerViewDataSource> dataSource_;
  DelegateRef<PickerViewDelegate> delegate_;
  std::vector<Wheel> wheels_;
  bool loaded_ = false;
  int dragComponent_ = -1;
  double dragStartY_ = 0, dragStartOffset_ = 0;
  bool dragMoved_ = false;
};

}  // namespace ui
