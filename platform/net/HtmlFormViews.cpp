/*
 * Builds and draws the views a page's form controls show as: text, password, number and date
 * fields, selects drawn as a field with a picker wheel as their input view, checkboxes and radio
 * buttons, and form buttons. All fields share one style and one rounded border (styleField,
 * drawFieldBorder). The border is drawn before the base text field draws, so the text sits on top.
 * Date fields and selects replace the keyboard with a wheel; moving the wheel writes the field's
 * text and then sends a control event. setSelectedOption and setChecked send nothing. Choice views
 * draw their own mark and caption and change themselves on a tap.
 */
#include "net/HtmlFormViews.h"

#include "foundation/Date.h"
#include "render/Painter.h"
#include "render/TextLayout.h"
#include "ui/Application.h"
#include "ui/Label.h"

#include <algorithm>

namespace net {

namespace {

constexpr double kFieldPadding = 8;
constexpr double kChevronWidth = 24;
constexpr ui::Color kPlaceholderColor = ui::Color::hex(0xbbbbbb);
constexpr ui::Color kDisabledColor = ui::Color::hex(0xcccccc);
// Dates are days: the wheels work in UTC so that a picked day is the day written.
constexpr const char* kDateZone = "UTC";
constexpr const char* kDatePattern = "yyyy-MM-dd";

// An inputmode this code knows wins over the control's type. Number and date fields get numbers
// and punctuation only without such a mode, so a number field with inputmode "decimal" gets the
// decimal pad. Any other mode or type gets the default keyboard.
ui::KeyboardType keyboardFor(const HtmlControl& c) {
  const std::string& mode = c.inputMode;
  if (mode == "numeric") return ui::KeyboardType::NumberPad;
  if (mode == "decimal") return ui::KeyboardType::DecimalPad;
  if (mode == "tel") return ui::KeyboardType::PhonePad;
  if (mode == "email") return ui::KeyboardType::EmailAddress;
  if (mode == "url") return ui::KeyboardType::URL;
  if (mode == "text") return ui::KeyboardType::Default;
  if (c.type == HtmlControl::Type::Number || c.type == HtmlControl::Type::Date)
    return ui::KeyboardType::NumbersAndPunctuation;
  return ui::KeyboardType::Default;
}

// Only a disabled control gives a disabled field. Read-only is kept apart by HtmlTextField, so a
// read-only field stays enabled but refuses focus.
void styleField(ui::TextField& field, const HtmlControl& c) {
  field.setFont(ui::Font::system(16));
  field.setTextColor(kFormTextColor);
  field.setPlaceholder(c.placeholder);
  field.setPlaceholderColor(kPlaceholderColor);
  field.setBackgroundColor(ui::Color::white());
  field.setEnabled(!c.disabled);
}

// A disabled or read-only field gets a grey fill under its border, and a focused one gets the
// accent border. Insetting by half a point keeps the one-point stroke inside the bounds.
void drawFieldBorder(gfx::Painter& p, const ui::Rect& bounds, bool enabled, bool focused) {
  if (!enabled) p.fillRoundedRect(bounds.insetBy(0.5, 0.5), 4, ui::Color::hex(0xf3f3f3));
  p.strokeRoundedRect(bounds.insetBy(0.5, 0.5), 4, focused ? kFormAccentColor : kFormBorderColor, 1);
}

// Recolours the background on every state change, so enabling or disabling a button later also
// switches it between the accent colour and grey.
class FormButton : public ui::Button {
 protected:
  void stateDidChange() override {
    ui::Button::stateDidChange();
    setBackgroundColor(isEnabled() ? kFormAccentColor : kDisabledColor);
  }
};

}  // namespace

// ---- HtmlTextField ----

HtmlTextField::HtmlTextField(const HtmlControl& control) {
  styleField(*this, control);
  readOnly_ = control.readOnly;
  setSecureTextEntry(control.type == HtmlControl::Type::Password);
  setKeyboardType(keyboardFor(control));
  // Only date fields get the wheels. They are as wide as the screen and as tall as a default
  // picker, and they take the keyboard's place as the input view.
  if (control.type == HtmlControl::Type::Date) {
    const ui::Size screen = ui::Application::screenSize();
    datePicker_ = std::make_shared<ui::DatePicker>(ui::Rect{0, 0, screen.width, ui::PickerView::kDefaultHeight});
    datePicker_->setLocale("zh-Hans");
    datePicker_->setTimeZone(kDateZone);
    datePicker_->setBackgroundColor(ui::Color::white());
    // Each turn of the wheels goes through datePicked, which writes the picked day into the field.
    datePicker_->addAction([this](ui::Control&) { datePicked(); }, ui::ControlEvents::ValueChanged);
    setInputView(datePicker_);
  }
}

HtmlTextField::~HtmlTextField() = default;

// The wheels are reset only on the way in; a field that is already first responder keeps them
// where the user left them. Today is written with formatDate's default zone and read back in UTC,
// so the wheels show the day formatDate gives for now.
bool HtmlTextField::becomeFirstResponder() {
  // The wheels start at the day written, else today.
  if (datePicker_ && !isFirstResponder()) {
    auto day = fnd::parseDate(text(), kDatePattern, kDateZone);
    if (!day) day = fnd::parseDate(fnd::formatDate(fnd::now(), kDatePattern), kDatePattern, kDateZone);
    if (day) datePicker_->setDate(*day);
  }
  return ui::TextField::becomeFirstResponder();
}

// Only a real change sends EditingChanged: spinning the wheels back to the day already written
// sends nothing. The day is written in UTC, the same zone the wheels were set in.
void HtmlTextField::datePicked() {
  std::string day = fnd::formatDate(datePicker_->date(), kDatePattern, kDateZone);
  if (day == text()) return;
  setText(day);
  sendActionsForControlEvents(ui::ControlEvents::EditingChanged);
}

// Text sits kFieldPadding in from the left and right, with no vertical inset.
ui::Rect HtmlTextField::textRectForBounds(const ui::Rect& b) const {
  return b.inset({0, kFieldPadding, 0, kFieldPadding});
}

// A read-only field gets the disabled look even though the field itself stays enabled.
void HtmlTextField::drawRect(gfx::Painter& p, const ui::Rect& rect) {
  drawFieldBorder(p, bounds(), isEnabled() && !readOnly_, isFirstResponder());
  ui::TextField::drawRect(p, rect);
}

// ---- HtmlSelectField ----

HtmlSelectField::HtmlSelectField(const HtmlControl& control) : options_(control.options) {
  styleField(*this, control);
  const ui::Size screen = ui::Application::screenSize();
  picker_ = std::make_shared<ui::PickerView>(ui::Rect{0, 0, screen.width, ui::PickerView::kDefaultHeight});
  picker_->setBackgroundColor(ui::Color::white());
  picker_->setDataSource(ui::DelegateRef<ui::PickerViewDataSource>(this));
  picker_->setDelegate(ui::DelegateRef<ui::PickerViewDelegate>(this));
  setInputView(picker_);
}

HtmlSelectField::~HtmlSelectField() = default;

// Any index outside the options, such as 5 with three options or -2, clears the choice to -1 and
// empties the text.
void HtmlSelectField::setSelectedOption(int index) {
  selected_ = index >= 0 && static_cast<std::size_t>(index) < options_.size() ? index : -1;
  setText(selected_ >= 0 ? options_[static_cast<std::size_t>(selected_)].label : std::string());
}

// The wheel moves to the chosen row only as focus is gained. With no choice, the wheel stays where
// it was.
bool HtmlSelectField::becomeFirstResponder() {
  if (!isFirstResponder() && selected_ >= 0) picker_->selectRow(selected_, 0);
  return ui::TextField::becomeFirstResponder();
}

// Typed text is dropped. A text that holds a line break (the return key) resigns, which puts the
// wheel away.
void HtmlSelectField::insertText(std::string_view text) {
  if (text.find('\n') != std::string_view::npos) resignFirstResponder();
}

// The right inset leaves the chevron's strip free, so a long label does not run under it.
ui::Rect HtmlSelectField::textRectForBounds(const ui::Rect& b) const {
  return b.inset({0, kFieldPadding, 0, kChevronWidth});
}

void HtmlSelectField::drawRect(gfx::Painter& p, const ui::Rect& rect) {
  ui::Rect b = bounds();
  drawFieldBorder(p, b, isEnabled(), isFirstResponder());
  ui::TextField::drawRect(p, rect);
  // The chevron: a small "v".
  double cx = b.maxX() - kChevronWidth / 2, cy = b.midY();
  ui::Color c = isEnabled() ? ui::Color::hex(0x999999) : kDisabledColor;
  p.drawLine({cx - 4, cy - 2}, {cx, cy + 2}, c, 1.5);
  p.drawLine({cx, cy + 2}, {cx + 4, cy - 2}, c, 1.5);
}

// Only component 0 has rows, one for each option.
int HtmlSelectField::pickerViewNumberOfRows(ui::PickerView&, int component) {
  return component == 0 ? static_cast<int>(options_.size()) : 0;
}

// A row outside the options has no title.
std::optional<std::string> HtmlSelectField::pickerViewTitleForRow(ui::PickerView&, int row, int) {
  if (row < 0 || static_cast<std::size_t>(row) >= options_.size()) return std::nullopt;
  return options_[static_cast<std::size_t>(row)].label;
}

// A row outside the options, or the row already chosen, changes nothing. A disabled option is
// refused: the wheel goes back to the chosen row, or stays put when nothing is chosen, and
// selected_ is unchanged.
void HtmlSelectField::pickerViewDidSelectRow(ui::PickerView& picker, int row, int) {
  if (row < 0 || static_cast<std::size_t>(row) >= options_.size() || row == selected_) return;
  if (options_[static_cast<std::size_t>(row)].disabled) {
    if (selected_ >= 0) picker.selectRow(selected_, 0, true);
    return;
  }
  // setSelectedOption updates the text but sends nothing, so the event that tells listeners is
  // sent here.
  setSelectedOption(row);
  sendActionsForControlEvents(ui::ControlEvents::ValueChanged);
}

// ---- HtmlChoiceView ----

HtmlChoiceView::HtmlChoiceView(const HtmlControl& control)
    : radio_(control.type == HtmlControl::Type::Radio), caption_(control.label) {
  setBackgroundColor(ui::Color::clear());
  setEnabled(!control.disabled);
}

HtmlChoiceView::~HtmlChoiceView() = default;

// Repaints only when the state really changes.
void HtmlChoiceView::setChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  setNeedsDisplay();
}

