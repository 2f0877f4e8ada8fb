#pragma once
// What the device subsystem offers the others: the blood-pressure meter, the code scanner, the web
// page, the device list and a partner's detail page. Nothing else of Device/ is theirs to include;
// the partner record and its row are in the core (Core/QVDeviceModel.h, Core/QVDeviceRowViews.h).
#include <functional>
#include <memory>
#include <string>

class QVDeviceModel;

namespace ui {
class ViewController;
}

// "血压计".
std::shared_ptr<ui::ViewController> QVMakeBloodPressurePage();
// Sends the signed-in user's blood-pressure readings that the server does not have yet: when the
// app starts and when the network comes back.
void QVUploadKeptReadings();

// The code scanner, to be presented in a navigation controller of its own. A scanned code's page
// (where QVScanRoute leads) goes to `openPage`, then the scanner goes away and uncovers it.
std::shared_ptr<ui::ViewController> QVMakeCodeScanner(
    std::function<void(std::shared_ptr<ui::ViewController> page)> openPage);

// The web page showing `url`; after a partner bound from it, it goes back two screens.
std::shared_ptr<ui::ViewController> QVMakeWebPage(std::string url);

// The partner devices ("设备").
std::shared_ptr<ui::ViewController> QVMakeDeviceListPage();
// One partner's detail page, titled with its name.
std::shared_ptr<ui::ViewController> QVMakeDeviceInfoPage(const QVDeviceModel& device);
