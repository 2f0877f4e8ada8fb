#pragma once
// What the coins page and its older twin share: two paged record lists, coins earned and coins
// spent, each refreshed by pulling and extended by its footer, as the delegate and data source
// of both. A subclass lays out the page and hands over its two lists and its tab buttons.
//
// A first page ("pn" "0") replaces its list; a next page raises the list's page number and
// appends, or puts the footer in its no-more-data state when it brings nothing. A reply whose
// status is not 0 counts as a failure, as a transport failure does: the failure is said (a
// refusal by its "msg", else "网络不给力"), the list keeps what it shows, the refresh ends (a pull
// asks again) and a failed next page takes its number back, so it is asked for again. A list
// left with nothing to show offers the retry view (QVLoadFailure), whose tap asks again. An
// empty first spend page shows "暂无消费记录哦~" in a footer as tall as the list; a later first
// page with records takes it away again.
//
// Coins may move while a page above is shown (an exchange in the shop): each appearance after
// the first asks both first pages again, unless a load of that list is on its way. Only a first
// page that differs from the one shown replaces the list; a failure there is said by nothing.
// A reply older than the latest first page asked for, and a next page asked for before the
// list's rows were replaced, are dropped.
#include <memory>
#include <optional>
#include <vector>

#include "Mine/Coins/QVRecordModel.h"
#include "foundation/Json.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"

class QVCoinRecordsController : public ui::ViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
 public:
  static constexpr const char* kEarnPath = "/rest/3.0/incentive/earn/";
  static constexpr const char* kSpendPath = "/rest/3.0/incentive/consumption/";
  static constexpr const char* kEmptySpendText = "暂无消费记录哦~";

  ~QVCoinRecordsController() override;

  void setTotleScore(int value) { totleScore = value; }
  // The total the page shows: the one handed in, then the server's.
  int totalCoins() const { return totleScore; }
  // The last page of each list asked for and kept: the next "load more" asks for the one after.
  int earnPage() const { return page; }
  int spendPage() const { return hispage; }

  void setuptableview();
  void setupRefresh();
  void exchangeGetEnergyMethod();
  void exchangeHistoryMethod();
  void loadMoreEnergyMethod();
  void loadMoreHistoryMethod();

  // The how-to-earn page and the coin shop, pushed.
  void exchangeClick();
  void shoppingMarketClick();

  void viewWillAppear(bool animated) override;

  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;

 protected:
  enum class List { Earn, Spend };

  int totleScore = 0;

  // The subclass's outlets.
  virtual std::shared_ptr<ui::TableView> earnList() const = 0;
  virtual std::shared_ptr<ui::TableView> spendList() const = 0;
  // The tab buttons' looks and the tip area's tap (the end of setuptableview).
  virtual void setupTabs() = 0;

 private:
  std::vector<QVRecordModel> getArray;  // earned, as shown
  std::vector<QVRecordModel> hisArray;  // spent, as shown
  int page = 0;                         // last earn page asked for
  int hispage = 0;                      // last spend page asked for

  std::shared_ptr<ui::TableView> table(List list) const;
  std::vector<QVRecordModel>& records(List list);
  int& pageOf(List list);
  // quiet: the page came back; the list changes only when the first page did.
  void firstPage(List list, bool quiet = false);
  void nextPage(List list);
  void showFirstPage(List list, std::vector<QVRecordModel> got);
  bool showsFirstPage(List list, const std::vector<QVRecordModel>& got);
  // reply null: a transport failure.
  void firstPageFailed(List list, const fnd::Json* reply);
  // Neither records nor the empty spend list's words.
  bool showsNothing(List list);
  void nextPageFailed(List list, const fnd::Json* reply);
  void setEmptySpendFooter(bool empty);
  std::optional<List> listOf(const ui::TableView* tableView) const;

  struct Requests {
    unsigned firstAsked = 0;    // first pages asked for; only the latest one's reply counts
    bool firstPending = false;  // the latest first page is on its way
    unsigned rowsVersion = 0;   // raised when a first page replaces the rows
  };
  Requests& requestsOf(List list) { return requests_[list == List::Earn ? 0 : 1]; }
  Requests requests_[2];
};
