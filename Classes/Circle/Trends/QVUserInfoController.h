#pragma once
// One tab of a user's trends page: that user's posts in one circle, one post cell a row, paged.
// The first page comes each time the list comes on screen; only the reply of the request sent
// last is used (parameters compared by identity), and only with status 0. A deleted post leaves
// the list by its id, wherever it was deleted.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/Json.h"
#include "foundation/NotificationCenter.h"
#include "ui/TableViewController.h"

class QVCircleMessage;

class QVUserInfoController : public ui::TableViewController {
 public:
  static constexpr const char* kMinePath = "/rest/3.0/message/mine/";

  QVUserInfoController();

  int cid = 0;
  int64_t userid = 0;
  // Told the table's vertical offset on every scroll. Holds the page weakly.
  std::function<void(int)> contentOffsetBlock;
  std::vector<std::shared_ptr<QVCircleMessage>> circleMsgArray;
  fnd::Json message_id;
  fnd::Json message_sequence;
  std::shared_ptr<const fnd::Json> params;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void loadNewUSerTrends();
  void loadMoreMessageData();
  void remoVewRow(const fnd::Notification& notification);

  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  void scrollViewDidScroll(ui::ScrollView* scrollView) override;

 private:
  void setupRefresh();
  void installHeader();
  void takeCursor(const fnd::Json& posts);
  fnd::NotificationCenter::Token deleteObservation_;
};
