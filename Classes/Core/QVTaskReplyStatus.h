#pragma once
// The reply rule of the task screens: a reply stores, navigates or schedules only on status 0.
// A refusal shows the server's "msg" (else the screen's own failure text, else nothing) in the
// information style over the dark mask; after a forced-logout status the API client has already
// spoken and the login screen is up, so nothing more is shown.
#include <string_view>

#include "foundation/Json.h"

namespace QVTaskReplyStatus {

bool succeeded(const fnd::Json& reply);
bool isForcedLogout(const fnd::Json& reply);
// For a reply that did not succeed: shows what it says. Callers take their own loading
// indicator away first.
void showRefusal(const fnd::Json& reply, std::string_view fallback = {});

}  // namespace QVTaskReplyStatus
