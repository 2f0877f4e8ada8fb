#pragma once
// The completion page's header: what completing the profile is worth. Laid out by its
// interface file.
#include <memory>

#include "ui/View.h"

class QVPerfectInfoHeaderView : public ui::View {
 public:
  using ui::View::View;
  static std::shared_ptr<QVPerfectInfoHeaderView> creatInfoHeaderView();
  static constexpr double kHeight = 67;
};
