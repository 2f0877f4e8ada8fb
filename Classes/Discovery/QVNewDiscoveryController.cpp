/*
 * Runs the discovery tab. On each appearance it requests the found path with the account token,
 * builds a new table header from the reply's infos and questionnaires, stores the health groups
 * and reloads the table. Each group is a section with exactly one row. The row's cell and height
 * depend on the group's service count: one, two, or any other count including zero. Section
 * headers show the group's name. Only a single-service row reacts to a table tap, by pushing the
 * web info page. A failed load reports the failure and, while no header exists yet, offers a retry
 * on the table.
 */
#include "Discovery/QVNewDiscoveryController.h"

#include <nlohmann/json.hpp>

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVLinkEscaping.h"
#include "Core/QVListReply.h"
#include "Core/QVLoadFailure.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Device/QVDeviceEntry.h"
#include "Discovery/QVDisTreatmentServerCell.h"
#include "Discovery/QVDiscoveryModels.h"
#include "Discovery/QVDiscoverySingleCell.h"
#include "Discovery/QVDiscoveryView.h"
#include "Discovery/QVLentivirusManagerCell.h"
#include "Discovery/QVNewDiscoveryHeaderView.h"
#include "Discovery/QVScrollViewInfoController.h"
#include "foundation/Weakly.h"
#include "ui/Application.h"
#include "ui/Image.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "widgets/GifIndicator.h"
#include "widgets/ProgressHUD.h"

namespace {
constexpr const char* kHeaderID = "healthID";
constexpr const char* kSingleID = "singleCellID";
constexpr const char* kTwoID = "lentivirusCellID";
constexpr const char* kManyID = "treatmentCellID";
}  // namespace

QVNewDiscoveryController::QVNewDiscoveryController() { setTitle("发现"); }

QVNewDiscoveryController::~QVNewDiscoveryController() = default;

void QVNewDiscoveryController::viewDidLoad() {
  setTitle("发现");
  auto scan = ui::BarButtonItem::withImage(ui::Image::named("ic_home_sweep"), ui::BarButtonItemStyle::Plain);
  scan->setTarget(this, &QVNewDiscoveryController::scanQRClick);
  navigationItem().setRightBarButtonItem(scan);
  view()->setBackgroundColor(QVPalette::kTabBackground);
  createTableView();
}

void QVNewDiscoveryController::createTableView() {
  const auto screen = ui::Application::screenSize();
  // The table is Grouped, so each group stands apart, and it keeps its screen-size frame as the
  // view resizes.
  auto table = std::make_shared<ui::TableView>(ui::Rect{0, 0, screen.width, screen.height}, ui::TableViewStyle::Grouped);
  table->setIdentifier("discoveryTableView");
  table->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  table->setDataSource(ui::DelegateRef<ui::TableViewDataSource>(this));
  table->setDelegate(ui::DelegateRef<ui::TableViewDelegate>(this));
  table->registerHeaderFooterNib(kHeaderID, "QVNewDiscoveryHeaderView");
  table->registerNib("healthCellID", "QVHealthCell");
  table->registerNib("questionCellID", "QVDisQuestionnairesCell");
  table->registerNib(kManyID, "QVDisTreatmentServerCell");
  table->registerNib(kTwoID, "QVLentivirusManagerCell");
  table->registerNib(kSingleID, "QVDiscoverySingleCell");
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  discoveryTableView_ = table;
  view()->addSubview(table);
}

void QVNewDiscoveryController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // The data is requested again on every appearance, so returning from a pushed page also
  // refreshes it.
  getDiscoveryDataRequest();
  if (auto nav = navigationController()) nav->navigationBar()->setTranslucent(true);
}

void QVNewDiscoveryController::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  // The indicator is dismissed here so that leaving during a request does not leave it on screen.
  ui::GifIndicator::dismiss();
}

void QVNewDiscoveryController::getDiscoveryDataRequest() {
  ui::GifIndicator::show();
  // Both callbacks hold the controller weakly, so a reply that arrives after the controller is
  // gone is dropped.
  std::weak_ptr<QVNewDiscoveryController> weakSelf = sharedAs<QVNewDiscoveryController>();
  QVHTTPSessionManager::GETWithPath(
      kFoundPath, {{"token", QVAccount::currentToken()}}, false, false, true,
      [weakSelf](const net::TaskPtr&, const fnd::Json& reply) {
        // The indicator is dismissed before the self check, so it closes even when the controller
        // no longer exists.
        ui::GifIndicator::dismiss();
        auto self = weakSelf.lock();
        if (!self) return;
        // A result object is used only when the status succeeded. Any other reply goes to
        // loadFailed together with the reply, so its contents can be shown.
        const fnd::Json* result = QVReplyStatus::succeeded(reply) ? QVListReply::object(reply) : nullptr;
        if (!result) return self->loadFailed(&reply);
        static const fnd::Json none;
        // A missing key reads as one shared null JSON value rather than failing the lookup.
        auto field = [&](const char* key) -> const fnd::Json& {
          const auto it = result->find(key);
          return it != result->end() ? *it : none;
        };
        self->healthAssistantArray_ = QVDisInfosModel::arrayFromJson(field("infos"));
        self->questionArray_ = QVDisType::arrayFromJson(field("questionnaires"));
        auto table = self->discoveryTableView_.lock();
        // The header is rebuilt for each good reply, screen-wide and of the discovery view's fixed
        // height.
        auto header = std::make_shared<QVDiscoveryView>(
            ui::Rect{0, 0, ui::Application::screenSize().width, QVDiscoveryView::kHeight});
        header->setIdentifier("discoveryHeader");
        header->setCellArray(self->healthAssistantArray_);
        header->setTestArray(self->questionArray_);
        if (table) {
          // A header on the table is what loadFailed later checks to decide whether earlier
          // content is showing, so the retry offer is cleared as the header arrives.
          QVLoadFailure::clearRetry(*table);
          table->setTableHeaderView(header);
        }
        // The groups are stored only after the header is set, and the reload then rebuilds every
        // section from them.
        self->typeGroupArray_ = QVDisTypeGroup::arrayFromJson(field("healths"));
        if (table) table->reloadData();
      },
      [weakSelf](const net::TaskPtr&, const net::Error&) {
        ui::GifIndicator::dismiss();
        if (auto self = weakSelf.lock()) self->loadFailed(nullptr);
      });
}

