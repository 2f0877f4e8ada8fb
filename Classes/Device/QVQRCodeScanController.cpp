#include "QVQRCodeScanController.h"

#include "UIBarButtonItemExtension.h"
#include "ui/View.h"

QVQRCodeScanController::QVQRCodeScanController() { setTitle("扫一扫"); }

void QVQRCodeScanController::viewDidLoad() {
  view()->setBackgroundColor(ui::Color::white());
  auto item = UIBarButtonItemExtension::itemWithImage("ic_top_return", "ic_top_return", this,
                                                      &QVQRCodeScanController::back);
  if (auto button = item->customView()) button->setFrame({0, 0, 9, 18});
  navigationItem().setLeftBarButtonItem(item);
}

void QVQRCodeScanController::back() { dismissViewController(true); }
