/*
 * Builds the "我的" tab: a lazily made grouped table of three sections. Its top content inset leaves
 * room above row 0 for a header picture holding the avatar, the nickname and an arrow. The header
 * stretches when the table is pulled down, and a tap on it opens the profile editor, whose return
 * block writes the nickname back. Each appearance turns the bar see-through with a white title,
 * refreshes the avatar, reloads the rows from user defaults and reads the server profile; leaving
 * restores the bar. The avatar comes from the local file, else the server portrait, else a default
 * image.
 */
#include "Mine/QVMineController.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "Circle/QVCircleEntry.h"
#include "Core/QVAccount.h"
#include "Core/QVOwnAvatar.h"
#include "Core/QVPalette.h"
#include "Device/QVDeviceEntry.h"
#include "Mine/Coins/QVPhysicalReportController.h"
#include "Mine/Invite/QVInvitationFriendsController.h"
#include "Mine/Profile/QVPersonalInfoController.h"
#include "Mine/Profile/QVServerProfile.h"
#include "Mine/QVConvertShoppingController.h"
#include "Mine/Setup/QVCustomerServicesViewController.h"
#include "Mine/Setup/QVSetupController.h"
#include "Mine/Tab/QVMeCell.h"
#include "Mine/Tab/QVMineCommonCell.h"
#include "Mine/Tab/QVMyHealthReportCell.h"
#include "foundation/Json.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "foundation/Weakly.h"
#include "net/Config.h"
#include "net/ImageLoader.h"
#include "ui/Application.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"

namespace {

// One plain row's image name and title.
struct MineRow {
  const char* icon;
  const char* title;
};
// The plain rows by (section, row); the report row and the invitation row have cells of their own.
const MineRow kMineRows[2][3] = {
    {{"ic_my_dynamiccondition", "我的动态"}, {"ic_my_report", "我的体检报告"}, {"ic_my_store", "兑换商城"}},
    {{"ic_my_equipment", "设备&app"}, {"ic_my_service", "Quovia客服"}, {"ic_my_settings", "设置"}},
};

// Section 0 row 1, "我的体检报告", uses the report cell with a count.
bool isReportRow(const ui::IndexPath& ip) { return ip.section == 0 && ip.row == 1; }

// The nickname the header starts with: the saved default, else the account's, else "未完善".
std::string initialNickname() {
  // A stored empty name counts as none.
  std::string name = fnd::UserDefaults::standard().stringForKey("user_name").value_or("");
  if (!name.empty()) return name;
  if (auto account = QVAccount::accountFromSandBox(); account && !account->user_name.empty())
    return account->user_name;
  return "未完善";
}

// A new view on each call, since each header and footer needs its own.
std::shared_ptr<ui::View> tintedView() {
  auto v = std::make_shared<ui::View>();
  v->setBackgroundColor(QVPalette::kTabBackground);
  return v;
}

}  // namespace

QVMineController::QVMineController() { setTitle("我的"); }

const std::shared_ptr<ui::TableView>& QVMineController::tableView() {
  // Built on the first call and reused; the call in viewDidLoad creates it.
  if (tableView_) return tableView_;
  const ui::Size screen = ui::Application::screenSize();
  tableView_ = std::make_shared<ui::TableView>(ui::Rect{0, 0, screen.width, screen.height}, ui::TableViewStyle::Grouped);
  tableView_->setIdentifier("tableView");
  tableView_->setDataSource(ui::DelegateRef<ui::TableViewDataSource>(this));
  tableView_->setDelegate(ui::DelegateRef<ui::TableViewDelegate>(this));
  tableView_->setBackgroundColor(QVPalette::kTabBackground);
  tableView_->setScrollEnabled(true);
  tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  // The top inset puts row 0 kTopInset down, and the matching offset opens the table scrolled to
  // the top of that space, where setupDefault places the header picture.
  tableView_->setContentInset({kTopInset, 0, 30, 0});
  tableView_->setContentOffset({0, -kTopInset});
  view()->addSubview(tableView_);
  tableView_->setTableFooterView(std::make_shared<ui::View>());
  tableView_->setSectionFooterHeight(0);
  tableView_->registerNib(QVMineCommonCell::kReuseIdentifier, "QVMineCommonCell");
  tableView_->registerNib(QVMyHealthReportCell::kReuseIdentifier, "QVMyHealthReportCell");
  tableView_->registerNib(QVMeCell::kReuseIdentifier, "QVMeCell");
  return tableView_;
}

void QVMineController::viewDidLoad() {
  setAutomaticallyAdjustsScrollViewInsets(false);
  tableView()->setBackgroundColor(QVPalette::kTabBackground);
  setupDefault();
  // Both the observer and the handler hold the page weakly, so a nickname posted after the page is
  // gone is dropped.
  auto weak = weakAs<QVMineController>();
  fnd::NotificationCenter::defaultCenter().addObserver(
      weak, "perfectInfo",
      fnd::weakly(weak, [](const auto& self, const fnd::Notification& n) { self->perfectInfo(n); }));
}

