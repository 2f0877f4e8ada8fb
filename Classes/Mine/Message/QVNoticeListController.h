#pragma once
// What the message centre's notice lists share: the notices of one type from GET
// "/rest/3.0/notice/", one row each, the first page when the view loads (with the loading
// indicator) and the next ones from the list's footer. A page that fails, by transport, by
// status or by bringing no list, is asked for again by the next load; only a refusal says nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/TableViewController.h"

class QVIntegralMessageList;

class QVNoticeListController : public ui::TableViewController {
 public:
  ~QVNoticeListController() override;

  // The last page asked for; 0 is the first.
  int64_t page = 0;

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;

  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;

  // The notices in reply order: the first page, then the later ones appended.
  const std::vector<std::shared_ptr<QVIntegralMessageList>>& notices() const { return notices_; }

  static constexpr const char* kNoticePath = "/rest/3.0/notice/";

 protected:
  struct Kind {
    const char* title;
    const char* noticeType;
    const char* cellNib;
    const char* reuseIdentifier;
  };
  QVNoticeListController(ui::TableViewStyle style, Kind kind);

  // The notice of a row, or null.
  std::shared_ptr<QVIntegralMessageList> noticeAt(const ui::IndexPath& ip) const;
  void requestFirstPage();
  void requestNextPage();
  // Gives a dequeued cell its notice.
  virtual void fillCell(ui::TableViewCell& cell, std::shared_ptr<QVIntegralMessageList> notice) = 0;

 private:
  void setupRefesh();
  void nextPageFailed();

  Kind kind_;
  std::vector<std::shared_ptr<QVIntegralMessageList>> notices_;
};
