/*
 * Keeps one Wheel per component, built lazily by ensureLoaded from the data source's row counts
 * and the delegate's row heights, then placed across the width by computeColumns. Every public
 * query calls ensureLoaded first, so setting a data source or delegate only marks the wheels stale
 * until the next query, layout or draw. A wheel's offset is the content position at the band's
 * centre (selected row times row height), and rowRect and drawing derive every row's place from
 * it. A drag moves the offset directly, and settle snaps it to a whole row, calling the delegate
 * only when the row changed.
 */
#include "ui/PickerView.h"

#include <algorithm>
#include <cmath>

#include "render/Painter.h"
#include "ui/Label.h"

namespace ui {

namespace {
// A touch must move more than this many points vertically to count as a drag rather than a tap;
// once past it, the touch stays a drag until it ends.
constexpr double kMoveSlop = 4;
}

PickerView::PickerView() : PickerView(Rect{0, 0, 320, kDefaultHeight}) {}
// Clipping keeps rows turned past the top or bottom edge from drawing outside the picker.
PickerView::PickerView(const Rect& frame) : View(frame) { setClipsToBounds(true); }
PickerView::~PickerView() = default;

void PickerView::setDataSource(DelegateRef<PickerViewDataSource> d) {
  dataSource_ = std::move(d);
  // Clearing loaded_ defers the reload: the new source is not asked anything until the next query,
  // layout or draw.
  loaded_ = false;
  setNeedsDisplay();
}

void PickerView::setDelegate(DelegateRef<PickerViewDelegate> d) {
  delegate_ = std::move(d);
  loaded_ = false;
  setNeedsDisplay();
}

void PickerView::ensureLoaded() {
  if (loaded_) return;
  // Set before calling out, so a data source or delegate that queries the picker from its
  // callbacks gets the old wheels instead of starting another load.
  loaded_ = true;
  auto ds = dataSource_.lock();
  // Without a data source there are no components; a negative count counts as zero.
  int n = ds ? std::max(0, ds->pickerViewNumberOfComponents(*this)) : 0;
  std::vector<Wheel> next(static_cast<std::size_t>(n));
  auto d = delegate_.lock();
  for (int c = 0; c < n; ++c) {
    Wheel& w = next[std::size_t(c)];
    // ds is non-null here, since n is above zero only when a data source answered.
    w.rows = std::max(0, ds->pickerViewNumberOfRows(*this, c));
    double h = d ? d->pickerViewRowHeightForComponent(*this, c) : 0;
    // A height of 0 or less falls back to 32, so height stays above zero for the divisions by it
    // in drawing and touch handling.
    w.height = h > 0 ? h : kDefaultRowHeight;
    // Selections survive a reload where the rows still exist.
    if (std::size_t(c) < wheels_.size()) w.selected = wheels_[std::size_t(c)].selected;
    // Example: a wheel that had row 9 selected but now has 5 rows selects row 4; one with no rows
    // selects 0, which selectedRowInComponent reports as −1.
    w.selected = w.rows == 0 ? 0 : std::clamp(w.selected, 0, w.rows - 1);
    w.offset = w.selected * w.height;
  }
  wheels_ = std::move(next);
  computeColumns();
}

void PickerView::computeColumns() {
  auto d = delegate_.lock();
  double fixed = 0;
  int flexible = 0;
  for (std::size_t c = 0; c < wheels_.size(); ++c) {
    // A width of 0 or less from the delegate, or no delegate, makes the component flexible.
    double w = d ? d->pickerViewWidthForComponent(*this, int(c)) : 0;
    wheels_[c].width = w;
    if (w > 0)
      fixed += w;
    else
      ++flexible;
  }
  double W = bounds().width();
  // Flexible components split what the fixed ones leave, never below zero. Example: bounds 320
  // wide, one fixed component of 100 and two flexible ones: each gets 110.
  double share = flexible ? std::max(0.0, W - fixed) / flexible : 0;
  double total = 0;
  for (auto& w : wheels_) {
    if (w.width <= 0) w.width = share;
    total += w.width;
  }
  // Example: widths totalling 200 in 320 points start at x = 60; widths wider than the bounds
  // start at 0 and run past the right edge.
  double x = std::max(0.0, (W - total) / 2);
  for (auto& w : wheels_) {
    w.x = x;
    x += w.width;
  }
}

int PickerView::numberOfComponents() {
  ensureLoaded();
  return int(wheels_.size());
}

int PickerView::numberOfRowsInComponent(int c) {
  ensureLoaded();
  return c >= 0 && c < int(wheels_.size()) ? wheels_[std::size_t(c)].rows : 0;
}

int PickerView::selectedRowInComponent(int c) {
  ensureLoaded();
  if (c < 0 || c >= int(wheels_.size()) || wheels_[std::size_t(c)].rows == 0) return -1;
  return wheels_[std::size_t(c)].selected;
}

void PickerView::selectRow(int row, int c, bool) {
  ensureLoaded();
  if (c < 0 || c >= int(wheels_.size())) return;
  Wheel& w = wheels_[std::size_t(c)];
  if (w.rows == 0) return;
  // The wheel jumps straight to the row, without calling the delegate.
  w.selected = std::clamp(row, 0, w.rows - 1);
  w.offset = w.selected * w.height;
  setNeedsDisplay();
}

void PickerView::reloadAllComponents() {
  // Forcing loaded_ off rebuilds every wheel; ensureLoaded carries the selections over.
  loaded_ = false;
  ensureLoaded();
  setNeedsDisplay();
}

void PickerView::reloadComponent(int c) {
  ensureLoaded();
  auto ds = dataSource_.lock();
  if (!ds || c < 0 || c >= int(wheels_.size())) return;
  Wheel& w = wheels_[std::size_t(c)];
  // Only the row count is asked again; row height and column widths stay as loaded.
  w.rows = std::max(0, ds->pickerViewNumberOfRows(*this, c));
  w.selected = w.rows == 0 ? 0 : std::clamp(w.selected, 0, w.rows - 1);
  w.offset = w.selected * w.height;
  setNeedsDisplay();
}

double PickerView::rowHeightForComponent(int c) {
  ensureLoaded();
  return c >= 0 && c < int(wheels_.size()) ? wheels_[std::size_t(c)].height : kDefaultRowHeight;
}

Rect PickerView::componentRect(int c) {
  ensureLoaded();
  if (c < 0 || c >= int(wheels_.size())) return {};
  const Wheel& w = wheels_[std::size_t(c)];
  return {w.x, 0, w.width, bounds().height()};
}

Rect PickerView::selectionBand() {
  ensureLoaded();
  // The band is as tall as the tallest row height of any wheel, spanning the full width; 32 points
  // when there are no wheels.
  double h = wheels_.empty() ? kDefaultRowHeight : wheels_.front().height;
  for (auto& w : wheels_) h = std::max(h, w.height);
  Rect b = bounds();
  return {0, b.midY() - h / 2, b.width(), h};
}

Rect PickerView::rowRect(int row, int c) {
  ensureLoaded();
  if (c < 0 || c >= int(wheels_.size())) return {};
  const Wheel& w = wheels_[std::size_t(c)];
  // Example: bounds 216 high, rows of 32, offset 64: row 2's top is 108 − 16 + 64 − 64 = 92,
  // centred on the band.
  double top = bounds().midY() - w.height / 2 + row * w.height - w.offset;
  return {w.x, top, w.width, w.height};
}

void PickerView::layoutSubviews() {
  // Widths depend on the bounds, so columns are recomputed on every layout, not only on reload.
  ensureLoaded();
  computeColumns();
}

std::optional<std::string> PickerView::titleFor(int row, int c) {
  auto d = delegate_.lock();
  if (!d) return std::nullopt;
  // An attributed title wins over a plain one, and only its text is kept.
  if (auto a = d->pickerViewAttributedTitleForRow(*this, row, c)) return a->string();
  return d->pickerViewTitleForRow(*this, row, c);
}

void PickerView::drawRect(gfx::Painter& p, const Rect&) {
  ensureLoaded();
  Rect band = selectionBand();
  auto d = delegate_.lock();
  gfx::TextStyle st;
  st.font = Font::system(21);
  st.alignment = TextAlignment::Center;
  st.lineBreak = LineBreakMode::TruncateTail;
  st.maxLines = 1;
  for (int c = 0; c < int(wheels_.size()); ++c) {
    const Wheel& w = wheels_[std::size_t(c)];
    Rect col = componentRect(c);
    p.save();
    p.clipRect(col);
    // Only rows within half the bounds' height of the band, plus one spare row on each side, are
    // asked for titles. Example: offset 64, bounds 216, rows of 32: first = floor(−44/32) − 1 = −3
    // and last = ceil(172/32) + 1 = 7, then clamped to the existing rows.
    int first = int(std::floor((w.offset - bounds().height() / 2) / w.height)) - 1;
    int last = int(std::ceil((w.offset + bounds().height() / 2) / w.height)) + 1;
    for (int r = std::max(0, first); r <= std::min(w.rows - 1, last); ++r) {
      Rect rr = rowRect(r, c);
      // dist is 0 at the band and 1 half the bounds' height away; the alpha stays at least 0.15 so
      // far rows remain faint rather than vanish.
      double dist = std::abs(rr.midY() - band.midY()) / std::max(1.0, bounds().height() / 2);
      // The row whose middle lies within half a row of the band's middle is drawn black; during a
      // drag this follows the offset, not the stored selection.
      bool centre = std::abs(rr.midY() - band.midY()) < w.height / 2;
      Color color = centre ? Color::black() : Color::white(0.55f, float(std::max(0.15, 1 - dist)));
      std::optional<AttributedString> attributed = d ? d->pickerViewAttributedTitleForRow(*this, r, c) : std::nullopt;
      if (attributed) {
        Size s = textSize(*attributed, {rr.width(), 1e9}, st.font);
        p.drawText(*attributed, st, color, {rr.x(), rr.midY() - s.height / 2, rr.width(), s.height});
        continue;
      }
      auto title = d ? d->pickerViewTitleForRow(*this, r, c) : std::nullopt;
      // Plain titles that are missing or empty draw nothing; the others get 2 points of inset on
      // each side.
      if (!title || title->empty()) continue;
      Size s = textSize(*title, st.font);
      p.drawText(*title, st, color, {rr.x() + 2, rr.midY() - s.height / 2, rr.width() - 4, s.height});
    }
    p.restore();
  }
  Color line = Color::white(0.78f);
  // Two half-point lines mark the band's top and bottom, drawn after the restore so no column clip
  // applies.
  p.fillRect({band.x(), band.minY(), band.width(), 0.5}, line);
  p.fillRect({band.x(), band.maxY() - 0.5, band.width(), 0.5}, line);
}

std::string PickerView::visibleText() const {
  // titleFor is not const, hence the cast; wheels_ is read without ensureLoaded, so nothing shows
  // before the first load.
  auto* self = const_cast<PickerView*>(this);
  std::string out;
  for (int c = 0; c < int(wheels_.size()); ++c) {
    int r = wheels_[std::size_t(c)].rows ? wheels_[std::size_t(c)].selected : -1;
    if (r < 0) continue;
    auto t = self->titleFor(r, c);
    if (!t) continue;
    if (!out.empty()) out += ' ';
    out += *t;
  }
  return out;
}

int PickerView::componentAt(Point p) {
  ensureLoaded();
  for (int c = 0; c < int(wheels_.size()); ++c)
    if (componentRect(c).contains(p)) return c;
  return -1;
}

void PickerView::settle(int c, int row) {
  Wheel& w = wheels_[std::size_t(c)];
  if (w.rows == 0) return;
  row = std::clamp(row, 0, w.rows - 1);
  int before = w.selected;
  w.selected = row;
  w.offset = row * w.height;
  setNeedsDisplay();
  // The offset is reset even when the row is unchanged, so a drag that ends on the same row snaps
  // back to it.
  if (row == before) return;
  // The strong reference keeps the picker alive while the delegate runs, should the delegate drop
  // its other owners.
  auto self = weak_from_this().lock();
  if (auto d = delegate_.lock()) d->pickerViewDidSelectRow(*this, row, c);
}

void PickerView::touchesBegan(const TouchSet& touches) {
  const Touch* t = anyTouch(touches);
  if (!t) return;
  Point at = t->locationIn(this);
  dragComponent_ = componentAt(at);
  dragStartY_ = at.y;
  dragMoved_ = false;
  // The starting offset is kept so each move applies the total displacement since touch-down, not
  // a per-event delta.
  if (dragComponent_ >= 0) dragStartOffset_ = wheels_[std::size_t(dragComponent_)].offset;
}

void PickerView::touchesMoved(const TouchSet& touches) {
  const Touch* t = anyTouch(touches);
  if (!t || dragComponent_ < 0 || dragComponent_ >= int(wheels_.size())) return;
  double dy = t->locationIn(this).y - dragStartY_;
  if (std::abs(dy) > kMoveSlop) dragMoved_ = true;
  if (!dragMoved_) return;
  Wheel& w = wheels_[std::size_t(dragComponent_)];
  // The wheel may be dragged half a row past the first and last rows. Example: 10 rows of 32 keep
  // the offset within −16 … 304.
  double maxOffset = std::max(0, w.rows - 1) * w.height;
  w.offset = std::clamp(dragStartOffset_ - dy, -w.height / 2, maxOffset + w.height / 2);
  setNeedsDisplay();
}

void PickerView::touchesEnded(const TouchSet& touches) {
  const Touch* t = anyTouch(touches);
  int c = dragComponent_;
  // Cleared first, so any later event of the same sequence is ignored.
  dragComponent_ = -1;
  if (!t || c < 0 || c >= int(wheels_.size())) return;
  Wheel& w = wheels_[std::size_t(c)];
  if (dragMoved_) {
    // Example: offset 80 with rows of 32 gives 2.5, which lround takes to row 3.
    settle(c, int(std::lround(w.offset / w.height)));
    return;
  }
  // A tap on a row turns the wheel to it.
  double y = t->locationIn(this).y;
  double fromCentre = y - bounds().midY();
  // Example: row 3 selected, a tap 70 points below the middle with rows of 32: 70/32 ≈ 2.19 rounds
  // to 2, so row 5; rows outside the wheel are ignored.
  int row = w.selected + int(std::lround(fromCentre / w.height));
  if (row >= 0 && row < w.rows) settle(c, row);
}

void PickerView::touchesCancelled(const TouchSet&) {
  if (dragComponent_ >= 0 && dragComponent_ < int(wheels_.size())) {
    Wheel& w = wheels_[std::size_t(dragComponent_)];
    // A cancelled drag returns the wheel to its selected row without calling the delegate.
    w.offset = w.selected * w.height;
    setNeedsDisplay();
  }
  dragComponent_ = -1;
}

}  // namespace ui