void QVMineController::setupDefault() {
  const double W = view()->bounds().width();
  // Placed above row 0 inside the top inset, so it scrolls with the rows; scrollViewDidScroll
  // stretches it.
  imageview = std::make_shared<ui::ImageView>(ui::Rect{0, -kHeaderHeight, W, kHeaderHeight});
  imageview->setIdentifier("imageview");
  imageview->setImage(ui::Image::named("bg_my"));
  imageview->setContentMode(ui::ContentMode::ScaleToFill);
  imageview->setUserInteractionEnabled(true);
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addTarget(this, &QVMineController::editPersonalInfo);
  imageview->addGestureRecognizer(tap);
  tableView()->addSubview(imageview);

  iconview = std::make_shared<ui::ImageView>(ui::Rect{12, 62, 66, 66});
  iconview->setIdentifier("iconview");
  // A radius of 33 is half the 66-point side, so the avatar shows as a circle.
  iconview->setCornerRadius(33);
  iconview->setBorderWidth(1);
  iconview->setBorderColor(ui::Color::white());
  iconview->setClipsToBounds(true);
  iconview->setContentMode(ui::ContentMode::ScaleAspectFill);
  // Pinned to the bottom of the header, so it stays just above row 0 while the picture stretches.
  iconview->setAutoresizingMask(ui::FlexibleTopMargin);
  imageview->addSubview(iconview);

  // 12 + 66 + 11 = 89: the label starts 11 points right of the avatar and stops 19 short of the
  // edge, where the arrow sits.
  const double x = iconview->frame().maxX() + 11;
  nameLabel = std::make_shared<ui::Label>(ui::Rect{x, 85, W - x - 19, 20});
  nameLabel->setIdentifier("nameLabel");
  nameLabel->setTextColor(ui::Color::white());
  nameLabel->setFont(ui::Font::system(14));
  nameLabel->setTextAlignment(ui::TextAlignment::Left);
  nameLabel->setAutoresizingMask(ui::FlexibleTopMargin);
  nameLabel->setText(initialNickname());
  imageview->addSubview(nameLabel);

  auto arrow = std::make_shared<ui::ImageView>(ui::Rect{W - 19, 89, 7, 12});
  arrow->setImage(ui::Image::named("ic_nextstep"));
  arrow->setContentMode(ui::ContentMode::ScaleToFill);
  arrow->setAutoresizingMask(ui::FlexibleTopMargin);
  imageview->addSubview(arrow);
}

void QVMineController::viewWillAppear(bool) {
  if (auto nav = navigationController()) {
    auto bar = nav->navigationBar();
    // Made see-through so the header picture shows behind the bar; viewWillDisappear sets it back
    // to 1.
    bar->backgroundView()->setAlpha(0);
    // The title sits on the purple header picture, as the nickname does.
    auto title = bar->titleTextAttributes();
    title.color = ui::Color::white();
    bar->setTitleTextAttributes(title);
  }

  // Set before the profile read, whose reply is ignored once the page has gone.
  onScreen_ = true;
  showAvatar();
  // Reloaded each time so the invite coins and the report count follow the current user defaults.
  tableView()->reloadData();

  auto weak = weakAs<QVMineController>();
  QVServerProfile::read(fnd::weakly(weak, [](const auto& self, const QVServerProfile& profile) {
    if (!self->onScreen_) return;
    // An empty server nickname keeps the one already shown.
    if (!profile.user_name.empty()) self->nameLabel->setText(profile.user_name);
    // The avatar is redrawn only when the server's portrait has changed.
    if (profile.portrait != self->serverPortrait_) {
      self->serverPortrait_ = profile.portrait;
      self->showAvatar();
    }
  }));
}

void QVMineController::showAvatar() {
  std::error_code error;
  const std::filesystem::path file = QVOwnAvatar::path();
  // A local file is used unless passedOver() is set. Without one, the cached picture and its stamp
  // are cleared, so a later file is decoded afresh.
  if (std::filesystem::exists(file, error) && !QVOwnAvatar::passedOver()) {
    // The file is decoded again only when the profile pages have rewritten it.
    const AvatarStamp stamp{std::filesystem::last_write_time(file, error).time_since_epoch().count(),
                            std::filesystem::file_size(file, error)};
    if (stamp != avatarStamp_) {
      avatarImage_ = QVOwnAvatar::picture();
      avatarStamp_ = stamp;
    }
  } else {
    avatarImage_.reset();
    avatarStamp_ = {};
  }
  if (avatarImage_) {
    // A portrait still on its way must not replace the picture the user just chose.
    net::cancelImageLoad(iconview.get());
    iconview->setImage(avatarImage_);
    return;
  }
  // Without a local picture, the latest server portrait is used, else the one QVOwnAvatar holds,
  // else the default image.
  std::string portrait = serverPortrait_;
  if (portrait.empty()) portrait = QVOwnAvatar::portrait();
  if (!portrait.empty()) {
    // The portrait path is joined to the image host with "!portrait" appended; the default image
    // shows until it loads.
    net::setImageWithURL(iconview, net::imageHost() + portrait + "!portrait", ui::Image::named("ic_circle_default avatar"));
  } else {
    // Cancelled so that an earlier portrait load cannot overwrite the default image.
    net::cancelImageLoad(iconview.get());
    iconview->setImage(ui::Image::named("ic_circle_default avatar"));
  }
}

