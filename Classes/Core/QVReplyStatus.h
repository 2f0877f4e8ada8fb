#pragma once
// The reply rule every screen follows: a reply changes something, navigates or announces success
// only with status 0. A refusal shows the server's "msg" (else the screen's own failure text, else
// nothing) over the dark mask, in the error style on the circle screens and the information style
// on the others; after a forced-logout status the API client has already spoken and the login
// screen is up, so nothing more is shown.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Json.h"

namespace QVReplyStatus {

bool succeeded(const fnd::Json& reply);
// The reply's "status", none when it has none: the few screens that tell one refusal from another
// (a limit reached, coins already taken) read it here.
std::optional<int64_t> status(const fnd::Json& reply);
// The reply's "msg" ("" without one), for a screen that says it in a way of its own.
std::string message(const fnd::Json& reply);
bool isForcedLogout(const fnd::Json& reply);
// For a reply that did not succeed: shows what it says. Callers take their own loading
// indicator away first.
void showError(const fnd::Json& reply, std::string_view fallback = {});
void showInfo(const fnd::Json& reply, std::string_view fallback = {});
// The reply's "result" as it came (null when it has none): the one place it is read; the screen
// maps it into its record.
const fnd::Json& result(const fnd::Json& reply);
// The reply's "result" when it is an array; anything else counts as empty.
fnd::Json resultArray(const fnd::Json& reply);

}  // namespace QVReplyStatus
