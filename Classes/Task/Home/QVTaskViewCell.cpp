/*
 * Builds the task row for the "QVTaskViewCell" interface file and fills it from a QVTaskUserModel:
 * the name, target description, info line, coin total and icon. The labels are registered as
 * outlets and held weakly by the cell. setTaskUserModel therefore writes each label only if it
 * still lives, and it keeps the model even when none do.
 */
#include "Task/Home/QVTaskViewCell.h"

#include "Core/QVPalette.h"
#include "net/Config.h"
#include "net/ImageLoader.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

#include <string>

namespace {

// Every label built here shares these settings and stretches with the card's width.
std::shared_ptr<ui::Label> label(const ui::Rect& frame, const char* name, double size, ui::Color colour) {
  auto l = ui::Nib::outlet(std::make_shared<ui::Label>(frame), name);
  l->setFont(ui::Font::system(size));
  l->setTextColor(colour);
  l->setAutoresizingMask(ui::FlexibleWidth);
  return l;
}

}  // namespace

// A white card with a 10-point gap below it, so the rows stand apart on the grey list.
BEXO_NIB(QVTaskViewCell) {
  // Laid out at 375 points wide. The card is 120 high, and whatever part of the kRowHeight row
  // lies below it shows the tab background.
  const double W = 375;
  auto cell = std::make_shared<QVTaskViewCell>();
  cell->setFrame({0, 0, W, QVTaskViewCell::kRowHeight});
  cell->setBackgroundColor(QVPalette::kTabBackground);
  const auto& content = cell->contentView();
  content->setBackgroundColor(QVPalette::kTabBackground);

  auto card = std::make_shared<ui::View>(ui::Rect{0, 0, W, 120});
  card->setBackgroundColor(ui::Color::white());
  card->setAutoresizingMask(ui::FlexibleWidth);
  content->addSubview(card);

  auto icon = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{15, 20, 50, 50}), "TaskiconImage");
  icon->setContentMode(ui::ContentMode::ScaleAspectFill);
  icon->setCornerRadius(25);
  icon->setClipsToBounds(true);
  card->addSubview(icon);

  // The name stops 105 points short of the right edge, leaving room for the 85-point gold badge
  // that starts at W-100.
  auto name = label({80, 22, W - 185, 20}, "taskLabel", 16, QVPalette::kTextPrimary);
  card->addSubview(name);
  auto target = label({80, 48, W - 95, 18}, "todayTaskLabel", 14, QVPalette::kAccent);
  card->addSubview(target);

  auto line = std::make_shared<ui::View>(ui::Rect{80, 82, W - 80, 0.5});
  line->setBackgroundColor(QVPalette::kHairline);
  line->setAutoresizingMask(ui::FlexibleWidth);
  card->addSubview(line);

  auto execute = label({80, 90, W - 95, 20}, "executeLabel", 12, QVPalette::kTextHint);
  card->addSubview(execute);

  // Kept at the right by its flexible left margin. Its label shrinks down to 0.6 of 12 points
  // before the text is cut.
  auto goldBg = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{W - 100, 21, 85, 22}), "goldtextbgView");
  goldBg->setBackgroundColor(QVPalette::kGold);
  goldBg->setAutoresizingMask(ui::FlexibleLeftMargin);
  auto gold = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{0, 0, 85, 22}), "goldLabel");
  gold->setFont(ui::Font::system(12));
  gold->setTextColor(ui::Color::white());
  gold->setTextAlignment(ui::TextAlignment::Center);
  gold->setAdjustsFontSizeToFitWidth(true);
  gold->setMinimumScaleFactor(0.6);
  goldBg->addSubview(gold);
  card->addSubview(goldBg);

  cell->TaskiconImage = icon;
  cell->taskLabel = name;
  cell->todayTaskLabel = target;
  cell->executeLabel = execute;
  cell->goldLabel = gold;
  cell->goldtextbgView = goldBg;
  return {cell};
}

QVTaskViewCell::QVTaskViewCell() = default;
QVTaskViewCell::~QVTaskViewCell() = default;

// The gold badge's corner rounding is set here, after loading, and rows show no selection
// highlight.
void QVTaskViewCell::awakeFromNib() {
  if (auto bg = goldtextbgView.lock()) {
    bg->setCornerRadius(2);
    bg->setClipsToBounds(true);
  }
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

void QVTaskViewCell::setTaskUserModel(const QVTaskUserModel& model) {
  taskUserModel = model;
  // Uses std::to_string, so coin 120 reads "累计120".
  if (auto l = goldLabel.lock()) l->setText("累计" + std::to_string(model.coin));
  if (auto l = todayTaskLabel.lock()) l->setText(model.target_desc);
  if (auto l = executeLabel.lock()) l->setText(model.taskInfoStr());
  if (auto l = taskLabel.lock()) l->setText(model.task_name);
  // The icon path is appended to the image host, and the "praise-wall-male" picture is passed as
  // the placeholder.
  if (auto icon = TaskiconImage.lock())
    net::setImageWithURL(icon, net::imageHost() + model.task_icon, ui::Image::named("praise-wall-male"));
}
