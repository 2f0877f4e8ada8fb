#pragma once
// What a comment row asks of the page that shows it: its delete button was tapped.
namespace ui {
class Button;
}

class QVCommentCell;

class QVCommentCellDelegate {
 public:
  virtual ~QVCommentCellDelegate() = default;
  virtual void commentCell(QVCommentCell& /*cell*/, ui::Button* /*deleteBtn*/) {}
};
