#pragma once
// The reply rule of the detail page and the praisers list: a reply changes the screen only with
// status 0. A refusal shows its "msg" (else the screen's failure text, else nothing) in the
// error style over the black mask; after a forced-logout status the request client has already
// spoken, so nothing more is shown.
#include <string_view>

#include "foundation/Json.h"

namespace QVDetailReply {

// True for status 0; otherwise shows the refusal and returns false.
bool accepted(const fnd::Json& reply, std::string_view fallback = {});

}  // namespace QVDetailReply
