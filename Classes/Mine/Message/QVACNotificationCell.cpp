/*
 * Lays out an activity notice row and fits it to each row height. The builder makes a time label,
 * a white panel, the activity icon and a multi-line text label and hands them to the cell's
 * outlets. setNotificationModel fills the texts and asks for layout, and layoutSubviews sizes the
 * panel and text from the row's current bounds.
 */
#include "Mine/Message/QVACNotificationCell.h"

#include <algorithm>

#include "Core/QVIntegralMessageList.h"
#include "Core/QVPalette.h"
#include "Mine/Message/QVNoticeTime.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {
// 8 + 16 + 6 above the panel, 12 inside it on each end, 8 below: the 62 points of cellHeight.
constexpr double kTimeTop = 8, kTimeHeight = 16, kPanelTop = 30, kPanelBottom = 8;
// The panel stands 16 from each edge and holds the text 40 from each of its own: 112 in all.
constexpr double kSide = 16, kPad = 12, kTextInset = 40, kIcon = 20;
}  // namespace

BEXO_NIB(QVACNotificationCell) {
  const double W = 375, H = 100;
  auto cell = std::make_shared<QVACNotificationCell>();
  cell->setFrame({0, 0, W, H});
  auto content = cell->contentView();
  content->setBackgroundColor(QVPalette::kBackground);

  auto time = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{0, kTimeTop, W, kTimeHeight}), "noticeTimeLabel");
  time->setFont(ui::Font::system(12));
  time->setTextColor(QVPalette::kTextHint);
  time->setTextAlignment(ui::TextAlignment::Center);
  time->setAutoresizingMask(ui::FlexibleWidth);
  content->addSubview(time);

  const double panelW = W - 2 * kSide;
  auto panel = ui::Nib::outlet(
      std::make_shared<ui::View>(ui::Rect{kSide, kPanelTop, panelW, H - kPanelTop - kPanelBottom}), "noticeBGView");
  panel->setBackgroundColor(ui::Color::white());
  panel->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  content->addSubview(panel);

  auto icon = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{kPad, kPad, kIcon, kIcon}), "noticeIconImg");
  icon->setImage(ui::Image::named("icon_@"));
  icon->setContentMode(ui::ContentMode::ScaleAspectFit);
  panel->addSubview(icon);

  auto text = ui::Nib::outlet(
      std::make_shared<ui::Label>(ui::Rect{kTextInset, kPad, panelW - 2 * kTextInset, 20}), "noticeContentLabel");
  text->setFont(ui::Font::system(14));
  text->setTextColor(QVPalette::kTextPrimary);
  text->setNumberOfLines(0);
  panel->addSubview(text);

  cell->noticeTimeLabel = time;
  cell->noticeBGView = panel;
  cell->noticeIconImg = icon;
  cell->noticeContentLabel = text;
  return {cell};
}

void QVACNotificationCell::awakeFromNib() {
  // Set after loading, from the built width: a 375-point row gives 359, wider than the text's 263,
  // so it narrows the text only when that is less than the panel allows.
  contentPreferredMaxLayoutWidth = contentView()->bounds().width() - 16;
  if (auto panel = noticeBGView.lock()) {
    panel->setCornerRadius(5);
    panel->setClipsToBounds(true);
  }
}

void QVACNotificationCell::setNotificationModel(std::shared_ptr<QVIntegralMessageList> notice) {
  notificationModel = std::move(notice);
  // A null notice is kept, but the labels keep what they showed before.
  if (!notificationModel) return;
  const QVIntegralMessageList& n = *notificationModel;
  if (auto label = noticeContentLabel.lock()) label->setText(n.c);
  // The time text is worked out against the current moment; an empty time leaves the label blank.
  if (auto label = noticeTimeLabel.lock()) label->setText(n.t.empty() ? "" : QVNoticeTimeText(n.t, fnd::now()));
  // Asks for layout again, since the new text may need another height.
  setNeedsLayout();
}

void QVACNotificationCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const ui::Rect bounds = contentView()->bounds();
  // The panel is rebuilt from the row's size on each pass, never below zero: a 100-point row gives
  // a panel 62 high, and a 375-point width one 343 wide.
  const ui::Rect panel{kSide, kPanelTop, std::max(0.0, bounds.width() - 2 * kSide),
                       std::max(0.0, bounds.height() - kPanelTop - kPanelBottom)};
  if (auto v = noticeBGView.lock()) v->setFrame(panel);
  double textW = std::max(0.0, panel.width() - 2 * kTextInset);
  if (contentPreferredMaxLayoutWidth > 0) textW = std::min(textW, contentPreferredMaxLayoutWidth);
  // The text takes the panel less 12 at each end, 38 high in that panel, and 263 wide, the
  // screen's width less 112.
  if (auto label = noticeContentLabel.lock()) label->setFrame({kTextInset, kPad, textW, std::max(0.0, panel.height() - 2 * kPad)});
}
