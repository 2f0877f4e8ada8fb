/*
 * Keeps form state apart from the parsed page and turns it into a request. initialControlStates
 * sets each control's starting state, and checkRadio checks one radio while unchecking the rest of
 * its group. formEntries collects what a form sends for a given submitter, and formSubmission
 * encodes that into a POST body or a GET query on the form's action. States are indexed like
 * HtmlDocument::controls, and loops stop at the shorter of the two.
 */
#include "net/HtmlForm.h"

#include "net/HtmlURL.h"

namespace net {

namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// "-", digits and/or "." with digits, then an optional exponent: what HTML counts as a number.
bool isValidFloatingPointNumber(std::string_view s) {
  std::size_t i = 0;
  auto digits = [&] {
    std::size_t from = i;
    while (i < s.size() && isAsciiDigit(s[i])) ++i;
    return i > from;
  };
  // "-1.5e+3" and ".5" pass; "5.", "+5", "1e" and "" fail, since a fraction or exponent, and the
  // integer part when there is no fraction, each need a digit.
  if (i < s.size() && s[i] == '-') ++i;
  bool whole = digits();
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!digits()) return false;
  } else if (!whole) {
    return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    if (!digits()) return false;
  }
  return i == s.size();
}

// yyyy-mm-dd naming a real day (a year of four to six digits, not 0).
bool isValidDate(std::string_view s) {
  auto dash = s.find('-');
  // The year is whatever precedes the first dash (four to six digits), and the rest must be
  // exactly "-mm-dd", so the length is the dash position plus six.
  if (dash == std::string_view::npos || dash < 4 || dash > 6 || s.size() != dash + 6 || s[dash + 3] != '-')
    return false;
  long year = 0;
  for (std::size_t i = 0; i < dash; ++i) {
    if (!isAsciiDigit(s[i])) return false;
    year = year * 10 + (s[i] - '0');
  }
  for (std::size_t i : {dash + 1, dash + 2, dash + 4, dash + 5})
    if (!isAsciiDigit(s[i])) return false;
  int month = (s[dash + 1] - '0') * 10 + (s[dash + 2] - '0');
  int day = (s[dash + 4] - '0') * 10 + (s[dash + 5] - '0');
  if (year == 0 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A year divisible by 400 is leap, one divisible by 100 otherwise is not; a leap year gives
  // February one more day.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Radios without a name never share a group; neither do same-named radios of different forms.
bool sameGroup(const HtmlControl& a, const HtmlControl& b) {
  return a.type == HtmlControl::Type::Radio && b.type == HtmlControl::Type::Radio && a.form == b.form &&
         !a.name.empty() && a.name == b.name;
}

// Letters, digits and * - . _ pass; a space becomes "+"; every other byte, each byte of a UTF-8
// character too, becomes %XX in upper case. "a b&c" gives "a+b%26c".
void appendEncoded(std::string& out, std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isAsciiDigit(static_cast<char>(c)) || c == '*' ||
        c == '-' || c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
}

}  // namespace

std::vector<HtmlControlState> initialControlStates(const HtmlDocument& doc) {
  std::vector<HtmlControlState> states(doc.controls.size());
  for (std::size_t i = 0; i < doc.controls.size(); ++i) {
    const HtmlControl& c = doc.controls[i];
    HtmlControlState& s = states[i];
    switch (c.type) {
      case HtmlControl::Type::Checkbox:
        s.checked = c.checked;
        break;
      case HtmlControl::Type::Radio:
        // Going through checkRadio lets a later checked radio uncheck an earlier one of its group,
        // so the last one the page checks wins.
        if (c.checked) checkRadio(doc, states, i);
        break;
      case HtmlControl::Type::Select:
        // The last option marked selected wins. With none, the first option not disabled is taken
        // while selected is still below 0; with no such option it stays there.
        for (std::size_t o = 0; o < c.options.size(); ++o)
          if (c.options[o].selected) s.selected = static_cast<int>(o);
        for (std::size_t o = 0; s.selected < 0 && o < c.options.size(); ++o)
          if (!c.options[o].disabled) s.selected = static_cast<int>(o);
        break;
      default:
        s.value = c.value;
        break;
    }
  }
  return states;
}

std::vector<std::size_t> checkRadio(const HtmlDocument& doc, std::vector<HtmlControlState>& states,
                                    std::size_t control) {
  std::vector<std::size_t> changed;
  if (control >= doc.controls.size() || control >= states.size()) return changed;
  const HtmlControl& radio = doc.controls[control];
  for (std::size_t i = 0; i < doc.controls.size() && i < states.size(); ++i) {
    // The given control is checked even if it is not a radio. Others change only when in its
    // group, and only indices whose state flips are returned.
    bool checked = i == control;
    if (!checked && !sameGroup(radio, doc.controls[i])) continue;
    if (states[i].checked != checked) changed.push_back(i);
    states[i].checked = checked;
  }
  return changed;
}

std::string sanitizedValue(const HtmlControl& control, std::string_view value) {
  std::string text;
  // Line breaks are removed from every type. Number and date values are also trimmed, and become
  // "" when not well formed: " 12 " sends "12" and "12px" sends "".
  for (char c : value)
    if (c != '\r' && c != '\n') text += c;
  if (control.type == HtmlControl::Type::Number) {
    std::string_view number = trimBlanks(text);
    return isValidFloatingPointNumber(number) ? std::string(number) : std::string();
  }
  if (control.type == HtmlControl::Type::Date) {
    std::string_view date = trimBlanks(text);
    return isValidDate(date) ? std::string(date) : std::string();
  }
  return text;
}

FormEntries formEntries(const HtmlDocument& doc, const std::vector<HtmlControlState>& states, std::size_t form,
                        std::optional<std::size_t> submitter) {
  using Type = HtmlControl::Type;
  FormEntries entries;
  for (std::size_t i = 0; i < doc.controls.size() && i < states.size(); ++i) {
    const HtmlControl& c = doc.controls[i];
    const HtmlControlState& s = states[i];
    // Controls of other forms, disabled ones and unnamed ones send nothing.
    if (c.form != form || c.disabled || c.name.empty()) continue;
    switch (c.type) {
      case Type::Checkbox:
      case Type::Radio:
        if (s.checked) entries.emplace_back(c.name, c.value);
        break;
      case Type::Select:
        if (s.selected >= 0 && static_cast<std::size_t>(s.selected) < c.options.size() &&
            !c.options[static_cast<std::size_t>(s.selected)].disabled)
          entries.emplace_back(c.name, c.options[static_cast<std::size_t>(s.selected)].value);
        break;
      case Type::Submit:
        // Only the button that submitted sends its value; with no submitter none does.
        if (submitter == i) entries.emplace_back(c.name, c.value);
        break;
      case Type::Button:
        break;
      case Type::Hidden:
        entries.emplace_back(c.name, c.name == "_charset_" ? std::string("UTF-8") : s.value);
        break;
      default:
        entries.emplace_back(c.name, sanitizedValue(c, s.value));
        break;
    }
  }
  return entries;
}

std::string formURLEncoded(const FormEntries& entries) {
  std::string out;
  for (const auto& [name, value] : entries) {
    if (!out.empty()) out += '&';
    appendEncoded(out, name);
    out += '=';
    appendEncoded(out, value);
  }
  return out;
}

std::optional<FormSubmission> formSubmission(const HtmlDocument& doc, std::size_t form, const FormEntries& entries) {
  if (form >= doc.forms.size()) return std::nullopt;
  const HtmlForm& f = doc.forms[form];
  std::string scheme = urlScheme(f.action);
  // Any action that is not http or https gives nullopt, so nothing is submitted to another scheme.
  if (scheme != "http" && scheme != "https") return std::nullopt;
  FormSubmission out;
  if (f.post) {
    out.method = "POST";
    out.url = f.action;
    out.body = formURLEncoded(entries);
    return out;
  }
  // The entries take the place of the action's query; its fragment stays.
  std::string_view action = f.action;
  std::string_view fragment;
  if (auto hash = action.find('#'); hash != std::string_view::npos) {
    fragment = action.substr(hash);
    action = action.substr(0, hash);
  }
  action = action.substr(0, action.find('?'));
  out.method = "GET";
  // With no entries the address ends in a bare "?", before any fragment.
  out.url = std::string(action) + "?" + formURLEncoded(entries) + std::string(fragment);
  return out;
}

}  // namespace net
