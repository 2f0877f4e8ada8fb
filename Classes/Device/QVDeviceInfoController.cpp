#include "Device/QVDeviceInfoController.h"

#include "Core/QVPalette.h"
#include "Device/QVBindingWebController.h"
#include "net/Config.h"
#include "net/ImageLoader.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/Nib.h"

// Builds the detail page's view for whichever responder loads the file. If that owner is no
// QVDeviceInfoController, the views are built but no outlets or button targets are wired.
std::vector<ui::NibObject> buildDeviceInfoPage(ui::Responder* owner) {
  auto* page = dynamic_cast<QVDeviceInfoController*>(owner);
  // The buttons are placed from the bottom: download at H − 140 and bind at H − 84, each 44 high,
  // leaving 12 between them and 40 below. FlexibleTopMargin keeps them there as the root resizes.
  const double W = 375, H = 667 - 64;
  auto root = std::make_shared<ui::View>(ui::Rect{0, 0, W, H});
  root->setBackgroundColor(QVPalette::kBackground);
  root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);

  auto card = std::make_shared<ui::View>(ui::Rect{0, 0, W, 200});
  card->setBackgroundColor(ui::Color::white());
  card->setAutoresizingMask(ui::FlexibleWidth);
  root->addSubview(card);

  // W / 2 − 36 with a width of 72 centres the logo; the flexible side margins keep it centred.
  auto icon = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{W / 2 - 36, 24, 72, 72}), "deviceIcon");
  icon->setCornerRadius(12);
  icon->setClipsToBounds(true);
  icon->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
  card->addSubview(icon);

  auto title = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{15, 110, W - 30, 24}), "deviceTitle");
  title->setFont(ui::Font::boldSystem(18));
  title->setTextColor(QVPalette::kTextPrimary);
  title->setTextAlignment(ui::TextAlignment::Center);
  title->setAutoresizingMask(ui::FlexibleWidth);
  card->addSubview(title);

  auto subTitle = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{15, 142, W - 30, 40}), "deviceSubTitle");
  subTitle->setFont(ui::Font::system(14));
  subTitle->setTextColor(QVPalette::kTextHint);
  subTitle->setTextAlignment(ui::TextAlignment::Center);
  subTitle->setNumberOfLines(2);
  subTitle->setAutoresizingMask(ui::FlexibleWidth);
  card->addSubview(subTitle);

  // Sits below the 200-high white card; with 0 lines the text may wrap without limit.
  auto desc = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{15, 215, W - 30, 160}), "devicedescLabel");
  desc->setFont(ui::Font::system(14));
  desc->setTextColor(QVPalette::kTextSecondary);
  desc->setNumberOfLines(0);
  desc->setAutoresizingMask(ui::FlexibleWidth);
  root->addSubview(desc);

  auto download = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{30, H - 140, W - 60, 44}), "downloadBtn");
  download->setTitle("下载应用");
  download->setTitleColor(QVPalette::kAccent);
  download->titleLabel()->setFont(ui::Font::system(16));
  download->setBackgroundColor(ui::Color::white());
  download->setBorderWidth(1);
  download->setBorderColor(QVPalette::kAccent);
  download->setCornerRadius(2);
  download->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
  root->addSubview(download);

  auto bind = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{30, H - 84, W - 60, 44}), "bindingBtn");
  bind->setTitle("立即绑定");
  bind->setTitleColor(ui::Color::white());
  bind->titleLabel()->setFont(ui::Font::system(16));
  bind->setBackgroundColor(QVPalette::kAccent);
  bind->setCornerRadius(2);
  bind->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
  root->addSubview(bind);

  if (page) {
    page->deviceIcon = icon;
    page->deviceTitle = title;
    page->deviceSubTitle = subTitle;
    page->devicedescLabel = desc;
    page->downloadBtn = download;
    page->bindingBtn = bind;
    download->addTarget(page, &QVDeviceInfoController::DownloadBtn, ui::ControlEvents::TouchUpInside);
    bind->addTarget(page, &QVDeviceInfoController::BindingBtn, ui::ControlEvents::TouchUpInside);
  }
  return {root};
}

// Passes the loading owner through, so the outlets land on the controller that called loadView.
BEXO_NIB(QVDeviceInfoController) { return buildDeviceInfoPage(owner); }

QVDeviceInfoController::QVDeviceInfoController() {
  setExtendsUnderTopBar(false);  // laid out below the bar, not beneath it
}

// Loading with this controller as owner is what fills its outlets and wires its buttons.
void QVDeviceInfoController::loadView() { ui::Nib::loadView(*this, "QVDeviceInfoController"); }

void QVDeviceInfoController::viewDidLoad() {
  // The title and record are read once here, so they must be set before the view loads; later
  // setters do not refresh the labels.
  setTitle(titleName_);
  // The record's logo path is appended to the image host, and the default avatar shows until the
  // load finishes.
  if (auto icon = deviceIcon.lock())
    net::setImageWithURL(icon, net::imageHost() + device_.device_logo, ui::Image::named("ic_circle_default avatar"));
  if (auto label = deviceTitle.lock()) label->setText(device_.device_name);
  if (auto label = deviceSubTitle.lock()) label->setText(device_.device_title);
  if (auto label = devicedescLabel.lock()) {
    label->setText(device_.device_desc);
    // Long descriptions stay readable: the label grows down to the bind button.
    label->sizeToFit();
  }
}

void QVDeviceInfoController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // The detail page draws under an opaque bar.
  if (auto nav = navigationController()) nav->navigationBar()->setTranslucent(false);
}

// The store takes over; the page stays as it is.
void QVDeviceInfoController::DownloadBtn() { ui::Application::shared().openURL(kStoreAppAddress + device_.app_addr); }

// Offered whatever the record's state: binding again renews the partner's authorisation.
void QVDeviceInfoController::BindingBtn() {
  // Without a navigation controller the tap does nothing.
  auto nav = navigationController();
  if (!nav) return;
  auto web = std::make_shared<QVBindingWebController>();
  // The record's id, jump address, parameter name and name all go to the authorisation page, which
  // is pushed over this one.
  web->setDevice_id(device_.device_id);
  web->setUrlstr(device_.device_jump_url);
  web->setTitle(device_.device_name);
  web->setParam_name(device_.param_name);
  web->setDevicename(device_.device_name);
  nav->pushViewController(web, true);
}
