#include "Mine/Message/QVMessageCell.h"

#include <algorithm>

#include "Core/QVPalette.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {
constexpr double kRight = 15, kBadgeHeight = 14, kMessageTextLeft = 69;
}

BEXO_NIB(QVMessageCell) {
  const double W = 375, H = QVMessageCell::kHeight;
  auto cell = std::make_shared<QVMessageCell>();
  cell->setFrame({0, 0, W, H});
  cell->setBackgroundColor(ui::Color::white());
  auto content = cell->contentView();

  auto icon = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{15, 13, 44, 44}), "iconImageView");
  icon->setContentMode(ui::ContentMode::ScaleAspectFit);
  content->addSubview(icon);

  auto time = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{W - kRight - 110, 15, 110, 18}), "timeLabel");
  time->setFont(ui::Font::system(12));
  time->setTextColor(QVPalette::kTextHint);
  time->setTextAlignment(ui::TextAlignment::Right);
  time->setAutoresizingMask(ui::FlexibleLeftMargin);
  content->addSubview(time);

  auto title = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{kMessageTextLeft, 14, 160, 20}), "titleLabel");
  title->setFont(ui::Font::system(16));
  title->setTextColor(QVPalette::kTextPrimary);
  content->addSubview(title);

  auto subtitle = ui::Nib::outlet(
      std::make_shared<ui::Label>(ui::Rect{kMessageTextLeft, 39, W - kMessageTextLeft - kRight - 40, 18}), "subTitleLabel");
  subtitle->setFont(ui::Font::system(13));
  subtitle->setTextColor(QVPalette::kTextHint);
  subtitle->setLineBreakMode(ui::LineBreakMode::TruncateTail);
  subtitle->setAutoresizingMask(ui::FlexibleWidth);
  content->addSubview(subtitle);

  auto badge = ui::Nib::outlet(
      std::make_shared<ui::View>(ui::Rect{W - kRight - kBadgeHeight, 41, kBadgeHeight, kBadgeHeight}), "identifierView");
  badge->setBackgroundColor(QVPalette::kUnreadBadge);
  badge->setAutoresizingMask(ui::FlexibleLeftMargin);
  content->addSubview(badge);

  auto count = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{0, 0, kBadgeHeight, kBadgeHeight}), "identifyLabel");
  count->setFont(ui::Font::system(10));
  count->setTextColor(ui::Color::white());
  count->setTextAlignment(ui::TextAlignment::Center);
  count->setAutoresizingMask(ui::FlexibleWidth);
  badge->addSubview(count);

  // Where the table draws its separator, so the two coincide.
  auto line = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{0, H - 0.5, W, 0.5}), "bottomView");
  line->setBackgroundColor(QVPalette::kListSeparator);
  line->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
  content->addSubview(line);

  cell->iconImageView = icon;
  cell->timeLabel = time;
  cell->titleLabel = title;
  cell->subTitleLabel = subtitle;
  cell->identifierView = badge;
  cell->identifyLabel = count;
  cell->bottomView = line;
  return {cell};
}

void QVMessageCell::awakeFromNib() {
  if (auto badge = identifierView.lock()) {
    badge->setCornerRadius(7);
    badge->setClipsToBounds(true);
  }
}

void QVMessageCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  auto badge = identifierView.lock();
  auto count = identifyLabel.lock();
  if (!badge || !count) return;
  const double width = std::max(kBadgeHeight, count->sizeThatFits({1e9, kBadgeHeight}).width + 8);
  const double right = contentView()->bounds().width() - kRight;
  badge->setFrame({right - width, badge->frame().minY(), width, kBadgeHeight});
  count->setFrame({0, 0, width, kBadgeHeight});
}
