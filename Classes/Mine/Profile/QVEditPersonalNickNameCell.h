#pragma once
// The nickname row of the completion page: "昵称" and a field that keeps at most 16 UTF-16
// units while typing, cut only between whole characters, and says so when typing meets the
// limit. Laid out by its interface file.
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
  // The server's words for the same limit.
  static constexpr const char* kLimitMessage = "昵称不能超过16个字";
  // The text cut to at most 16 UTF-16 units, never inside a character as the user sees it (an
  // accented letter or an emoji sequence that would straddle the cut goes whole).
  static std::string cutNickname(std::string_view text);
  // Applies the cut to a field whose text grew too long.
  static void cutField(ui::TextField& field);
  // Makes a nickname field stop typing at the limit and show kLimitMessage when it does.
  static void limitField(ui::TextField& field);
};
