#pragma once
// One comment row of the post detail page, laid out by its interface file ("QVCommentCell"):
// avatar, name ("%@ 回复 %@" for a reply), sex icon, relative time, the text with its emoticons
// and, on the user's own comments only, a delete button. A tap on the avatar, the name or the
// time calls cmtJumpDidClick with the comment.
#include <functional>
#include <memory>
#include <optional>

#include "Circle/Detail/QVCommentCellDelegate.h"
#include "Circle/Model/QVCommentModel.h"
#include "ui/DelegateRef.h"
#include "ui/Nib.h"
#include "ui/TableViewCell.h"

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

class QVCommentCell : public ui::TableViewCell, public ui::NibAwakable {
 public:
  QVCommentCell() = default;

  std::weak_ptr<ui::ImageView> cmtUserImageView;
  std::weak_ptr<ui::Label> cmtUserNameLabel;
  std::weak_ptr<ui::ImageView> cmtUserSexImage;
  std::weak_ptr<ui::Label> cmtTimeLabel;
  std::weak_ptr<ui::Label> cmtContentLabel;
  std::weak_ptr<ui::Button> deletBtn;

  std::shared_ptr<QVCommentModel> comment;
  ui::DelegateRef<QVCommentCellDelegate> commentdelete;
  std::function<void(const std::shared_ptr<QVCommentModel>&)> cmtJumpDidClick;

  // The delete button shows on the signed-in user's own comment: `own` says whether it is, else
  // the account is read from the sandbox.
  void setComment(std::shared_ptr<QVCommentModel> model, std::optional<bool> own = std::nullopt);
  void deleteBtn(ui::Button* sender);

  void awakeFromNib() override;
  void layoutSubviews() override;

 private:
  void jump();
};
