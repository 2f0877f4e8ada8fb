#pragma once
// How the list screens read a reply: its rows are in "result", or in a member of it, only when
// that is the kind the list takes. A "result" that is null, missing or of another kind brought
// no list at all: the load failed, as a dropped connection does, so the screen keeps its rows and
// never shows its empty state for it. An empty array is an empty list.
#include <string_view>

#include "foundation/Json.h"

namespace QVListReply {

// "result" when it is an array; none otherwise.
const fnd::Json* rows(const fnd::Json& reply);
// Member `key` of "result" when "result" is an object and the member an array; none otherwise.
const fnd::Json* rows(const fnd::Json& reply, std::string_view key);
// "result" when it is an object (a list page whose rows come in named members); none otherwise.
const fnd::Json* object(const fnd::Json& reply);

}  // namespace QVListReply
