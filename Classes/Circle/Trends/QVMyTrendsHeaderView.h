#pragma once
// The trends page's header: the user's avatar in a round frame, the name and the sex icon over
// the accent colour. Laid out by its interface file ("QVMyTrendsHeaderView").
#include <memory>

#include "ui/Nib.h"
#include "ui/View.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

class QVMyTrendsHeaderView : public ui::View, public ui::NibAwakable {
 public:
  using ui::View::View;

  static std::shared_ptr<QVMyTrendsHeaderView> createMyTrendsHeaderView();

  std::weak_ptr<ui::ImageView> myTrendsAvatarView;
  std::weak_ptr<ui::ImageView> userIconImageView;
  std::weak_ptr<ui::Label> userNameLabel;
  std::weak_ptr<ui::ImageView> userSexImageView;

  void awakeFromNib() override;
  // Pops the selected tab's stack.
  void myTrendsBackBtn();
};
