/*
 * Builds a row split into two halves in code, each with an icon, a name and a description, and
 * fills them from the first two services of a group. awakeFromNib puts a tap recognizer on each
 * half. A left tap always pushes the blood-pressure page, whatever the data. A right tap opens the
 * second service through the treatment-row cell's page opener. layoutSubviews splits the row again
 * at run time because the builder lays the halves out for a 375-point width.
 */
#include "Discovery/QVLentivirusManagerCell.h"

#include "Core/QVPalette.h"
#include "Core/UIViewExtension.h"
#include "Device/QVDeviceEntry.h"
#include "Discovery/QVDisTreatmentServerCell.h"
#include "Discovery/QVDiscoveryColors.h"
#include "Discovery/QVDiscoveryModels.h"
#include "Discovery/QVDiscoveryView.h"
#include "net/Config.h"
#include "net/ImageLoader.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"

namespace {

// One half: icon, name and description, placed as the discovery header's test tiles are.
void addHalf(const std::shared_ptr<ui::View>& half, double w, const std::string& prefix,
             std::shared_ptr<ui::ImageView>& icon, std::shared_ptr<ui::Label>& title, std::shared_ptr<ui::Label>& desc) {
  half->setBackgroundColor(ui::Color::white());
  half->setBorderWidth(0.5);
  half->setBorderColor(QVDiscoveryColors::kTileOutline);
  // Outlet names are the half's prefix plus a suffix, so "left" gives "leftImgView" and "right"
  // gives "rightImgView".
  icon = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{28.6, 23.3, 22, 22}), prefix + "ImgView");
  icon->setContentMode(ui::ContentMode::ScaleAspectFit);
  half->addSubview(icon);
  // The title starts at 28.6 + 22 + 7.3 = 57.9 and runs to the half's right edge.
  const double tx = icon->frame().maxX() + 7.3;
  title = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{tx, 25.6, w - tx, 16}), prefix + "TitleLabel");
  title->setFont(ui::Font::system(16));
  title->setTextColor(QVPalette::kTextPrimary);
  half->addSubview(title);
  desc = ui::Nib::outlet(
      std::make_shared<ui::Label>(ui::Rect{29, title->frame().maxY() + 10, w - 29 - QVDiscoveryView::kDescRightMargin, 15}),
                         prefix + "DescLabel");
  desc->setFont(ui::Font::system(13.3));
  desc->setTextColor(QVPalette::kTextHint);
  half->addSubview(desc);
}

void fill(const QVDisType& s, const std::shared_ptr<ui::ImageView>& icon, ui::Label* title, ui::Label* desc) {
  // The service's icon path `i` is appended to the image host, and the named default image is
  // passed as the placeholder.
  if (icon) net::setImageWithURL(icon, net::imageHost() + s.i, ui::Image::named("ic_circle_default avatar"));
  if (title) title->setText(s.n);
  if (desc) {
    desc->setText(s.d);
    // The description is fitted after its text is set, so the sizing uses the new text.
    QVDiscoveryView::fitDescription(*desc);
  }
}

}  // namespace

BEXO_NIB(QVLentivirusManagerCell) {
  const double W = 375, H = 92.6;
  auto cell = std::make_shared<QVLentivirusManagerCell>();
  cell->setFrame({0, 0, W, H});
  auto content = cell->contentView();
  // One set of out-parameters serves both halves. Each result is stored in the cell's weak fields
  // before the right half's addHalf call overwrites it.
  std::shared_ptr<ui::ImageView> icon;
  std::shared_ptr<ui::Label> title, desc;

  auto left = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{0, 0, W / 2, H}), "leftView");
  addHalf(left, W / 2, "left", icon, title, desc);
  content->addSubview(left);
  cell->leftView = left;
  cell->leftImgView = icon;
  cell->leftTitleLabel = title;
  cell->leftDescLabel = desc;

  auto right = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{W / 2, 0, W / 2, H}), "rightView");
  addHalf(right, W / 2, "right", icon, title, desc);
  content->addSubview(right);
  cell->rightView = right;
  cell->rightImgView = icon;
  cell->rightTitleLabel = title;
  cell->rightDescLabel = desc;
  return {cell};
}

void QVLentivirusManagerCell::awakeFromNib() {
  // The tap targets are given the cell's own shared pointer.
  auto self = std::static_pointer_cast<QVLentivirusManagerCell>(shared());
  if (auto left = leftView.lock()) {
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addTarget(self, &QVLentivirusManagerCell::leftViewClick);
    left->addGestureRecognizer(tap);
  }
  if (auto right = rightView.lock()) {
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addTarget(self, &QVLentivirusManagerCell::rightViewClick);
    right->addGestureRecognizer(tap);
  }
}

void QVLentivirusManagerCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // The halves share the row's width whatever the screen's.
  const double w = contentView()->bounds().width() / 2, h = contentView()->bounds().height();
  if (auto left = leftView.lock()) left->setFrame({0, 0, w, h});
  if (auto right = rightView.lock()) right->setFrame({w, 0, w, h});
}

void QVLentivirusManagerCell::setCellArray(std::vector<std::shared_ptr<QVDisType>> services) {
  cellArray = std::move(services);
  const QVDisType none;
  // A missing or null entry shows as a default-built service, so a one-service array leaves the
  // right half blank. Any services after the second are ignored.
  const QVDisType& a = !cellArray.empty() && cellArray[0] ? *cellArray[0] : none;
  const QVDisType& b = cellArray.size() > 1 && cellArray[1] ? *cellArray[1] : none;
  fill(a, leftImgView.lock(), leftTitleLabel.lock().get(), leftDescLabel.lock().get());
  fill(b, rightImgView.lock(), rightTitleLabel.lock().get(), rightDescLabel.lock().get());
}

void QVLentivirusManagerCell::leftViewClick() {
  // Without a navigation controller above the cell, nothing is pushed.
  if (auto nav = UIViewExtension::getCurrentNavController(*this))
    nav->pushViewController(QVMakeBloodPressurePage(), true);
}

void QVLentivirusManagerCell::rightViewClick() {
  // The right tap does nothing until a second, non-null service exists.
  if (cellArray.size() < 2 || !cellArray[1]) return;
  QVDisTreatmentServerCell::openServicePage(*this, *cellArray[1]);
}
