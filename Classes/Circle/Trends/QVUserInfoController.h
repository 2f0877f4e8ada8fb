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

  int64_t userid = 0;
  // Told the table's vertical offset on every scroll. Holds the page weakly.
  std::function<void(int)> contentOffsetBlock;

  void viewWillAppear(bool animated) override;

  void loadNewUSerTrends() { loadFirstPage(); }

  void scrollViewDidScroll(ui::ScrollView* scrollView) override;

 protected:
  fnd::Json pageParameters() const override;
};
