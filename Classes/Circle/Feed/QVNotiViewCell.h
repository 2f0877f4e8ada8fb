#pragma once
// One circle notice: the other user's avatar and name, what they did, when, and on the right the
// post concerned, as its text or, without text, its photo. Laid out by its interface file.
#include <functional>
#include <memory>

#include "ui/Nib.h"
#include "ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui
class QVNotiListModel;

class QVNotiViewCell : public ui::TableViewCell, public ui::NibAwakable {
 public:
  QVNotiViewCell() = default;

  std::weak_ptr<ui::ImageView> headIconView;
  std::weak_ptr<ui::Label> nameLabel;
  std::weak_ptr<ui::Label> notiLabel;
  std::weak_ptr<ui::Label> timeLabel;
  std::weak_ptr<ui::Label> infoBtn;  // a label: the post's text
  std::weak_ptr<ui::ImageView> nitiImageView;

  std::shared_ptr<QVNotiListModel> notilist;
  std::function<void(const std::shared_ptr<QVNotiListModel>&)> notiJumpDidClick;

  void setNotilist(std::shared_ptr<QVNotiListModel> notice);
  void headIconViewCilck();
  void awakeFromNib() override;

  static constexpr const char* kReuseIdentifier = "notiListCell";
};
