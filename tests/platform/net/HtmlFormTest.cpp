/*
 * Checks how the net HTML layer turns a form into a request. formURLEncoded encodes name/value
 * entries and sanitizedValue normalizes a typed control's value. initialControlStates and
 * formEntries collect what a form sends from one editable state per control, and formSubmission
 * turns entries into a method, URL and body. Every page goes through formPage, so relative actions
 * resolve against kFormPage.
 */
#include "net/HtmlForm.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Page address every test document is parsed at: an action "save" lands under /dir/, and a form
// with no action submits to this page itself.
const std::string kFormPage = "http://example.com/dir/page.html";

net::HtmlDocument formPage(const std::string& html) { return net::parseHtml(html, kFormPage); }

TEST(HtmlFormEncoding, EncodesNamesAndValuesAsUtf8) {
  // Only A-Z, a-z, 0-9 and * - . _ pass as they are, a space becomes +, and every other byte,
  // including ~ and each UTF-8 byte of non-ASCII text, becomes %XX in upper-case hex; pairs keep
  // their order and duplicates and are joined by &, and no entries give an empty string.
  struct Case {
    net::FormEntries entries;
    std::string out;
  } cases[] = {
      {{}, ""},
      {{{"a", "1"}, {"b", ""}}, "a=1&b="},
      {{{"q", "two words"}}, "q=two+words"},
      {{{"收缩压", "中文"}}, "%E6%94%B6%E7%BC%A9%E5%8E%8B=%E4%B8%AD%E6%96%87"},
      {{{"k", "a+b&c=d%e/f?g#h"}}, "k=a%2Bb%26c%3Dd%25e%2Ff%3Fg%23h"},
      {{{"safe", "AZaz09*-._"}}, "safe=AZaz09*-._"},
      {{{"odd", "~!'()\"<>"}}, "odd=%7E%21%27%28%29%22%3C%3E"},
      {{{"lines", "a\r\nb"}}, "lines=a%0D%0Ab"},
      {{{"emoji", "😀"}}, "emoji=%F0%9F%98%80"},
      {{{"dup", "1"}, {"dup", "2"}}, "dup=1&dup=2"},
  };
  for (auto& c : cases) EXPECT_EQ(net::formURLEncoded(c.entries), c.out) << c.out;
}

TEST(HtmlFormEncoding, FieldValuesAsTheirTypesReadThem) {
  using Type = net::HtmlControl::Type;
  // A Number keeps only a plain decimal, trimmed of spaces, with optional minus, fraction and
  // exponent; "1.", "+1", "1e" or trailing letters give an empty string, not a partial number. A
  // Date must be YYYY-MM-DD naming a real day, so 2024-02-29 and 2000-02-29 pass while 2023-02-29
  // and 1900-02-29 fail by the leap-year rule. Text only loses CR and LF.
  struct Case {
    Type type;
    std::string in, out;
  } cases[] = {
      {Type::Text, " as typed ", " as typed "},
      {Type::Text, "a\nb\r", "ab"},
      {Type::Number, "120", "120"},
      {Type::Number, " 120 ", "120"},
      {Type::Number, "-1.5e3", "-1.5e3"},
      {Type::Number, ".5", ".5"},
      {Type::Number, "0120", "0120"},
      {Type::Number, "1.", ""},
      {Type::Number, "+1", ""},
      {Type::Number, "1e", ""},
      {Type::Number, "12abc", ""},
      {Type::Number, "１２０", ""},  // full-width digits are no number
      {Type::Number, "", ""},
      {Type::Date, "2026-03-04", "2026-03-04"},
      {Type::Date, "2024-02-29", "2024-02-29"},
      {Type::Date, "2023-02-29", ""},
      {Type::Date, "1900-02-29", ""},
      {Type::Date, "2000-02-29", "2000-02-29"},
      {Type::Date, "2026-3-4", ""},
      {Type::Date, "2026-13-01", ""},
      {Type::Date, "2026-04-31", ""},
      {Type::Date, "0000-01-01", ""},
      {Type::Date, "20260304", ""},
  };
  for (auto& c : cases) {
    // Only the type is set; every other field of the control stays at its default.
    net::HtmlControl control;
    control.type = c.type;
    EXPECT_EQ(net::sanitizedValue(control, c.in), c.out) << c.in;
  }
}

