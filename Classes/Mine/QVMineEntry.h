#pragma once
// What the Me subsystem offers the others: the profile gate and its completion page, a test for
// the Me tab, and the account binding, coin, shop and message pages. Nothing else of Mine/ is
// theirs to include.
#include <memory>

namespace ui {
class NavigationController;
class ViewController;
}  // namespace ui

// The profile gate every visible social action passes first. True when it held: the completion
// page was pushed on `nav` (when there is one) and the caller stops; false: go ahead.
bool QVProfileGate(ui::NavigationController* nav);
// The gate's condition alone, for a caller that asks in its own words before it opens the page.
bool QVNeedsProfile();
// "完善信息", the completion page the gate opens.
std::shared_ptr<ui::ViewController> QVMakeProfilePage();

// Whether `page` is the Me tab's own screen (a trends page opened from it is the user's own).
bool QVIsMineTab(const ui::ViewController* page);

// "账号绑定".
std::shared_ptr<ui::ViewController> QVMakeAccountBindingPage();
// "我的金币" showing the total `coins` the opener knows.
std::shared_ptr<ui::ViewController> QVMakeCoinsPage(int coins);
// The coin shop.
std::shared_ptr<ui::ViewController> QVMakeShopPage();
// The message list.
std::shared_ptr<ui::ViewController> QVMakeMessagesPage();
