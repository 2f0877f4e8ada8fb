#include "QVNewDiscoveryController.h"

#include "ui/View.h"

QVNewDiscoveryController::QVNewDiscoveryController() { setTitle("发现"); }

void QVNewDiscoveryController::viewDidLoad() { view()->setBackgroundColor(ui::Color::white()); }
