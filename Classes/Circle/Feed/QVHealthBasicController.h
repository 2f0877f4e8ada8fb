#pragma once
// One circle's feed, a page of the circle tab. The first page comes each time the feed is about to
// appear (unless a refresh is on its way, as on the first appearance) and on a pull; a tap on a
// poster opens that poster's trends page.
#include <memory>

#include "Circle/Feed/QVCirclePager.h"

class QVHealthBasicController : public QVCirclePager {
 public:
  static constexpr const char* kMessagePath = "/rest/3.0/message/";

  QVHealthBasicController();

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  void getNewMessageData() { loadFirstPage(); }

  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;

 private:
  // Keeps the last rows and the footer scrollable above the tab bar and publish button floating over the list.
  void keepClearOfFloatingControls();
  double coveredInset_ = 0;
};
