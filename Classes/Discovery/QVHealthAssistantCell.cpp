/*
 * Builds the health assistant list's message cell in code and fills it from one notice. The cell
 * shows a rounded time badge centred at the top, and below it a white rounded panel holding a
 * two-line title, a cropped picture, a hairline and a date. Both the badge and the date come from
 * the notice's "t" text. dateText cuts it into year, month and day. timeText puts a weekday before
 * the clock text that QVTimeDigits reads from it.
 */
#include "Discovery/QVHealthAssistantCell.h"

#include "Core/QVIntegralMessageList.h"
#include "Core/QVPalette.h"
#include "Core/QVTimeDigits.h"
#include "foundation/Text.h"
#include "net/Config.h"
#include "net/ImageLoader.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

#include <chrono>

BEXO_NIB(QVHealthAssistantCell) {
  const double W = 375, H = QVHealthAssistantCell::kHeight;
  auto cell = std::make_shared<QVHealthAssistantCell>();
  cell->setFrame({0, 0, W, H});
  auto content = cell->contentView();

  // The badge is 110 wide, at x (375 − 110) / 2 = 132.5, and flexible side margins keep it centred
  // as the width changes.
  auto timeView = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{(W - 110) / 2, 10, 110, 18}),
                                  "healthAssistantTimeView");
  timeView->setBackgroundColor(QVPalette::kInactive);
  timeView->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
  content->addSubview(timeView);

  auto time = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{0, 0, 110, 18}), "healthListTimeLabel");
  time->setFont(ui::Font::system(12));
  time->setTextColor(ui::Color::white());
  time->setTextAlignment(ui::TextAlignment::Center);
  time->setAutoresizingMask(ui::FlexibleWidth);
  timeView->addSubview(time);

  const double panelW = W - 24;
  // The panel starts at y 38, under the badge (10 + 18 + 10), and ends 10 above the cell's bottom.
  // Its children keep 12-point side insets.
  auto panel = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{12, 38, panelW, H - 38 - 10}),
                               "healthAssistantContentView");
  panel->setBackgroundColor(ui::Color::white());
  panel->setAutoresizingMask(ui::FlexibleWidth);
  content->addSubview(panel);

  auto title = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{12, 10, panelW - 24, 40}), "healthListTitleLabel");
  title->setFont(ui::Font::system(15));
  title->setTextColor(QVPalette::kTextPrimary);
  title->setNumberOfLines(2);
  title->setAutoresizingMask(ui::FlexibleWidth);
  panel->addSubview(title);

  auto picture = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{12, 56, panelW - 24, 150}),
                                 "healthListImageView");
  picture->setContentMode(ui::ContentMode::ScaleAspectFill);
  picture->setClipsToBounds(true);
  picture->setAutoresizingMask(ui::FlexibleWidth);
  panel->addSubview(picture);

  auto line = std::make_shared<ui::View>(ui::Rect{12, 216, panelW - 24, 1});
  line->setBackgroundColor(QVPalette::kHairline);
  line->setAutoresizingMask(ui::FlexibleWidth);
  panel->addSubview(line);

  // Inside the panel, the title runs from 10 to 50, the picture from 56 to 206 and the line sits
  // at 216, so the date starts at 222.
  auto date = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{12, 222, panelW - 24, 18}), "healthListDateLabel");
  date->setFont(ui::Font::system(12));
  date->setTextColor(QVPalette::kTextHint);
  date->setAutoresizingMask(ui::FlexibleWidth);
  panel->addSubview(date);

  cell->healthAssistantTimeView = timeView;
  cell->healthListTimeLabel = time;
  cell->healthAssistantContentView = panel;
  cell->healthListTitleLabel = title;
  cell->healthListImageView = picture;
  cell->healthListDateLabel = date;
  return {cell};
}

// Corners are rounded once the outlets are connected; clipping keeps the children inside the
// rounded shape.
void QVHealthAssistantCell::awakeFromNib() {
  contentView()->setBackgroundColor(QVPalette::kBackground);
  if (auto v = healthAssistantTimeView.lock()) {
    v->setCornerRadius(9);
    v->setClipsToBounds(true);
  }
  if (auto v = healthAssistantContentView.lock()) {
    v->setCornerRadius(5);
    v->setClipsToBounds(true);
  }
}

void QVHealthAssistantCell::setHealthAssistantModel(std::shared_ptr<QVIntegralMessageList> notice) {
  healthAssistantModel = std::move(notice);
  // A null notice leaves whatever the cell showed before.
  if (!healthAssistantModel) return;
  const QVIntegralMessageList& n = *healthAssistantModel;
  if (auto label = healthListTitleLabel.lock()) label->setText(n.c);
  if (auto label = healthListDateLabel.lock()) label->setText(dateText(n.t));
  if (auto picture = healthListImageView.lock())
    net::setImageWithURL(picture, net::imageHost() + n.i, ui::Image::named("ic_circle_default avatar"));
  if (auto label = healthListTimeLabel.lock()) label->setText(timeText(n.t));
}

// Cuts count UTF-16 code units, not bytes; "20160512093000" gives "2016-05-12".
std::string QVHealthAssistantCell::dateText(std::string_view t) {
  const std::u16string u = fnd::utf8ToUtf16(t);
  return QVTimeDigits::joined({QVTimeDigits::cut(u, 0, 4), QVTimeDigits::cut(u, 4, 2), QVTimeDigits::cut(u, 6, 2)}, "-");
}

std::string QVHealthAssistantCell::timeText(std::string_view t) {
  const std::u16string u = fnd::utf8ToUtf16(t);
  const std::string clock = QVTimeDigits::clock(u);
  const std::string weekday = weekdayStringFromDate(t);
  // Without a weekday only the clock text shows; with both, they are joined by one space.
  if (weekday.empty()) return clock;
  return clock.empty() ? weekday : weekday + " " + clock;
}

std::string QVHealthAssistantCell::weekdayStringFromDate(std::string_view t) {
  static constexpr const char* kWeekdays[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
  // The first eight characters must all be ASCII digits (yyyyMMdd); a shorter text or any
  // non-digit among them gives no weekday.
  if (t.size() < 8) return {};
  int digits[8];
  for (int k = 0; k < 8; ++k) {
    if (t[std::size_t(k)] < '0' || t[std::size_t(k)] > '9') return {};
    digits[k] = t[std::size_t(k)] - '0';
  }
  const int y = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
  const unsigned m = unsigned(digits[4] * 10 + digits[5]), d = unsigned(digits[6] * 10 + digits[7]);
  const std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
  // A calendar day has the same weekday in every time zone.
  if (y < 1 || !date.ok()) return {};
  // c_encoding numbers Sunday 0 through Saturday 6, matching the table's order; 20160512 is a
  // Thursday, index 4, "周四".
  return kWeekdays[std::chrono::weekday{std::chrono::sys_days{date}}.c_encoding()];
}
