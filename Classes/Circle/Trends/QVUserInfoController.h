#pragma once
// One tab of a user's trends page: that user's posts in one circle. The first page comes each time
// the list comes on screen; every scroll is reported to the page above.
#include <cstdint>
#include <functional>

#include "Circle/Feed/QVCirclePager.h"

class QVUserInfoController : public QVCirclePager {
 public:
  static constexpr const char* kMinePath = "/rest/3.0/message/mine/";

  QVUserInfoController();

  // The user whose posts the list shows.
  void setUserid(int64_t v) { userid_ = v; }
  // Told the table's vertical offset on every scroll. Holds the page weakly.
  void setContentOffsetBlock(std::function<void(int)> block) { contentOffsetBlock_ = std::move(block); }

  void viewWillAppear(bool animated) override;

  void loadNewUSerTrends() { loadFirstPage(); }

  void scrollViewDidScroll(ui::ScrollView* scrollView) override;

 protected:
  fnd::Json pageParameters() const override;

 private:
  int64_t userid_ = 0;
  std::function<void(int)> contentOffsetBlock_;
};