gfx::TextStyle HtmlChoiceView::captionStyle() const {
  gfx::TextStyle st;
  st.font = ui::Font::system(16);
  st.lineBreak = ui::LineBreakMode::WordWrap;
  st.lineSpacing = 4;
  return st;
}

// The caption is wrapped in the width left after the mark and the gap, so a width of 100 lays it
// out in 72. The result is never less than the mark plus 4, and the width is kept at 1 or more so
// a narrow view still lays out.
double HtmlChoiceView::heightForWidth(double width) const {
  double captionWidth = std::max(1.0, width - kMarkSize - kCaptionGap);
  double text = caption_.empty() ? 0 : gfx::layoutText(caption_, captionStyle(), captionWidth)->size().height;
  return std::max(kMarkSize + 4, text);
}

// A tap counts only when the touch ends inside an enabled view. A checkbox toggles, while a radio
// button only turns on: tapping a checked one does nothing, and this view never unchecks the
// others of its group. The locked pointer keeps the view alive until the method returns, even if a
// ValueChanged listener drops it.
void HtmlChoiceView::touchesEnded(const ui::TouchSet& touches) {
  const ui::Touch* t = ui::anyTouch(touches);
  bool inside = t && isEnabled() && bounds().contains(t->locationIn(this));
  auto self = weak_from_this().lock();
  if (inside && (!radio_ || !checked_)) {
    setChecked(!checked_);
    sendActionsForControlEvents(ui::ControlEvents::ValueChanged);
  }
  ui::Control::touchesEnded(touches);
}

