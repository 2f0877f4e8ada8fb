/*
 * Implements the device subsystem's factories. Each call makes a fresh controller and fills it
 * from its arguments. The scanner is the one exception: it also creates the web page that a scan
 * will lead to and captures that page in its success handler.
 */
#include "Device/QVDeviceEntry.h"

#include "Core/QVAccount.h"
#include "Core/QVDeviceModel.h"
#include "Core/QVLinkEscaping.h"
#include "Device/BloodPressureController.h"
#include "Device/QVBindingWebController.h"
#include "Device/QVDeviceInfoController.h"
#include "Device/QVDeviceListController.h"
#include "Device/QVKeptReadings.h"
#include "Device/QVQRCodeScanController.h"
#include "Device/QVScanRouting.h"
#include "Device/QVScanWebController.h"
#include "net/Config.h"

std::shared_ptr<ui::ViewController> QVMakeBloodPressurePage() { return std::make_shared<BloodPressureController>(); }

void QVUploadKeptReadings() { QVKeptReadings::uploadAll(); }

std::shared_ptr<ui::ViewController> QVMakeCodeScanner(
    std::function<void(std::shared_ptr<ui::ViewController> page)> openPage) {
  auto scanner = std::make_shared<QVQRCodeScanController>();
  auto page = std::make_shared<QVScanWebController>();
  // The one page made above is reused, so each successful scan points it at a new address before
  // handing it on.
  scanner->setScanSuccessHandler([page, openPage = std::move(openPage)](QVQRCodeScanController& s,
                                                                        const std::string& code) {
    // The route is built when the scan succeeds, so it carries the token and server address
    // current at that moment, not those from when the scanner was made.
    const auto target = QVScanRoute(code, QVApiRoot(), net::serverAddress(), QVAccount::currentToken());
    page->setUrlString(target.urlString);
    page->setScanString(code);
    // openPage may be empty; the page is still filled and the scanner still dismisses.
    if (openPage) openPage(page);
    s.dismissViewController(true);
  });
  return scanner;
}

std::shared_ptr<ui::ViewController> QVMakeWebPage(std::string url) {
  auto web = std::make_shared<QVBindingWebController>();
  web->setUrlstr(std::move(url));
  return web;
}

std::shared_ptr<ui::ViewController> QVMakeDeviceListPage() { return std::make_shared<QVDeviceListController>(); }

std::shared_ptr<ui::ViewController> QVMakeDeviceInfoPage(const QVDeviceModel& device) {
  auto detail = std::make_shared<QVDeviceInfoController>();
  // The title is taken from the record's name, the same way the list page opens a detail.
  detail->setTitleName(device.device_name);
  detail->setDevice(device);
  return detail;
}
