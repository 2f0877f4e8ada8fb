#pragma once
// How a screen that loads from the server says a load failed and lets it be tried again in place.
// The failure is said in the modal status indicator: a refusal by the server's "msg" (else the
// screen's own text), a transport failure or a reply without the screen's data by the screen's
// network text. A screen left with nothing to show puts the retry view in its content's place:
// the same words over "点击重试"; a tap there loads again, and the next good load takes it away.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/Json.h"
#include "ui/Geometry.h"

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
// What show() says for `reply`, without showing it (for screens that show it in their own style).
std::string said(const fnd::Json* reply, std::string_view networkText);

// The retry view of `frame`: `text` (when not empty) over "点击重试"; a tap anywhere on it calls
// `retry`. For a screen that places it itself; a list puts it with offerRetry.
std::shared_ptr<ui::View> makeView(const ui::Rect& frame, std::string_view text, std::function<void()> retry);

// The footer of `table` becomes the retry view (as tall as the space under the table's header)
// showing `text`; a tap on it runs `retry` once and takes it away.
void offerRetry(ui::TableView& table, std::string_view text, std::function<void()> retry);
// For a page whose rows always show (figures and charts, empty before a load): the retry view,
// kAboveHeight tall, becomes the table's header instead.
inline constexpr double kAboveHeight = 90;
void offerRetryAbove(ui::TableView& table, std::string_view text, std::function<void()> retry);
void clearRetryAbove(ui::TableView& table);
// For a screen that is no list: the retry view of `frame` on top of `host` (white, so it hides
// what an empty screen would falsely show); a tap runs `retry` once and takes it away. A second
// offer while one shows replaces it.
void offerRetryOver(ui::View& host, const ui::Rect& frame, std::string_view text, std::function<void()> retry);
// Takes the retry view of offerRetryOver away from `host`, when it shows one.
void clearRetryOver(ui::View& host);
// The retry view offerRetryOver put on `host`, or null.
ui::View* retryViewOver(const ui::View& host);

// Takes the retry view away when `table` shows it (its footer becomes an empty view).
void clearRetry(ui::TableView& table);
// The retry view `table` shows (as its footer or its header), or null.
ui::View* retryView(const ui::TableView& table);

}  // namespace QVLoadFailure
