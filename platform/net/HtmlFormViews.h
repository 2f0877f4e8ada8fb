#pragma once
// The views of a page's form controls as the web view shows them (WebView.h): one-line fields on
// the platform's text field and keyboard, selects on a picker wheel that stands in for the
// keyboard, checkboxes and radio buttons with their captions. Each reports what the user does
// with its control events: fields EditingChanged (and EditingDidEndOnExit for the return key),
// selects and choices ValueChanged; setting a value in code sends nothing. Buttons are plain
// buttons (makeFormButton).
#include "net/HtmlDocument.h"
#include "render/TextLayout.h"
#include "ui/Button.h"
#include "ui/Control.h"
#include "ui/DatePicker.h"
#include "ui/PickerView.h"
#include "ui/TextField.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace net {

inline constexpr ui::Color kFormBorderColor = ui::Color::hex(0xcccccc);
inline constexpr ui::Color kFormTextColor = ui::Color::hex(0x333333);
inline constexpr ui::Color kFormAccentColor = ui::Color::hex(0x7c59c4);

// Text, password, number and date inputs. A number brings the keyboard its inputmode asks for
// (numbers and punctuation without one); a date field takes a typed yyyy-mm-dd day or one picked
// on the date wheels, which stand in for the keyboard. A read-only field cannot be edited.
class HtmlTextField : public ui::TextField {
 public:
  static constexpr double kHeight = 36;

  explicit HtmlTextField(const HtmlControl& control);
  ~HtmlTextField() override;

  // Date fields: the wheels (null for other fields).
  ui::DatePicker* datePicker() const { return datePicker_.get(); }

  bool canBecomeFirstResponder() const override { return ui::TextField::canBecomeFirstResponder() && !readOnly_; }
  bool becomeFirstResponder() override;
  ui::Rect textRectForBounds(const ui::Rect& bounds) const override;
  void drawRect(gfx::Painter& painter, const ui::Rect& rect) override;

 private:
  void datePicked();
  std::shared_ptr<ui::DatePicker> datePicker_;
  bool readOnly_ = false;
};

// A select: the chosen option's text with a chevron; while it is first responder a picker wheel of
// the options takes the keyboard's place. Typing does nothing; the return key puts the wheel away.
// A disabled option cannot be chosen.
class HtmlSelectField : public ui::TextField, public ui::PickerViewDataSource, public ui::PickerViewDelegate {
 public:
  static constexpr double kHeight = 36;

  explicit HtmlSelectField(const HtmlControl& control);
  ~HtmlSelectField() override;

  int selectedOption() const { return selected_; }
  void setSelectedOption(int index);
  ui::PickerView* picker() const { return picker_.get(); }

  bool becomeFirstResponder() override;
  void insertText(std::string_view text) override;
  void deleteBackward() override {}
  ui::Rect textRectForBounds(const ui::Rect& bounds) const override;
  void drawRect(gfx::Painter& painter, const ui::Rect& rect) override;

  int pickerViewNumberOfComponents(ui::PickerView&) override { return 1; }
  int pickerViewNumberOfRows(ui::PickerView&, int component) override;
  std::optional<std::string> pickerViewTitleForRow(ui::PickerView&, int row, int component) override;
  void pickerViewDidSelectRow(ui::PickerView&, int row, int component) override;

 private:
  std::vector<HtmlOption> options_;
  int selected_ = -1;
  std::shared_ptr<ui::PickerView> picker_;
};

// A checkbox (a square) or radio button (a circle) with its caption. A tap toggles a checkbox and
// checks a radio button that is not yet checked.
class HtmlChoiceView : public ui::Control {
 public:
  static constexpr double kMarkSize = 20;
  static constexpr double kCaptionGap = 8;

  explicit HtmlChoiceView(const HtmlControl& control);
  ~HtmlChoiceView() override;

  bool isRadio() const { return radio_; }
  bool isChecked() const { return checked_; }
  void setChecked(bool checked);

  double heightForWidth(double width) const;
  void touchesEnded(const ui::TouchSet& touches) override;
  void drawRect(gfx::Painter& painter, const ui::Rect& rect) override;
  // The caption.
  std::string visibleText() const override { return caption_; }

 private:
  gfx::TextStyle captionStyle() const;
  bool radio_ = false;
  bool checked_ = false;
  std::string caption_;
};

// A form's button: its title on the accent colour, greyed while disabled.
std::shared_ptr<ui::Button> makeFormButton(const HtmlControl& control);
inline constexpr double kFormButtonHeight = 40;

}  // namespace net
