#include "QVMesInformationController.h"

#include "foundation/UserDefaults.h"
#include "ui/Image.h"
#include "ui/NavigationItem.h"
#include "ui/View.h"

QVMesInformationController::QVMesInformationController() { setTitle("消息"); }

void QVMesInformationController::viewDidLoad() { view()->setBackgroundColor(ui::Color::white()); }

void QVMesInformationController::viewWillAppear(bool /*animated*/) {
  if (fnd::UserDefaults::standard().stringForKey("infoAndCoin").value_or("") != "infoAndCoin") return;
  auto close = ui::BarButtonItem::withImage(ui::Image::named("ic_zhaopianyulan_top_return"));
  close->setTarget(this, &QVMesInformationController::closeBtnClick);
  navigationItem().setLeftBarButtonItem(close);
}

void QVMesInformationController::closeBtnClick() {
  auto& defaults = fnd::UserDefaults::standard();
  defaults.removeObjectForKey("infoAndCoin");
  defaults.setString("push", "");
  defaults.synchronize();
  dismissViewController(true);
}
