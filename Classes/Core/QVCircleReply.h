#pragma once
// The reply rule of the circle screens: a reply changes something, navigates or announces success
// only with status 0. A refusal shows the server's "msg" (else the screen's own failure text, else
// nothing) in the error style over the dark mask; after a forced-logout status the API client has
// already acted, so nothing more is shown.
#include <string_view>

#include "foundation/Json.h"

namespace QVCircleReply {

bool succeeded(const fnd::Json& reply);
void showRefusal(const fnd::Json& reply, std::string_view fallback = {});
// The reply's "result" when it is an array; anything else counts as empty.
fnd::Json resultArray(const fnd::Json& reply);

}  // namespace QVCircleReply
