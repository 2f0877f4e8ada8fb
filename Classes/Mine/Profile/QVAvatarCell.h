#pragma once
// The avatar row of the profile pages: "头像" and the picture on the right, clipped round.
// Laid out by its interface file.
#include <memory>

#include "ui/Nib.h"
#include "ui/TableViewCell.h"

namespace ui {
class ImageView;
}

class QVAvatarCell : public ui::TableViewCell, public ui::NibAwakable {
 public:
  std::weak_ptr<ui::ImageView> iconImageView;

  static std::shared_ptr<QVAvatarCell> avatarCell();
  void awakeFromNib() override;
};
