/*
 * Builds form controls from input, button, select and option tags. `startForm` opens a form only
 * when none is open (`form_`), and `input` returns unless one is. `addControl` stamps each control
 * with the open form's index, name, id and disabled flag, stopping at `kMaxHtmlControls`.
 * `addControlBlock` flushes the current paragraph and adds a Control block that refers to the
 * control by index. While `button_`, `select_` or `caption_` hold an index, the reader's text goes
 * into that control's label or its last option's label through `appendCollapsed`.
 * `finishControlTexts`, run afterwards, trims those labels and fills in defaults.
 */
#include "net/HtmlReader.h"

#include "foundation/Text.h"
#include "net/HtmlChars.h"
#include "net/HtmlURL.h"

#include <algorithm>

namespace net::html {

std::string Reader::attributeOr(const HtmlToken& t, std::string_view name, std::string fallback) {
  const std::string* v = t.attribute(name);
  return v ? *v : fallback;
}

// Each run of blanks becomes one space and leading blanks are dropped: "  a \n b" gives "a b".
// Appending stops once `out` passes `kMaxHtmlControlText`, so it can run a little over;
// `finishText` cuts it back.
void Reader::appendCollapsed(std::string& out, std::string_view text) {
  for (char c : text) {
    if (out.size() > kMaxHtmlControlText) return;
    if (isSpace(c)) {
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    out += c;
  }
}

void Reader::finishText(std::string& text) {
  // Cut to `kMaxHtmlControlText` through `cutUtf8`, then trailing spaces left by `appendCollapsed`
  // are removed.
  text = std::string(cutUtf8(text, kMaxHtmlControlText));
  while (!text.empty() && text.back() == ' ') text.pop_back();
}

void Reader::finishControlTexts() {
  for (auto& c : doc_.controls) {
    finishText(c.label);
    // A submit control with no label text gets a default label.
    if (c.label.empty() && c.type == HtmlControl::Type::Submit) c.label = "提交";
    for (auto& o : c.options) finishText(o.label);
  }
  // Options without a value attribute take their finished label as value, so this runs after the
  // labels are trimmed. The pairs are (control index, option index) recorded by `option`.
  for (auto [control, option] : valuelessOptions_) {
    HtmlOption& o = doc_.controls[control].options[option];
    o.value = o.label;
  }
}

void Reader::startForm(const HtmlToken& t) {
  if (form_) return;  // a form inside a form is no form
  if (doc_.forms.size() >= kMaxHtmlForms) {
    doc_.truncated = true;
    return;
  }
  HtmlForm f;
  const std::string* action = t.attribute("action");
  // A missing or all-blank action submits to the page's own URL. Otherwise it is resolved against
  // the base, and if that fails `f.action` keeps `HtmlForm`'s default.
  bool blank = !action || std::all_of(action->begin(), action->end(), [](char c) { return isSpace(c); });
  if (blank)
    f.action = doc_.url;
  else if (auto target = resolveURL(doc_.base, *action))
    f.action = std::move(*target);
  // Only "post" in any case sets `post`; any other or missing method leaves it false.
  f.post = fnd::asciiLower(attributeOr(t, "method")) == "post";
  doc_.forms.push_back(std::move(f));
  // The form stays open through `form_` after this.
  form_ = doc_.forms.size() - 1;
}

std::optional<std::size_t> Reader::addControl(HtmlControl c, const HtmlToken& t) {
  if (doc_.controls.size() >= kMaxHtmlControls) {
    doc_.truncated = true;
    return std::nullopt;
  }
  c.form = *form_;
  c.name = attributeOr(t, "name");
  c.id = attributeOr(t, "id");
  c.disabled = t.attribute("disabled") != nullptr;
  doc_.controls.push_back(std::move(c));
  return doc_.controls.size() - 1;
}

void Reader::addControlBlock(std::size_t index) {
  flush();
  HtmlBlock b;
  b.kind = HtmlBlock::Kind::Control;
  b.control = index;
  b.indent = style().indent;
  b.box = style().box;
  addBlock(std::move(b));
}

void Reader::input(const HtmlToken& t) {
  if (!form_) return;
  using Type = HtmlControl::Type;
  std::string type = fnd::asciiLower(attributeOr(t, "type", "text"));
  HtmlControl c;
  if (type == "password") c.type = Type::Password;
  else if (type == "number") c.type = Type::Number;
  else if (type == "date") c.type = Type::Date;
  else if (type == "hidden") c.type = Type::Hidden;
  else if (type == "checkbox") c.type = Type::Checkbox;
  else if (type == "radio") c.type = Type::Radio;
  else if (type == "submit") c.type = Type::Submit;
  else if (type == "button" || type == "reset") c.type = Type::Button;
  else if (type == "file" || type == "image" || type == "range" || type == "color" || type == "time" ||
           type == "datetime-local" || type == "month" || type == "week")
    return;
  // A type absent from the list above keeps `c.type`'s default; the listed unsupported types
  // returned without a control.
  std::string value = attributeOr(t, "value");
  switch (c.type) {
    case Type::Checkbox:
    case Type::Radio:
      // With no value attribute a checkbox or radio sends "on"; a present but empty value stays
      // empty.
      c.value = t.attribute("value") ? value : "on";
      c.checked = t.attribute("checked") != nullptr;
      break;
    case Type::Submit:
      c.value = value;
      c.label = value;
      break;
    case Type::Button:
      // A button label is its value if given, else a default label for reset and nothing for a
      // plain button.
      c.label = t.attribute("value") ? value : type == "reset" ? "重置" : "";
      break;
    case Type::Hidden: c.value = value; break;
    default:
      // A one-line field holds no line breaks.
      for (char ch : value)
        if (ch != '\r' && ch != '\n') c.value += ch;
      c.placeholder = attributeOr(t, "placeholder");
      c.inputMode = fnd::asciiLower(attributeOr(t, "inputmode"));
      c.readOnly = t.attribute("readonly") != nullptr;
      break;
  }
  auto index = addControl(std::move(c), t);
  // Hidden controls are kept for submission but get no block.
  if (!index || doc_.controls[*index].type == Type::Hidden) return;
  addControlBlock(*index);
  auto kind = doc_.controls[*index].type;
  // A checkbox or radio inside an open label takes the following text as its caption, until
  // `flush` clears `caption_`.
  if ((kind == Type::Checkbox || kind == Type::Radio) && isOpen("label")) caption_ = index;
}

void Reader::button(const HtmlToken& t) {
  HtmlControl c;
  std::string type = fnd::asciiLower(attributeOr(t, "type", "submit"));
  // The type defaults to submit; only "button" and "reset" make a non-submitting button.
  c.type = type == "button" || type == "reset" ? HtmlControl::Type::Button : HtmlControl::Type::Submit;
  c.value = attributeOr(t, "value");
  auto index = addControl(std::move(c), t);
  if (!index) return;
  addControlBlock(*index);
  // With `button_` set, the button's content text becomes its label.
  button_ = index;
}

void Reader::select(const HtmlToken& t) {
  HtmlControl c;
  c.type = HtmlControl::Type::Select;
  auto index = addControl(std::move(c), t);
  if (!index) {  // past the limit: read no more of it than before
    // The over-limit select's content is read as hidden, so its options and text are dropped.
    hidden_ = "select";
    hiddenDepth_ = 1;
    return;
  }
  addControlBlock(*index);
  select_ = index;
  inOption_ = false;
}

void Reader::option(const HtmlToken& t) {
  // Reads `*select_`, so a select must be open.
  auto& options = doc_.controls[*select_].options;
  // Cleared first so text after an over-limit option doesn't land in the previous option's label.
  inOption_ = false;
  if (options.size() >= kMaxHtmlOptions) {
    doc_.truncated = true;
    return;
  }
  HtmlOption o;
  // Without a value, the new option's index (the size before `push_back`) is recorded for
  // `finishControlTexts`.
  if (const std::string* value = t.attribute("value"))
    o.value = *value;
  else
    valuelessOptions_.emplace_back(*select_, options.size());
  o.selected = t.attribute("selected") != nullptr;
  o.disabled = t.attribute("disabled") != nullptr;
  options.push_back(std::move(o));
  inOption_ = true;
}

void Reader::endSelect() {
  select_.reset();
  inOption_ = false;
}

}  // namespace net::html
