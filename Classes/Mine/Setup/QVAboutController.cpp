/*
 * Builds the about page's view tree in code, with a centred icon and a full-width version label.
 * It hands the label to the controller as a weak outlet, and viewDidLoad then styles the label and
 * fills it with "Quovia" and the short version.
 */
#include "Mine/Setup/QVAboutController.h"

#include "Core/QVAppInfo.h"
#include "Core/QVPalette.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Nib.h"

std::vector<ui::NibObject> buildAboutPage([[maybe_unused]] ui::Responder* owner) {
  // If the owner is not this controller, or is null, the tree is still built but no outlet is
  // assigned.
  auto* page = dynamic_cast<QVAboutController*>(owner);
  const double W = 375;
  auto root = std::make_shared<ui::View>(ui::Rect{0, 0, W, 667});
  root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);

  // The icon is centred on the 375-wide layout. Its flexible side margins keep it centred when the
  // root is resized.
  auto icon = std::make_shared<ui::ImageView>(ui::Rect{W / 2 - 36, 110, 72, 72});
  icon->setImage(ui::Image::named("AppIcon60x60"));
  icon->setContentMode(ui::ContentMode::ScaleAspectFit);
  icon->setCornerRadius(14);
  icon->setClipsToBounds(true);
  icon->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
  root->addSubview(icon);

  auto version = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{0, 196, W, 20}), "VersionLabel");
  version->setTextAlignment(ui::TextAlignment::Center);
  version->setAutoresizingMask(ui::FlexibleWidth);
  root->addSubview(version);

  if (page) page->VersionLabel = version;
  return {root};
}

BEXO_NIB(QVAboutController) { return buildAboutPage(owner); }

QVAboutController::QVAboutController() = default;

void QVAboutController::loadView() { ui::Nib::loadView(*this, "QVAboutController"); }

void QVAboutController::viewDidLoad() {
  setTitle("关于Quovia");
  view()->setBackgroundColor(QVPalette::kBackground);
  // The outlet is weak; if the label no longer exists, nothing is styled or set.
  if (auto label = VersionLabel.lock()) {
    label->setFont(ui::Font::system(13));
    label->setTextColor(QVPalette::kTextSecondary);
    label->setText("Quovia " + QVAppInfo::bundleShortVersionString());
  }
}