void QVMineController::viewWillDisappear(bool) {
  onScreen_ = false;
  if (auto nav = navigationController()) {
    auto bar = nav->navigationBar();
    bar->backgroundView()->setAlpha(1);
    auto title = bar->titleTextAttributes();
    // Clearing the colour hands the title back to the bar's own default.
    title.color.reset();
    bar->setTitleTextAttributes(title);
  }
}

void QVMineController::editPersonalInfo() {
  auto editor = std::make_shared<QVPersonalInfoController>(ui::TableViewStyle::Grouped);
  std::weak_ptr<ui::Label> label = nameLabel;
  // Bound to the label weakly: a name returned after the header is gone is dropped.
  editor->returnBlock(fnd::weakly(label, &ui::Label::setText));
  if (auto nav = navigationController()) nav->pushViewController(editor, true);
}

void QVMineController::perfectInfo(const fnd::Notification& notification) {
  // Takes the "name" entry of the notification's user info.
  nameLabel->setText(fnd::textValue(notification.userInfo, "name"));
}

int QVMineController::numberOfSectionsInTableView(ui::TableView*) { return 3; }

// Sections 0 and 1 have three rows each, and section 2 has only the invitation row.
int QVMineController::numberOfRowsInSection(ui::TableView*, int section) { return section == 2 ? 1 : 3; }

std::shared_ptr<ui::TableViewCell> QVMineController::cellForRowAtIndexPath(ui::TableView* table,
                                                                          const ui::IndexPath& ip) {
  auto& defaults = fnd::UserDefaults::standard();
  if (ip.section == 2) {
    auto cell = table->dequeueReusableCellAs<QVMeCell>(QVMeCell::kReuseIdentifier, ip);
    // An unset "invite_coin" shows as "0".
    if (cell) cell->setInviteCoin(defaults.stringForKey("invite_coin").value_or("0"));
    return cell;
  }
  // Looked up only for sections 0 and 1, since section 2 has already returned above.
  const MineRow& row = kMineRows[ip.section][ip.row];
  if (isReportRow(ip)) {
    auto cell = table->dequeueReusableCellAs<QVMyHealthReportCell>(QVMyHealthReportCell::kReuseIdentifier, ip);
    if (!cell) return nullptr;
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setRow(row.icon, row.title);
    cell->setCount(defaults.integerForKey("physicalNum"));
    return cell;
  }
  auto cell = table->dequeueReusableCellAs<QVMineCommonCell>(QVMineCommonCell::kReuseIdentifier, ip);
  if (cell) cell->setRow(row.icon, row.title);
  return cell;
}

std::optional<double> QVMineController::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& ip) {
  return ip.section == 2 ? 66 : 49;
}

// Every section has a 10-point tinted header and no footer height.
std::optional<double> QVMineController::heightForHeaderInSection(ui::TableView*, int) { return 10; }

std::optional<double> QVMineController::heightForFooterInSection(ui::TableView*, int) { return 0; }

std::shared_ptr<ui::View> QVMineController::viewForHeaderInSection(ui::TableView*, int) { return tintedView(); }

std::shared_ptr<ui::View> QVMineController::viewForFooterInSection(ui::TableView*, int) { return tintedView(); }

void QVMineController::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& ip) {
  auto nav = navigationController();
  if (!nav) return;
  std::shared_ptr<ui::ViewController> next;
  // One key per row: section 1 row 2 gives 12, and section 2 row 0 gives 20.
  switch (ip.section * 10 + ip.row) {
    case 0: {
      auto account = QVAccount::accountFromSandBox();
      // With no archived account, the trends page gets zero and empty values; a sex text that is
      // not a number reads as 0.
      next = account ? QVMakeTrendsPage(account->user_id, account->portrait, account->user_name,
                                        std::atoi(account->sex.c_str()))
                     : QVMakeTrendsPage(0, {}, {}, 0);
      break;
    }
    case 1: next = std::make_shared<QVPhysicalReportController>(); break;
    case 2: next = std::make_shared<QVConvertShoppingController>(); break;
    case 10: next = QVMakeDeviceListPage(); break;
    case 11: next = std::make_shared<QVCustomerServicesViewController>(); break;
    case 12: next = std::make_shared<QVSetupController>(ui::TableViewStyle::Grouped); break;
    case 20: next = std::make_shared<QVInvitationFriendsController>(); break;
    // Rows without a case push nothing.
    default: return;
  }
  nav->pushViewController(next, true);
}

void QVMineController::scrollViewDidScroll(ui::ScrollView* scrollView) {
  const double offset = scrollView->contentOffset().y;
  // Only a pull past kStretchOffset stretches the header; other offsets leave its frame as it was
  // last set.
  if (offset >= kStretchOffset || !imageview) return;
  ui::Rect frame = imageview->frame();
  frame.origin.y = offset;
  // The picture spans from the offset down to row 0: at offset −250 it gets origin −250 and height
  // 250.
  frame.size.height = -offset;
  imageview->setFrame(frame);
}
