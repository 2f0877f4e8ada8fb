#pragma once
// The older discovery page, opened by no screen: a banner carousel, the activity and
// health-circle entries, and the services of the discovery reply under group headers that fold
// open and shut. Three service links mean pages of the app: "37_blood_pressure", "tamsor_diet_plan"
// and the empty one (a service not open yet; a service without a link counts as that one too).
// A first load that failed says so beneath the header, with a retry.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Discovery/QVHeaderView.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"
#include "widgets/BannerCarousel.h"

class QVDisHeaderview;
class QVDisTypeGroup;
class QVTopScrollView;

class QVDiscoveryController : public ui::ViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public ui::BannerCarouselDelegate,
                              public QVHeaderViewDelegate {
 public:
  static constexpr const char* kFoundPath = "/rest/3.0/found/";
  static constexpr double kSectionHeaderHeight = 54;

  QVDiscoveryController();
  ~QVDiscoveryController() override;

  // The groups listed, in the reply's order.
  const std::vector<std::shared_ptr<QVDisTypeGroup>>& typeGroupArray() const { return typeGroupArray_; }
  // The header's activity and health-circle row.
  const std::shared_ptr<QVDisHeaderview>& disHeaderView() const { return disHeaderView_; }

  void setupDefult();
  void viewWillAppear(bool animated) override;
  void getdisData();
  void activityClick();
  void setHealthCircleViewClick();

  int numberOfSectionsInTableView(ui::TableView* tableView) override;
  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  std::optional<double> heightForHeaderInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView* tableView, int section) override;
  void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;

  void bannerCarouselDidSelectItem(ui::BannerCarousel& carousel, int index) override;
  void headViewTouched(QVHeaderView* header) override;

 private:
  std::shared_ptr<QVDisTypeGroup> group(int section) const;
  void loadFailed(const std::string& said);
  void push(std::shared_ptr<ui::ViewController> page);

  std::shared_ptr<ui::BannerCarousel> topScrollview_;
  std::shared_ptr<ui::TableView> tableview_;
  std::vector<QVTopScrollView> scrollArray_;
  std::vector<std::shared_ptr<QVDisTypeGroup>> typeGroupArray_;
  int32_t isfirst_ = 0;
  std::shared_ptr<QVDisHeaderview> disHeaderView_;
  bool loaded_ = false;
};
