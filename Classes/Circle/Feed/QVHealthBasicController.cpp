#include "Circle/Feed/QVHealthBasicController.h"

#include <algorithm>

#include "Circle/Feed/QVHealthCircleCell.h"
#include "Circle/Model/QVCircleMessage.h"
#include "Circle/QVHealthCircleController.h"
#include "Circle/Trends/QVMyTrendsController.h"
#include "foundation/Weakly.h"
#include "ui/NavigationController.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"
#include "widgets/PullToRefresh.h"

namespace {
constexpr double kPublishGap = 8;
}  // namespace

QVHealthBasicController::QVHealthBasicController() : QVCirclePager(kMessagePath) {
  // A page under the circle tab's title bar, never under a bar of its own; the refresh header
  // alone moves its top inset.
  setAutomaticallyAdjustsScrollViewInsets(false);
}

void QVHealthBasicController::viewWillAppear(bool animated) {
  QVCirclePager::viewWillAppear(animated);
  // The rows share their posts with the pages opened from them (a comment sent there counts at once).
  tableView()->reloadData();
  // The header that started refreshing as the view loaded has asked already: a second request
  // would overtake it, and a failure of that one alone would leave the list blank.
  if (auto header = ui::RefreshHeader::of(*tableView()); header && header->isRefreshing()) return;
  getNewMessageData();
}

void QVHealthBasicController::viewDidAppear(bool animated) {
  QVCirclePager::viewDidAppear(animated);
  keepClearOfFloatingControls();
}

// The tab bar and the circle screen's publish button float over the list's bottom: its last row
// must scroll clear of both, or the button lies on that row's share button.
void QVHealthBasicController::keepClearOfFloatingControls() {
  auto table = tableView();
  double covered = 0;
  auto tabs = tabBarController();
  // A page can appear before the frame's layout pass has placed the screens (a reply quicker
  // than the first frame): measure against the layout as it will be drawn.
  if (auto window = table->window()) window->layoutIfNeeded();
  if (tabs && table->window() && tabs->tabBar()->window() && !tabs->tabBar()->isHidden()) {
    const ui::Rect bar = tabs->tabBar()->convertRectTo(tabs->tabBar()->bounds(), nullptr);
    const ui::Rect list = table->convertRectTo(table->bounds(), nullptr);
    covered = std::max(0.0, list.maxY() - bar.minY());
  }
  if (dynamic_cast<QVHealthCircleController*>(parentViewController()) && table->window()) {
    const ui::Rect list = table->convertRectTo(table->bounds(), nullptr);
    covered = std::max(covered, list.maxY() - (QVHealthCircleController::publishButtonFrame().minY() - kPublishGap));
  }
  // Relative: the refresh footer keeps its own share of the bottom inset.
  auto inset = table->contentInset();
  inset.bottom += covered - coveredInset_;
  coveredInset_ = covered;
  table->setContentInset(inset);
}

std::shared_ptr<ui::TableViewCell> QVHealthBasicController::cellForRowAtIndexPath(ui::TableView* tableView,
                                                                                  const ui::IndexPath& ip) {
  auto row = QVCirclePager::cellForRowAtIndexPath(tableView, ip);
  auto cell = std::dynamic_pointer_cast<QVHealthCircleCell>(row);
  if (!cell || cell->jumpDidClick) return row;
  std::weak_ptr<QVHealthBasicController> weakSelf = sharedAs<QVHealthBasicController>();
  cell->setJumpDidClick(fnd::weakly(weakSelf, [](const auto& self, const std::shared_ptr<QVCircleMessage>& post) {
    if (!post) return;
    auto trends = std::make_shared<QVMyTrendsController>();
    trends->setPp(post->pp);
    trends->setPn(post->pn);
    trends->setPsex(post->psex);
    trends->setUserid(post->pid);
    if (auto nav = self->navigationController()) nav->pushViewController(trends, true);
  }));
  return cell;
}
