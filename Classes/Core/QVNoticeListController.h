#pragma once
// What the notice lists (the message centre's and the health assistant's) share: the notices of
// one type from GET "/rest/3.0/notice/", the first page when the view loads (with the loading
// indicator) and the next ones from the list's footer. A page that fails, by transport, by
// status or by bringing no list, says so and is asked for again by the next load; an empty list
// then offers its first page again.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Json.h"
#include "ui/TableViewController.h"

class QVIntegralMessageList;

class QVNoticeListController : public ui::TableViewController {
 public:
  ~QVNoticeListController() override;

  // The last page asked for and kept; 0 is the first. The footer asks for the one after.
  int64_t lastPage() const { return page; }

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;

  int numberOfSectionsInTableView(ui::TableView* tableView) override;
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
  // Rows of one section, or a section each, which a grouped table spaces apart as cards.
  enum class Layout { RowEach, SectionEach };
  QVNoticeListController(ui::TableViewStyle style, Kind kind, Layout layout = Layout::RowEach);

  // The notice of a row, or null.
  std::shared_ptr<QVIntegralMessageList> noticeAt(const ui::IndexPath& ip) const;
  void requestFirstPage();
  void requestNextPage();
  // The notice link rule on the row's notice, pushed on the list's navigation stack.
  void openLinkAt(const ui::IndexPath& ip);
  // Gives a dequeued cell its notice.
  virtual void fillCell(ui::TableViewCell& cell, std::shared_ptr<QVIntegralMessageList> notice) = 0;

  std::vector<std::shared_ptr<QVIntegralMessageList>> notices_;

 private:
  int64_t page = 0;

  void setupRefesh();
  // reply null: a transport failure.
  void firstPageFailed(const fnd::Json* reply);
  void nextPageFailed(const fnd::Json* reply);
  // The number of notices; the footer hides while there are none.
  int countShowingFooter(ui::TableView& tableView);

  Kind kind_;
  Layout layout_;
};
