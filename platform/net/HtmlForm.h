#pragma once
// What a form of a page sends (HtmlDocument.h reads the forms): the controls' states as the user
// left them, the entry list they make, its application/x-www-form-urlencoded text, and the request
// that carries it. The web view (WebView.h) keeps the states and submits.
#include "net/HtmlDocument.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

// One control's state; which member counts depends on the control's type.
struct HtmlControlState {
  std::string value;     // fields: the text
  bool checked = false;  // checkboxes and radio buttons
  int selected = -1;     // selects: the option chosen, -1 for none
};

// The states a page starts with: the fields' values, the checked boxes and, of each group of
// radio buttons (same form, same name), the last one the page checks; a select shows the last
// option the page selects, else its first enabled one.
std::vector<HtmlControlState> initialControlStates(const HtmlDocument& doc);

// Checks a radio button and unchecks the others of its group; returns the controls that changed.
std::vector<std::size_t> checkRadio(const HtmlDocument& doc, std::vector<HtmlControlState>& states,
                                    std::size_t control);

// A field's value as its type reads it: no line breaks; a number that is no valid floating-point
// number ("-1.5e3"; blanks around it dropped) and a date that is no real day written yyyy-mm-dd
// read as "".
std::string sanitizedValue(const HtmlControl& control, std::string_view value);

using FormEntries = std::vector<std::pair<std::string, std::string>>;

// What `form` sends, in the order of the page: each named, enabled control of the form that has
// something to send. Fields their sanitized value, hidden fields theirs (one named "_charset_"
// "UTF-8"), checkboxes and radio buttons their value when checked, a select its chosen option's
// value (none for a disabled option), the button that submits (`submitter`; none when the form is
// submitted from a field) its value; other buttons nothing.
FormEntries formEntries(const HtmlDocument& doc, const std::vector<HtmlControlState>& states, std::size_t form,
                        std::optional<std::size_t> submitter);

// "name=value&…": the UTF-8 bytes of each, ASCII letters, digits and "*-._" as they are, a blank
// as "+", every other byte as %XX (upper-case hexadecimal).
std::string formURLEncoded(const FormEntries& entries);

struct FormSubmission {
  std::string method;  // "GET" or "POST"
  std::string url;     // GET: the action with the entries as its query (its fragment kept)
  std::string body;    // POST: the entries, application/x-www-form-urlencoded
};
inline constexpr const char* kFormContentType = "application/x-www-form-urlencoded";

// The request `form` makes with `entries`; none when its action is no http(s) address.
std::optional<FormSubmission> formSubmission(const HtmlDocument& doc, std::size_t form, const FormEntries& entries);

}  // namespace net