// The mark is a kMarkSize square 2 below the top. A radio button is a tinted disc with a white
// inside, plus a tinted centre when checked. A checkbox is a filled rounded square with a white
// tick when checked, and otherwise an outline.
void HtmlChoiceView::drawRect(gfx::Painter& p, const ui::Rect&) {
  const double top = 2;
  ui::Rect mark{0.5, top + 0.5, kMarkSize - 1, kMarkSize - 1};
  ui::Color tint = isEnabled() ? kFormAccentColor : kDisabledColor;
  if (radio_) {
    p.fillEllipse(mark, tint);
    p.fillEllipse(mark.insetBy(1.5, 1.5), ui::Color::white());
    if (checked_) p.fillEllipse(mark.insetBy(5, 5), tint);
  } else {
    if (checked_) {
      p.fillRoundedRect(mark, 3, tint);
      // The tick.
      p.drawLine({mark.x() + 4.5, mark.midY()}, {mark.x() + 8, mark.maxY() - 5}, ui::Color::white(), 2);
      p.drawLine({mark.x() + 8, mark.maxY() - 5}, {mark.maxX() - 4, mark.y() + 5}, ui::Color::white(), 2);
    } else {
      p.strokeRoundedRect(mark, 3, isEnabled() ? kFormBorderColor : kDisabledColor, 1.5);
    }
  }
  if (caption_.empty()) return;
  double x = kMarkSize + kCaptionGap;
  auto layout = gfx::layoutText(caption_, captionStyle(), std::max(1.0, bounds().width() - x));
  // This centres the caption's first line on the mark: y = 2 + 10 - lineHeight/2, kept at 0 or
  // more. A line height of 20 starts at y = 2.
  double y = std::max(0.0, top + kMarkSize / 2 - gfx::fontMetrics(captionStyle().font).lineHeight / 2);
  layout->draw(p, {x, y}, isEnabled() ? kFormTextColor : ui::Color::hex(0x999999));
}

// ---- Buttons ----

std::shared_ptr<ui::Button> makeFormButton(const HtmlControl& control) {
  auto button = std::make_shared<FormButton>();
  button->setTitle(control.label);
  button->setTitleColor(ui::Color::white());
  if (auto label = button->titleLabel()) label->setFont(ui::Font::system(16));
  button->setCornerRadius(4);
  button->setBackgroundColor(kFormAccentColor);
  button->setEnabled(!control.disabled);
  return button;
}

}  // namespace net
