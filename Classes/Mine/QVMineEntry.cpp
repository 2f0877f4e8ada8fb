/*
 * Builds the pages the Me subsystem hands to other parts, and answers two questions for them:
 * whether the profile still needs completing, and whether a page is the Me tab's controller. The
 * gate defers to QVPerfectInfoController::needsProfile and pushes the completion page when it
 * holds. Each factory makes a fresh page on every call; only the profile and coin pages are set up
 * before they are returned.
 */
#include "Mine/QVMineEntry.h"

#include "Mine/QVAccountBindingController.h"
#include "Mine/QVConvertShoppingController.h"
#include "Mine/QVMesInformationController.h"
#include "Mine/QVMineController.h"
#include "Mine/QVMyGoldController.h"
#include "Mine/QVPerfectInfoController.h"
#include "ui/NavigationController.h"

bool QVProfileGate(ui::NavigationController* nav) {
  if (!QVPerfectInfoController::needsProfile()) return false;
  // A null nav still returns true, so the caller stops even though no page is shown.
  if (nav) nav->pushViewController(QVMakeProfilePage(), true);
  return true;
}

bool QVNeedsProfile() { return QVPerfectInfoController::needsProfile(); }

std::shared_ptr<ui::ViewController> QVMakeProfilePage() {
  auto page = std::make_shared<QVPerfectInfoController>();
  page->setTitle("完善信息");
  return page;
}

bool QVIsMineTab(const ui::ViewController* page) { return dynamic_cast<const QVMineController*>(page) != nullptr; }

std::shared_ptr<ui::ViewController> QVMakeAccountBindingPage() { return std::make_shared<QVAccountBindingController>(); }

std::shared_ptr<ui::ViewController> QVMakeCoinsPage(int coins) {
  auto page = std::make_shared<QVMyGoldController>();
  page->setTotleScore(coins);
  return page;
}

std::shared_ptr<ui::ViewController> QVMakeShopPage() { return std::make_shared<QVConvertShoppingController>(); }

std::shared_ptr<ui::ViewController> QVMakeMessagesPage() { return std::make_shared<QVMesInformationController>(); }
