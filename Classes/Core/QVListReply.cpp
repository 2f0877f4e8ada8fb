/*
 * Picks the list rows out of a reply's "result" (read through QVReplyStatus::result). It returns
 * null whenever the shape is not the one asked for, so callers treat that reply as a failed load.
 */
#include "Core/QVListReply.h"

#include <nlohmann/json.hpp>

#include "Core/QVReplyStatus.h"

namespace QVListReply {

const fnd::Json* rows(const fnd::Json& reply) {
  const fnd::Json& result = QVReplyStatus::result(reply);
  return result.is_array() ? &result : nullptr;
}

const fnd::Json* rows(const fnd::Json& reply, std::string_view key) {
  const fnd::Json* result = object(reply);
  // Goes through object(), so both a non-object "result" and a missing member give null.
  const fnd::Json* list = result ? fnd::member(*result, key) : nullptr;
  return list && list->is_array() ? list : nullptr;
}

const fnd::Json* object(const fnd::Json& reply) {
  const fnd::Json& result = QVReplyStatus::result(reply);
  return result.is_object() ? &result : nullptr;
}

}  // namespace QVListReply
