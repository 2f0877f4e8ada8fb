#pragma once
// A list of circle posts paged by cursor, one post cell a row: the circle feed and the trends
// page's lists are this with their own address and parameters. The first page replaces the list
// and lets paging go on again; a next page asks for the posts after the cursor and an empty one
// ends paging. Only the reply of the request sent last is used (the stale-reply guard compares the
// parameters object by identity), and only with status 0: a refusal shows its "msg" and changes
// nothing; a dropped connection or a reply without a list shows "您的网络不给力" and changes
// nothing either (it ends no paging). A pull asks for the first page again whatever failed. A page's rows
// show once their heights are measured (QVCircleMessage::prepareRows), unless a request was sent
// meanwhile. A deleted post leaves every list that shows it, found by its id.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Json.h"
#include "foundation/NotificationCenter.h"
#include "ui/TableViewController.h"

class QVCircleMessage;

class QVCirclePager : public ui::TableViewController {
 public:
  // What the circle's screens say when the network fails them.
  static constexpr const char* kNetworkFailure = "您的网络不给力";

  // The circle whose posts are listed.
  void setCid(int v) { cid_ = v; }

  // The posts listed, in the order shown.
  const std::vector<std::shared_ptr<QVCircleMessage>>& circleMsgArray() const { return circleMsgArray_; }
  // The one setter for measurements: a list longer than any page, in place of the posts listed
  // (the caller reloads the table).
  void replacePostsForBench(std::vector<std::shared_ptr<QVCircleMessage>> posts) { circleMsgArray_ = std::move(posts); }

  void viewDidLoad() override;

  void loadFirstPage();
  void loadMoreMessageData();
  void remoVewRow(const fnd::Notification& notification);

  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;

 protected:
  explicit QVCirclePager(std::string path);
  // What every page request carries besides the token, the circle and the cursor.
  virtual fnd::Json pageParameters() const;
  // A refresh header that starts refreshing at once, replacing an earlier one.
  void installHeader();

 private:
  void requestPage(bool next);
  void takePage(const fnd::Json& reply, bool next, const std::shared_ptr<const fnd::Json>& sent);
  void showPage(std::vector<std::shared_ptr<QVCircleMessage>> received, bool next);
  // `loaded` false: the page failed, and the header keeps its last-updated time.
  void endRefreshing(bool next, bool loaded = true);

  int cid_ = 0;
  std::vector<std::shared_ptr<QVCircleMessage>> circleMsgArray_;
  // The cursor: "mseq" and "mid" of the last post received, as sent ("" before any).
  std::string message_sequence_;
  std::string message_id_;
  // The parameters of the request sent last.
  std::shared_ptr<const fnd::Json> params_;
  std::string path_;
  fnd::NotificationCenter::Token deleteObservation_;
};