TEST(HtmlFormEncoding, EntriesFollowTheControlsStates) {
  // Entries come in document order: _charset_ sends UTF-8, an invalid number and an empty date
  // send empty values, and disabled or unnamed controls, unchecked boxes, a select whose options
  // are all disabled and, with no submitter given, every button send nothing.
  auto doc = formPage(
      "<form action=/save method=post>"
      "<input type=hidden name=form_token value=t1><input type=hidden name=_charset_>"
      "<input name=note value=\"hello\"><input type=number name=hv value=abc><input type=date name=day>"
      "<input name=off value=x disabled><input value=unnamed>"
      "<input type=checkbox name=agree><input type=checkbox name=news value=yes checked>"
      "<input type=radio name=sex value=1 checked><input type=radio name=sex value=2 checked>"
      "<select name=city><option value=bj>北京<option value=sh selected>上海<option disabled>广州</select>"
      "<select name=none><option disabled>x</select>"
      "<input type=submit name=go value=保存><button name=other value=o>别的</button><button type=button name=b>b"
      "</button></form><form><input name=elsewhere value=1></form>");
  ASSERT_EQ(doc.forms.size(), 2u);
  // One state per control, indexed like doc.controls, so states[i] is edited through the index
  // that field returns.
  auto states = net::initialControlStates(doc);
  using Entries = net::FormEntries;
  // The last radio the page checks wins; a select shows its selected option.
  EXPECT_EQ(net::formEntries(doc, states, 0, std::nullopt), (Entries{{"form_token", "t1"},
                                                                     {"_charset_", "UTF-8"},
                                                                     {"note", "hello"},
                                                                     {"hv", ""},
                                                                     {"day", ""},
                                                                     {"news", "yes"},
                                                                     {"sex", "2"},
                                                                     {"city", "sh"}}));

  // Index in doc.controls of the control of form 0 with this name; an unknown name records a
  // failure and returns 0 so the test can go on.
  auto field = [&](const std::string& name) {
    for (std::size_t i = 0; i < doc.controls.size(); ++i)
      if (doc.controls[i].name == name && doc.controls[i].form == 0) return i;
    ADD_FAILURE() << name;
    return std::size_t{0};
  };
  states[field("note")].value = "有 空格";
  states[field("hv")].value = "128";
  states[field("day")].value = "2026-03-04";
  states[field("agree")].checked = true;
  states[field("news")].checked = false;
  states[field("city")].selected = 2;  // a disabled option sends nothing
  // Checking the first "sex" radio unchecks the second, so two states change and both are
  // reported.
  auto changed = net::checkRadio(doc, states, field("sex"));
  EXPECT_EQ(changed.size(), 2u);
  // With "go" as submitter it is the only button sent, in document order; "news" is now unchecked,
  // "agree" has no value and sends "on", and "city" on a disabled option sends nothing.
  EXPECT_EQ(net::formEntries(doc, states, 0, field("go")), (Entries{{"form_token", "t1"},
                                                                    {"_charset_", "UTF-8"},
                                                                    {"note", "有 空格"},
                                                                    {"hv", "128"},
                                                                    {"day", "2026-03-04"},
                                                                    {"agree", "on"},
                                                                    {"sex", "1"},
                                                                    {"go", "保存"}}));
  // Naming the other button instead sends that button's own value, so a button with no type
  // attribute still submits.
  EXPECT_EQ(net::formEntries(doc, states, 0, field("other")).back(),
            (std::pair<std::string, std::string>{"other", "o"}));
  // The second form's control is kept apart from the first form's entries.
  EXPECT_EQ(net::formEntries(doc, states, 1, std::nullopt), (Entries{{"elsewhere", "1"}}));
}

TEST(HtmlFormEncoding, TheRequestAFormMakes) {
  // A POST keeps the action's query and fragment and carries the entries in the body; a GET
  // replaces the action's query with the entries but keeps its fragment; javascript: and mailto:
  // actions give no submission.
  struct Case {
    std::string form;
    std::optional<net::FormSubmission> out;
  } cases[] = {
      {"<form action=\"save?old=1#done\" method=POST>",
       net::FormSubmission{"POST", "http://example.com/dir/save?old=1#done", "a=1+2&b=%E4%B8%AD"}},
      {"<form action=\"/find?old=1#top\">",
       net::FormSubmission{"GET", "http://example.com/find?a=1+2&b=%E4%B8%AD#top", ""}},
      {"<form method=get>", net::FormSubmission{"GET", "http://example.com/dir/page.html?a=1+2&b=%E4%B8%AD", ""}},
      {"<form action=\"javascript:send()\">", std::nullopt},
      {"<form action=\"mailto:a@b.c\" method=post>", std::nullopt},
  };
  const net::FormEntries entries{{"a", "1 2"}, {"b", "中"}};
  for (auto& c : cases) {
    auto doc = formPage(c.form + "</form>");
    auto got = net::formSubmission(doc, 0, entries);
    ASSERT_EQ(got.has_value(), c.out.has_value()) << c.form;
    if (!got) continue;
    EXPECT_EQ(got->method, c.out->method) << c.form;
    EXPECT_EQ(got->url, c.out->url) << c.form;
    EXPECT_EQ(got->body, c.out->body) << c.form;
  }
  // Asking for form 0 of a page with no form gives no submission instead of failing.
  EXPECT_FALSE(net::formSubmission(formPage("<p>no form</p>"), 0, entries));
}

}  // namespace
