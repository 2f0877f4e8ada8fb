/*
 * A circle pager on the per-user path that sends the user id with each page, reloads each time it
 * appears and reports every scroll up to the page.
 */
#include "Circle/Trends/QVUserInfoController.h"

#include <nlohmann/json.hpp>

QVUserInfoController::QVUserInfoController() : QVCirclePager(kMinePath) {}

void QVUserInfoController::viewWillAppear(bool animated) {
  QVCirclePager::viewWillAppear(animated);
  tableView()->reloadData();
  installHeader();
}

fnd::Json QVUserInfoController::pageParameters() const { return {{"user_id", userid_}}; }

void QVUserInfoController::scrollViewDidScroll(ui::ScrollView* scrollView) {
  // The offset is truncated to an int, and with no callback set the scroll goes unreported.
  if (contentOffsetBlock_) contentOffsetBlock_(int(scrollView->contentOffset().y));
}
