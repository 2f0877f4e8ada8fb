/*
 * Builds the measuring cell in code under its interface name. The left side holds the live
 * pressure and the right side three columns for the last reading, with a hidden "not uploaded"
 * mark and a hidden cover over the right half. awakeFromNib gives the live label its large font
 * and listens for "loadCoverView" and "RemoveCoverView", which show or hide the cover. Other code
 * fills every value through the outlets. Each value starts at "0".
 */
#include "Device/MeasuringProcessCell.h"

#include "Core/QVPalette.h"
#include "foundation/Weakly.h"
#include "ui/Application.h"

namespace {

constexpr ui::Color kStepDivider = ui::Color::hex(0xe6e6e6);  // between a measurement's steps
constexpr ui::Color kNotUploaded = ui::Color::hex(0xff5555);  // a reading the server does not have yet

// A value of the last reading with its caption under it, in a column of the right half.
std::shared_ptr<ui::Label> readingColumn(ui::View& parent, double x, double w, const char* caption,
                                         const char* outletName) {
  // The value label is registered under outletName and returned so the builder can store it in the
  // cell. The caption label is not kept anywhere.
  auto value = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{x, 18, w, 30}), outletName);
  value->setFont(ui::Font::family("DINCondensed-Bold", 28, ui::FontWeight::Bold));
  value->setTextColor(QVPalette::kTextPrimary);
  value->setTextAlignment(ui::TextAlignment::Center);
  value->setText("0");
  parent.addSubview(value);
  auto title = std::make_shared<ui::Label>(ui::Rect{x, 52, w, 18});
  title->setFont(ui::Font::system(12));
  title->setTextColor(QVPalette::kTextHint);
  title->setTextAlignment(ui::TextAlignment::Center);
  title->setText(caption);
  parent.addSubview(title);
  return value;
}

}  // namespace

BEXO_NIB(MeasuringProcessCell) {
  const double W = ui::Application::screenSize().width, H = MeasuringProcessCell::kHeight;
  auto cell = std::make_shared<MeasuringProcessCell>(ui::Rect{0, 0, W, H});
  cell->setBackgroundColor(ui::Color::white());
  auto content = cell->contentView();

  // Left: the live pressure.
  const double leftW = 130;
  // The label is 110 wide (leftW − 20) and may shrink its text to half size to fit. Its 57-point
  // font is set in awakeFromNib, not here.
  auto process = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{10, 6, leftW - 20, 60}), "processLabel");
  process->setTextColor(QVPalette::kAccent);
  process->setTextAlignment(ui::TextAlignment::Center);
  process->setAdjustsFontSizeToFitWidth(true);
  process->setMinimumScaleFactor(0.5);
  process->setText("0");
  content->addSubview(process);
  auto unit = std::make_shared<ui::Label>(ui::Rect{10, 66, leftW - 20, 16});
  unit->setFont(ui::Font::system(11));
  unit->setTextColor(QVPalette::kTextHint);
  unit->setTextAlignment(ui::TextAlignment::Center);
  unit->setText("实时压力 mmHg");
  content->addSubview(unit);

  // The divider runs from y 15 with height H − 30, which leaves 15 points clear at the top and
  // bottom of the cell.
  auto divider = std::make_shared<ui::View>(ui::Rect{leftW, 15, 1, H - 30});
  divider->setBackgroundColor(kStepDivider);
  content->addSubview(divider);

  // Right: the last reading, three columns.
  auto right = std::make_shared<ui::View>(ui::Rect{leftW + 1, 0, W - leftW - 1, H});
  right->setAutoresizingMask(ui::FlexibleWidth);
  content->addSubview(right);
  // The right half is split into three equal columns. For example, a screen 375 wide gives (375 −
  // 130 − 1) / 3 ≈ 81.3 per column.
  const double colW = (W - leftW - 1) / 3;
  auto high = readingColumn(*right, 0, colW, "高压 mmHg", "highLabel");
  auto low = readingColumn(*right, colW, colW, "低压 mmHg", "lowLabel");
  auto rate = readingColumn(*right, 2 * colW, colW, "心率 次/分", "heartRateLabel");

  // Spanning the right half minus 8 points with right alignment keeps the mark 8 points from the
  // edge, above the value row, which starts at y 18.
  auto pending = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{0, 1, W - leftW - 9, 16}), "pendingLabel");
  pending->setAutoresizingMask(ui::FlexibleWidth);
  pending->setFont(ui::Font::system(11));
  pending->setTextColor(kNotUploaded);
  pending->setTextAlignment(ui::TextAlignment::Right);
  pending->setHidden(true);
  right->addSubview(pending);

  // The cover hides the old reading while the cuff works.
  auto cover = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{leftW + 1, 0, W - leftW - 1, H}), "coverView");
  cover->setBackgroundColor(ui::Color::white());
  cover->setAutoresizingMask(ui::FlexibleWidth);
  auto busy = std::make_shared<ui::Label>(cover->bounds());
  busy->setFont(ui::Font::system(15));
  busy->setTextColor(QVPalette::kAccent);
  busy->setTextAlignment(ui::TextAlignment::Center);
  busy->setText("正在测量，请保持安静…");
  busy->setAutoresizingMask(ui::FlexibleWidth);
  cover->addSubview(busy);
  cover->setHidden(true);
  content->addSubview(cover);

  cell->processLabel = process;
  cell->coverView = cover;
  cell->highLabel = high;
  cell->lowLabel = low;
  cell->heartRateLabel = rate;
  cell->pendingLabel = pending;
  return {cell};
}

MeasuringProcessCell::MeasuringProcessCell() = default;
MeasuringProcessCell::MeasuringProcessCell(const ui::Rect& frame) : ui::TableViewCell(frame) {}

MeasuringProcessCell::~MeasuringProcessCell() = default;

std::shared_ptr<MeasuringProcessCell> MeasuringProcessCell::creatMeasuringProcessCell() {
  return ui::Nib::loadAs<MeasuringProcessCell>("MeasuringProcessCell");
}

void MeasuringProcessCell::awakeFromNib() {
  // The live label keeps its builder font if processLabel is already gone.
  if (auto label = processLabel.lock()) label->setFont(ui::Font::family("DINCondensed-Bold", 57, ui::FontWeight::Bold));
  auto& center = fnd::NotificationCenter::defaultCenter();
  std::weak_ptr<MeasuringProcessCell> weakSelf = sharedAs<MeasuringProcessCell>();
  // Both observers share one closure built on a weak pointer, so once the cell is gone neither
  // broadcast touches it.
  auto cover = fnd::weakly(weakSelf, [](const auto& self, bool shown) {
    if (auto v = self->coverView.lock()) v->setHidden(!shown);
  });
  // The cover starts hidden; "loadCoverView" shows it and "RemoveCoverView" hides it again.
  center.addObserver(weakSelf, "loadCoverView", [cover](const fnd::Notification&) { cover(true); });
  center.addObserver(weakSelf, "RemoveCoverView", [cover](const fnd::Notification&) { cover(false); });
}
