#pragma once
// The nickname row of the completion page: "昵称" and a field that keeps at most 16 UTF-16
// units while typing. Laid out by its interface file.
#include <memory>
#include <string>
#include <string_view>

#include "ui/Nib.h"
#include "ui/TableViewCell.h"
#include "ui/TextField.h"

class QVEditPersonalNickNameCell : public ui::TableViewCell, public ui::NibAwakable, public ui::TextFieldDelegate {
 public:
  std::weak_ptr<ui::TextField> personalNickname;

  static std::shared_ptr<QVEditPersonalNickNameCell> editPersonalNickNameCell();
  void awakeFromNib() override;

  void nickNameInput(ui::TextField* field);
  // The cell never lets its own field begin: the page types into it with another delegate.
  bool textFieldShouldBeginEditing(ui::TextField&) override { return false; }

  static constexpr std::size_t kMaxUnits = 16;
  // The text cut to its first 16 UTF-16 units, never inside a character (a surrogate pair
  // that would straddle the cut goes whole).
  static std::string cutNickname(std::string_view text);
  // Applies the cut to a field whose text grew too long.
  static void cutField(ui::TextField& field);
};
