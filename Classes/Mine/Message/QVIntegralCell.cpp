#include "Mine/Message/QVIntegralCell.h"

#include <algorithm>

#include "Core/QVIntegralMessageList.h"
#include "Core/QVPalette.h"
#include "Mine/Message/QVNoticeTime.h"
#include "ui/Label.h"

namespace {

constexpr ui::Color kCoinMark = ui::Color::hex(0xff9c00);  // a coin message's coin mark

constexpr double kCoinSide = 12, kCoinTop = 8, kCoinPad = 12, kCoinHeight = 20, kCoinGap = 10, kCoinTimeHeight = 16;

struct CoinFrames {
  ui::Rect card, coin, content, time;
};

// CoinFrames inside the card (the card's own in the content view) for a row `width` wide.
CoinFrames place(const QVIntegralCell& cell, double width) {
  CoinFrames f;
  const double cardW = std::max(0.0, width - 2 * kCoinSide);
  auto coin = cell.integralCoinLabel.lock();
  const double coinW = coin && !coin->text().empty() ? coin->sizeThatFits({1e9, kCoinHeight}).width + 12 : 0;
  f.coin = {kCoinPad, kCoinPad, coinW, kCoinHeight};
  const double left = kCoinPad + coinW + (coinW > 0 ? kCoinGap : 0);
  double textW = std::max(0.0, cardW - left - kCoinPad);
  if (cell.contentPreferredMaxLayoutWidth > 0) textW = std::min(textW, cell.contentPreferredMaxLayoutWidth);
  auto content = cell.contentLabel.lock();
  const double textH = content && !content->text().empty() ? content->sizeThatFits({textW, 1e9}).height : 0;
  f.content = {left, kCoinPad, textW, std::max(textH, kCoinHeight)};
  f.time = {left, f.content.maxY() + 4, std::max(0.0, cardW - left - kCoinPad), kCoinTimeHeight};
  f.card = {kCoinSide, kCoinTop, cardW, f.time.maxY() + kCoinPad};
  return f;
}

}  // namespace

BEXO_NIB(QVIntegralCell) {
  const double W = 375;
  auto cell = std::make_shared<QVIntegralCell>();
  cell->setFrame({0, 0, W, 80});
  auto content = cell->contentView();
  content->setBackgroundColor(ui::Color::clear());

  auto card = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{kCoinSide, kCoinTop, W - 2 * kCoinSide, 64}), "integralCardView");
  card->setBackgroundColor(ui::Color::white());
  card->setCornerRadius(5);
  card->setClipsToBounds(true);
  content->addSubview(card);

  auto coin = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{kCoinPad, kCoinPad, 40, kCoinHeight}), "integralCoinLabel");
  coin->setFont(ui::Font::boldSystem(12));
  coin->setTextColor(ui::Color::white());
  coin->setBackgroundColor(kCoinMark);
  coin->setTextAlignment(ui::TextAlignment::Center);
  card->addSubview(coin);

  auto text = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{62, kCoinPad, 200, kCoinHeight}), "contentLabel");
  text->setFont(ui::Font::system(14));
  text->setTextColor(QVPalette::kTextPrimary);
  text->setNumberOfLines(0);
  card->addSubview(text);

  auto time = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{62, 36, 200, kCoinTimeHeight}), "integralTimeLabel");
  time->setFont(ui::Font::system(12));
  time->setTextColor(QVPalette::kTextHint);
  card->addSubview(time);

  cell->integralCoinLabel = coin;
  cell->contentLabel = text;
  cell->integralTimeLabel = time;
  return {cell};
}

void QVIntegralCell::awakeFromNib() {
  setBackgroundColor(QVPalette::kBackground);
  if (auto coin = integralCoinLabel.lock()) {
    coin->setCornerRadius(2);
    coin->setClipsToBounds(true);
  }
  contentPreferredMaxLayoutWidth = 200;
}

void QVIntegralCell::setIntegralMessageModel(std::shared_ptr<QVIntegralMessageList> notice) {
  integralMessageModel = std::move(notice);
  if (!integralMessageModel) return;
  const QVIntegralMessageList& n = *integralMessageModel;
  if (auto label = contentLabel.lock()) label->setText(n.c);
  if (auto label = integralCoinLabel.lock()) label->setText(n.coin);
  if (auto label = integralTimeLabel.lock()) label->setText(n.t.empty() ? "" : QVNoticeTimeText(n.t, fnd::now()));
  setNeedsLayout();
}

void QVIntegralCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const CoinFrames f = place(*this, contentView()->bounds().width());
  auto coin = integralCoinLabel.lock();
  auto card = coin ? coin->superview() : nullptr;
  if (card) card->setFrame(f.card);
  if (coin) coin->setFrame(f.coin);
  if (auto label = contentLabel.lock()) label->setFrame(f.content);
  if (auto label = integralTimeLabel.lock()) label->setFrame(f.time);
}

ui::Size QVIntegralCell::sizeThatFits(ui::Size size) const {
  const double w = size.width > 0 ? size.width : bounds().width();
  return {w, place(*this, w).card.maxY()};
}
