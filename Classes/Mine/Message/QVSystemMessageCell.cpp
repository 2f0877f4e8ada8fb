/*
 * Builds the system-message row in code as its interface file, then sizes the row to its text. The
 * nib builder creates the time label, the white panel and the wrapping text label and hands them
 * to the cell's weak outlets; awakeFromNib then rounds the panel. setSystemMessageModel fills both
 * labels and asks for layout. layoutSubviews and sizeThatFits both go through place(), so the
 * frames the cell sets and the height it reports come from the same computation.
 */
#include "Mine/Message/QVSystemMessageCell.h"

#include <algorithm>

#include "Core/QVIntegralMessageList.h"
#include "Core/QVPalette.h"
#include "Mine/Message/QVNoticeTime.h"
#include "ui/Label.h"

namespace {

// Points: the time label sits at y 6 and is 16 high. The panel starts at y 28, 12 in from each
// side, with 12 of padding inside it. 8 is left below the panel.
constexpr double kSystemTimeTop = 6, kSystemTimeHeight = 16, kSystemPanelTop = 28, kSystemSide = 12, kSystemPad = 12, kBottom = 8;

struct Frames {
  ui::Rect panel, content;
};

// Returns the panel frame (in the content view) and the text frame (in the panel) for a row width.
// Example: width 375 gives a panel 351 wide and text 327 wide, and a text measuring 40 high makes
// the panel 64 high. A missing or empty label measures 0, leaving a 24-high panel. Both widths
// stop at 0 on a row narrower than the margins.
Frames place(const QVSystemMessageCell& cell, double width) {
  const double panelW = std::max(0.0, width - 2 * kSystemSide);
  const double textW = std::max(0.0, panelW - 2 * kSystemPad);
  auto label = cell.systemListContentLabel.lock();
  // The height of 1e9 leaves the height unbounded, so the label measures every wrapped line at the
  // text width.
  const double textH = label && !label->text().empty() ? label->sizeThatFits({textW, 1e9}).height : 0;
  return {{kSystemSide, kSystemPanelTop, panelW, textH + 2 * kSystemPad}, {kSystemPad, kSystemPad, textW, textH}};
}

}  // namespace

// Frames here assume a 375-wide row; layoutSubviews replaces the panel and text frames using the
// real width.
BEXO_NIB(QVSystemMessageCell) {
  const double W = 375;
  auto cell = std::make_shared<QVSystemMessageCell>();
  cell->setFrame({0, 0, W, 80});
  auto content = cell->contentView();

  auto time =
      ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{0, kSystemTimeTop, W, kSystemTimeHeight}), "systemListTimeLabel");
  time->setFont(ui::Font::system(12));
  time->setTextColor(QVPalette::kTextHint);
  time->setTextAlignment(ui::TextAlignment::Center);
  // The time label stretches with the row, so its centred text stays centred at any width.
  time->setAutoresizingMask(ui::FlexibleWidth);
  content->addSubview(time);

  auto panel = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{kSystemSide, kSystemPanelTop, W - 2 * kSystemSide, 44}),
                               "systemMessageNoticeView");
  panel->setBackgroundColor(ui::Color::white());
  content->addSubview(panel);

  auto text = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{kSystemPad, kSystemPad, W - 2 * kSystemSide - 2 * kSystemPad, 20}),
                              "systemListContentLabel");
  text->setFont(ui::Font::system(14));
  text->setTextColor(QVPalette::kTextPrimary);
  text->setNumberOfLines(0);
  panel->addSubview(text);

  // The outlets are weak: the view tree owns the subviews.
  cell->systemListTimeLabel = time;
  cell->systemMessageNoticeView = panel;
  cell->systemListContentLabel = text;
  return {cell};
}

void QVSystemMessageCell::awakeFromNib() {
  setBackgroundColor(ui::Color::clear());
  contentView()->setBackgroundColor(QVPalette::kBackground);
  if (auto panel = systemMessageNoticeView.lock()) {
    panel->setCornerRadius(5);
    panel->setClipsToBounds(true);
  }
}

void QVSystemMessageCell::setSystemMessageModel(std::shared_ptr<QVIntegralMessageList> notice) {
  systemMessageModel = std::move(notice);
  // A null notice is stored, but the labels keep their previous texts.
  if (!systemMessageModel) return;
  const QVIntegralMessageList& n = *systemMessageModel;
  if (auto label = systemListContentLabel.lock()) label->setText(n.c);
  // An empty time clears the label rather than being passed to the formatter.
  if (auto label = systemListTimeLabel.lock()) label->setText(n.t.empty() ? "" : QVNoticeTimeText(n.t, fnd::now()));
  // A new text can change the panel's height, so the frames must be recomputed.
  setNeedsLayout();
}

void QVSystemMessageCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // Measures against the content view's width, which can differ from the cell's own width, for
  // example when an accessory takes room.
  const Frames f = place(*this, contentView()->bounds().width());
  if (auto panel = systemMessageNoticeView.lock()) panel->setFrame(f.panel);
  if (auto label = systemListContentLabel.lock()) label->setFrame(f.content);
}

ui::Size QVSystemMessageCell::sizeThatFits(ui::Size size) const {
  // A width of 0 or less means the caller gave none, so the current bounds are used. Height = 28 +
  // panel + 8: a text 40 high gives 28 + 64 + 8 = 100.
  const double w = size.width > 0 ? size.width : bounds().width();
  return {w, place(*this, w).panel.maxY() + kBottom};
}