// What an earlier reply showed stays; a screen that never loaded offers the load again.
void QVNewDiscoveryController::loadFailed(const fnd::Json* reply) {
  const std::string said = QVLoadFailure::show(reply, "网络不给力");
  auto table = discoveryTableView_.lock();
  // A header means an earlier load succeeded, so only the message is shown and the old content
  // stays.
  if (!table || table->tableHeaderView()) return;
  std::weak_ptr<QVNewDiscoveryController> weakSelf = sharedAs<QVNewDiscoveryController>();
  // The retry calls getDiscoveryDataRequest only while the controller is still alive.
  QVLoadFailure::offerRetry(*table, said, fnd::weakly(weakSelf, &QVNewDiscoveryController::getDiscoveryDataRequest));
}

// The scan page is pushed beneath the still presented scanner, which then goes and uncovers it.
void QVNewDiscoveryController::scanQRClick() {
  std::weak_ptr<QVNewDiscoveryController> weakSelf = sharedAs<QVNewDiscoveryController>();
  auto scanner =
      QVMakeCodeScanner(fnd::weakly(weakSelf, [](const auto& self, std::shared_ptr<ui::ViewController> page) {
        if (auto nav = self->navigationController()) nav->pushViewController(std::move(page), true);
      }));
  // The scanner is wrapped in its own navigation controller and presented over the tab.
  presentViewController(std::make_shared<ui::NavigationController>(scanner), true);
}

std::shared_ptr<QVDisTypeGroup> QVNewDiscoveryController::group(int section) const {
  // A section outside the list gives null, which yields zero rows and the many-service row type.
  if (section < 0 || std::size_t(section) >= typeGroupArray_.size()) return nullptr;
  return typeGroupArray_[std::size_t(section)];
}

int QVNewDiscoveryController::numberOfSectionsInTableView(ui::TableView*) { return int(typeGroupArray_.size()); }

int QVNewDiscoveryController::numberOfRowsInSection(ui::TableView*, int section) { return group(section) ? 1 : 0; }

std::shared_ptr<ui::TableViewCell> QVNewDiscoveryController::cellForRowAtIndexPath(ui::TableView* table,
                                                                                 const ui::IndexPath& ip) {
  auto g = group(ip.section);
  const std::size_t n = g ? g->ss.size() : 0;
  std::shared_ptr<ui::TableViewCell> cell;
  // Example: a group of three services, or a null group, falls to the last branch. A null group
  // passes an empty vector there.
  if (n == 1) {
    cell = table->dequeueReusableCell(kSingleID, ip);
    if (auto single = std::dynamic_pointer_cast<QVDiscoverySingleCell>(cell)) single->setCellModel(g->ss[0]);
  } else if (n == 2) {
    cell = table->dequeueReusableCell(kTwoID, ip);
    if (auto two = std::dynamic_pointer_cast<QVLentivirusManagerCell>(cell)) two->setCellArray(g->ss);
  } else {
    cell = table->dequeueReusableCell(kManyID, ip);
    if (auto many = std::dynamic_pointer_cast<QVDisTreatmentServerCell>(cell))
      many->setTreatMentArray(g ? g->ss : std::vector<std::shared_ptr<QVDisType>>{});
  }
  // Selection is not highlighted on any row type.
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  return cell;
}

std::optional<double> QVNewDiscoveryController::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& ip) {
  auto g = group(ip.section);
  const std::size_t n = g ? g->ss.size() : 0;
  // The heights must follow the same count split as the cell choice. Two services give 92.6, the
  // two-half builder's height.
  return n == 1 ? kSingleRowHeight : n == 2 ? kTwoRowHeight : kManyRowHeight;
}

// 40 matches the height the section header's builder uses.
std::optional<double> QVNewDiscoveryController::heightForHeaderInSection(ui::TableView*, int) { return 40.0; }

std::optional<double> QVNewDiscoveryController::heightForFooterInSection(ui::TableView*, int) { return 12.0; }

std::shared_ptr<ui::View> QVNewDiscoveryController::viewForHeaderInSection(ui::TableView*, int section) {
  // A new header is built from its nib on each call; it is not dequeued.
  auto header = QVNewDiscoveryHeaderView::CreatCellHeaderView();
  if (header) header->setHeaderModel(group(section));
  return header;
}

std::shared_ptr<ui::View> QVNewDiscoveryController::viewForFooterInSection(ui::TableView*, int) { return nullptr; }

void QVNewDiscoveryController::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& ip) {
  auto g = group(ip.section);
  // Only a group of exactly one non-null service is handled here; other counts do nothing on a
  // table tap.
  if (!g || g->ss.size() != 1 || !g->ss[0]) return;
  const QVDisType& service = *g->ss[0];
  auto page = std::make_shared<QVScrollViewInfoController>();
  page->setTitle(service.n);
  // The page's loadUrl applies QVEscapeLink to this value once more.
  page->setUrlstr(QVEscapeLink(service.u));
  if (auto nav = navigationController()) nav->pushViewController(page, true);
}
