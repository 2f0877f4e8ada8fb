/*
 * Shows the account binding page: a fixed table of two rows, phone and WeChat, above a full-width
 * logout button. A row shows as bound when the account read from the sandbox has that binding, or
 * when boundHere_ was set for it. The cell sets boundHere_ through its didBind callback, so a
 * binding made on this page shows without waiting for the account to change. Logging out removes
 * the signed-in user and then shows the login screen.
 */
#include "Mine/QVAccountBindingController.h"

#include "Core/QVAccount.h"
#include "Core/QVPalette.h"
#include "Core/QVRootScreens.h"
#include "Mine/Binding/QVAccountBindingCell.h"
#include "foundation/Json.h"
#include "foundation/Weakly.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Window.h"

#include <string>

#include <nlohmann/json.hpp>

namespace {

constexpr double kRowHeight = 50;
constexpr double kHeaderHeight = 10;
constexpr double kButtonHeight = 50;
// The table and the button together end 64 points above the screen's bottom.
constexpr double kBarsHeight = 64;

struct Row {
  const char* image;
  const char* name;
};
// Indexed by row: row 0 is the phone, row 1 is WeChat.
constexpr Row kRows[2] = {{"icon_Bind-on-Account", "手机"}, {"icon_weixin_03", "微信"}};

// With no account both rows are unbound; row 0 asks hasPhone(), and any other row is bound when
// third_open_id is non-empty.
bool isBound(const QVAccount* account, int row) {
  if (!account) return false;
  if (row == 0) return account->hasPhone();
  return !account->third_open_id.empty();
}

}  // namespace

QVAccountBindingController::QVAccountBindingController() {
  setTitle("账号绑定");
  setExtendsUnderTopBar(false);  // laid out below the bar, not beneath it
}

QVAccountBindingController::~QVAccountBindingController() = default;

void QVAccountBindingController::viewDidLoad() {
  view()->setBackgroundColor(QVPalette::kBackground);
  const ui::Size screen = ui::Application::screenSize();
  const double W = screen.width, H = screen.height;

  // With H = 667 the table spans 0 to 553 and the button spans 553 to 603.
  tableView = std::make_shared<ui::TableView>(ui::Rect{0, 0, W, H - kBarsHeight - kButtonHeight},
                                              ui::TableViewStyle::Plain);
  tableView->setIdentifier("tableView");
  // Two 50-point rows under a 10-point header fit easily, so scrolling stays off.
  tableView->setScrollEnabled(false);
  tableView->setDelegate(ui::DelegateRef<ui::TableViewDelegate>(this));
  tableView->setDataSource(ui::DelegateRef<ui::TableViewDataSource>(this));
  tableView->setBackgroundColor(QVPalette::kBackground);
  tableView->registerNib(QVAccountBindingCell::kReuseIdentifier, "QVAccountBindingCell");
  tableView->setTableFooterView(std::make_shared<ui::View>());
  view()->addSubview(tableView);

  bindingBackBtn = std::make_shared<ui::Button>(ui::Rect{0, H - kButtonHeight - kBarsHeight, W, kButtonHeight});
  bindingBackBtn->setIdentifier("bindingBackBtn");
  bindingBackBtn->setBackgroundColor(QVPalette::kAccent);
  bindingBackBtn->setTitle("退出登录");
  bindingBackBtn->setTitleColor(ui::Color::white());
  bindingBackBtn->titleLabel()->setFont(ui::Font::system(17));
  bindingBackBtn->addTarget(this, &QVAccountBindingController::logoutBtnClick, ui::ControlEvents::TouchUpInside);
  view()->addSubview(bindingBackBtn);
}

void QVAccountBindingController::logoutBtnClick() {
  // The same road as the forced logout: everything of this user on the device goes, so the next
  // person to sign in here sees none of it.
  QVAccount::removeSignedInUser();
  QVRootScreens::showLogin();
}

int QVAccountBindingController::numberOfRowsInSection(ui::TableView*, int) { return 2; }

std::shared_ptr<ui::TableViewCell> QVAccountBindingController::cellForRowAtIndexPath(ui::TableView* table,
                                                                                    const ui::IndexPath& ip) {
  auto cell = table->dequeueReusableCell(QVAccountBindingCell::kReuseIdentifier, ip);
  auto row = std::dynamic_pointer_cast<QVAccountBindingCell>(cell);
  // Rows outside 0..1 or cells of another type come back unfilled; this guard keeps kRows and
  // boundHere_ indexing in range.
  if (!row || ip.row < 0 || ip.row > 1) return cell;
  row->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  if (auto image = row->accountBindingImgView.lock()) image->setImage(ui::Image::named(kRows[ip.row].image));
  if (auto label = row->accountBindingNameLabel.lock()) label->setText(kRows[ip.row].name);
  // The button's tag is its row index.
  if (auto button = row->accountBindingBtn.lock()) button->setTag(ip.row);
  const auto account = QVAccount::accountFromSandBox();
  row->setBound(boundHere_[std::size_t(ip.row)] || isBound(account.get(), ip.row));
  // The callback holds the page only through weakSelf, so a cell does not keep the page alive.
  std::weak_ptr<QVAccountBindingController> weakSelf = sharedAs<QVAccountBindingController>();
  row->didBind = fnd::weakly(weakSelf, [](const auto& self, int bound) {
    // bound is the row index; values other than 0 or 1 are ignored.
    if (bound < 0 || bound > 1) return;
    self->boundHere_[std::size_t(bound)] = true;
    // The row's own cell turns, in place: it may be holding the phone overlay.
    if (!self->tableView) return;
    // The table is asked for the cell it currently shows at section 0, row bound; that cell is
    // changed directly and the table is not reloaded.
    if (auto shown = std::dynamic_pointer_cast<QVAccountBindingCell>(self->tableView->cellForRowAtIndexPath({0, bound})))
      shown->setBound(true);
  });
  return cell;
}

std::optional<double> QVAccountBindingController::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) {
  return kRowHeight;
}

std::optional<double> QVAccountBindingController::heightForHeaderInSection(ui::TableView*, int) {
  return kHeaderHeight;
}

void QVAccountBindingController::willDisplayCell(ui::TableView*, ui::TableViewCell* cell, const ui::IndexPath&) {
  // A zero inset lets the separators run the full width of the row.
  if (cell) cell->setSeparatorInset({0, 0, 0, 0});
}
