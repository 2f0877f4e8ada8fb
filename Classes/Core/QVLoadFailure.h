#pragma once
// How a screen that loads from the server says a load failed and lets it be tried again in place.
// The failure is said in the modal status indicator: a refusal by the server's "msg" (else the
// screen's own text), a transport failure or a reply without the screen's data by the screen's
// network text. A list left empty by it shows the same words with "点击重试" as its footer, and a
// tap there loads again; the next good load takes it away.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/Json.h"

namespace ui {
class TableView;
class View;
}  // namespace ui

namespace QVLoadFailure {

inline constexpr const char* kRetryText = "点击重试";
inline constexpr const char* kViewIdentifier = "loadFailedView";

// Says the failure and returns what was said. `reply` is null for a transport failure; a refused
// reply says its "msg", any other reply (one without the screen's data) `networkText`. After a
// forced logout nothing is said (the login screen is up) and the text is empty.
std::string show(const fnd::Json* reply, std::string_view networkText);

// The footer of `table` becomes the retry view (as tall as the space under the table's header)
// showing `text`; a tap on it runs `retry` once and takes it away.
void offerRetry(ui::TableView& table, std::string_view text, std::function<void()> retry);
// For a page whose rows always show (figures and charts, empty before a load): the retry view,
// kAboveHeight tall, becomes the table's header instead.
inline constexpr double kAboveHeight = 90;
void offerRetryAbove(ui::TableView& table, std::string_view text, std::function<void()> retry);
void clearRetryAbove(ui::TableView& table);
// Takes the retry view away when `table` shows it (its footer becomes an empty view).
void clearRetry(ui::TableView& table);
// The retry view `table` shows (as its footer or its header), or null.
ui::View* retryView(const ui::TableView& table);

}  // namespace QVLoadFailure
