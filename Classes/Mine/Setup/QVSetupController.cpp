/*
 * Drives the settings table: section 0 holds account binding, and section 1 holds the cache row
 * and the about row. Each cell comes from the registered QVMeSetupCell layout and is filled from a
 * fixed row table, with the cache row showing the disk cache size. Selecting a row pushes a page
 * or, for the cache row, asks for confirmation. Confirming clears the disk cache, reloads the
 * table so the size is re-read, and runs the toast.
 */
#include "Mine/Setup/QVSetupController.h"

#include <cstdio>
#include <string>

#include "Core/QVPalette.h"
#include "Mine/QVAccountBindingController.h"
#include "Mine/Setup/QVAboutController.h"
#include "Mine/Setup/QVMeSetupCell.h"
#include "foundation/Weakly.h"
#include "net/ImageLoader.h"
#include "ui/AlertController.h"
#include "ui/Animation.h"
#include "ui/Application.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"

namespace {

struct SetupRow {
  const char* icon;
  const char* title;
};
const SetupRow kAccountRow{"icon_Bind-on-Account", "账号绑定"};
const SetupRow kCacheRow{"icon_clear", "清除缓存"};
const SetupRow kAboutRow{"icon_about", "关于Quovia"};

// Section 0 maps to the account row. In any other section row 0 is the cache row and every other
// row is the about row.
const SetupRow& rowAt(const ui::IndexPath& ip) {
  if (ip.section == 0) return kAccountRow;
  return ip.row == 0 ? kCacheRow : kAboutRow;
}
bool isCacheRow(const ui::IndexPath& ip) { return ip.section == 1 && ip.row == 0; }

// Decimal megabytes with one decimal: 2,310,000 bytes read "2.3M".
std::string cacheSizeText() {
  const double megabytes = double(net::ImageLoader::shared().diskCacheSize()) / 1000 / 1000;
  char text[32];
  // Rounding to one decimal makes anything under 50,000 bytes read "0.0M".
  std::snprintf(text, sizeof text, "%.1fM", megabytes);
  return text;
}

}  // namespace

QVSetupController::QVSetupController(ui::TableViewStyle style) : ui::TableViewController(style) {}

void QVSetupController::viewDidLoad() {
  const auto& table = tableView();
  table->setBackgroundColor(QVPalette::kBackground);
  setTitle("设置");
  // Registering under kReuseIdentifier is what lets cellForRowAtIndexPath dequeue QVMeSetupCell.
  table->registerNib(kReuseIdentifier, "QVMeSetupCell");
  table->setRowHeight(QVMeSetupCell::kHeight);
  // These heights match what heightForHeaderInSection and heightForFooterInSection return.
  table->setSectionFooterHeight(0);
  table->setSectionHeaderHeight(10);
  table->setSeparatorInset({});
}

int QVSetupController::numberOfSectionsInTableView(ui::TableView*) { return 2; }

int QVSetupController::numberOfRowsInSection(ui::TableView*, int section) { return section == 0 ? 1 : 2; }

std::shared_ptr<ui::TableViewCell> QVSetupController::cellForRowAtIndexPath(ui::TableView* table,
                                                                           const ui::IndexPath& ip) {
  auto cell = table->dequeueReusableCellAs<QVMeSetupCell>(kReuseIdentifier, ip);
  const SetupRow& row = rowAt(ip);
  // Only the cache row gets a detail text. Every other row gets an empty one, so a reused cell
  // drops any old size.
  if (cell) cell->setRow(row.icon, row.title, isCacheRow(ip) ? cacheSizeText() : std::string());
  return cell;
}

std::optional<double> QVSetupController::heightForHeaderInSection(ui::TableView*, int) { return 10; }

std::optional<double> QVSetupController::heightForFooterInSection(ui::TableView*, int) { return 0; }

void QVSetupController::willDisplayCell(ui::TableView*, ui::TableViewCell* cell, const ui::IndexPath&) {
  // Each cell's separator inset is zeroed, in addition to the table's own inset.
  if (cell) cell->setSeparatorInset({});
}

// Section 0 pushes account binding and section 1 row 1 pushes the about page. Any other row
// reaches the cache confirmation.
void QVSetupController::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& ip) {
  if (ip.section == 0) {
    if (auto nav = navigationController()) nav->pushViewController(std::make_shared<QVAccountBindingController>(), true);
    return;
  }
  if (ip.row == 1) {
    if (auto nav = navigationController()) nav->pushViewController(std::make_shared<QVAboutController>(), true);
    return;
  }
  auto alert = std::make_shared<ui::AlertController>("", "确定清除？");
  alert->addAction(ui::AlertAction::make("取消", ui::AlertActionStyle::Cancel));
  // The action holds the controller only through this weak reference.
  auto weak = weakAs<QVSetupController>();
  alert->addAction(ui::AlertAction::make("确定", ui::AlertActionStyle::Default,
                                         fnd::weakly(weak, [](const auto& self, auto&) { self->clearCache(); })));
  presentViewController(alert, true);
}

void QVSetupController::clearCache() {
  net::ImageLoader::shared().clearDisk();
  // The reload makes the cache row read the new size.
  tableView()->reloadData();
  showCacheToast();
}

void QVSetupController::showCacheToast() {
  auto nav = navigationController();
  // Without a navigation controller no toast appears.
  if (!nav) return;
  const double W = ui::Application::screenSize().width;
  // The toast starts at y 24, 40 points high, behind the navigation bar.
  auto toast = std::make_shared<ui::View>(ui::Rect{10, 24, W - 20, 40});
  toast->setIdentifier("cacheToast");
  toast->setCornerRadius(10);
  toast->setClipsToBounds(true);
  toast->setBackgroundColor(ui::Color::black().withAlpha(0.5f));

  auto mark = std::make_shared<ui::ImageView>(ui::Rect{W / 2 - 40, 10, 17, 17});
  mark->setImage(ui::Image::named("icon_clear_line"));
  toast->addSubview(mark);
  auto label = std::make_shared<ui::Label>(ui::Rect{W / 2 - 20, 10, 40, 20});
  label->setText("已清除");
  label->setTextColor(ui::Color::white());
  label->setFont(ui::Font::system(13));
  toast->addSubview(label);

  // Inserting it below the bar makes the toast appear to slide out from underneath.
  nav->view()->insertSubviewBelow(toast, nav->navigationBar().get());
  // The closures hold the toast until it is removed: down 41 points over one second, back over the
  // next, then out of the view tree.
  ui::animate(1, [toast] { toast->setFrame(toast->frame().offsetBy(0, 41)); }, [toast](bool) {
    ui::animate(1, [toast] { toast->setFrame(toast->frame().offsetBy(0, -41)); },
                [toast](bool) { toast->removeFromSuperview(); });
  });
}
