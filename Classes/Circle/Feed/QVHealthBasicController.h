#pragma once
// One circle's feed: its posts in the server's order, one post cell a row. The first page comes
// each time the feed is about to appear and on a pull; the next page when the list is scrolled to
// its end. Only the reply of the request sent last is used (the stale-reply guard compares the
// parameters object by identity). A deleted post leaves every list that shows it, found by its id.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Json.h"
#include "foundation/NotificationCenter.h"
#include "ui/TableViewController.h"

class QVCircleMessage;

class QVHealthBasicController : public ui::TableViewController {
 public:
  QVHealthBasicController();

  std::vector<std::shared_ptr<QVCircleMessage>> circleMsgArray;
  // The feed cursor: "mseq" and "mid" of the last post received, as sent ("" before any).
  std::string message_sequence;
  std::string message_id;
  // The parameters of the request sent last.
  std::shared_ptr<const fnd::Json> params;
  int cid = 0;
  void setCid(int v) { cid = v; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  void getNewMessageData();
  void loadMoreMessageData();
  void remoVewRow(const fnd::Notification& notification);

  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;

  static constexpr const char* kMessagePath = "/rest/3.0/message/";

 private:
  // Keeps the last rows and the footer scrollable above a tab bar that floats over the list.
  void keepClearOfTabBar();
  void setupRefresh();
  void takeCursor(const fnd::Json& posts);
  fnd::NotificationCenter::Token deleteObservation_;
  double tabBarInset_ = 0;
};
