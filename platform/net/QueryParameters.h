#pragma once
// A request's parameters as it sends them: each value as its text (numbers in decimal), the pairs
// sorted by key byte by byte. Made once per request, so that everything said about the request
// (its signature, its log line, its wire text, what makes a retry the same) reads the same pairs.
#include "foundation/Json.h"
#include "foundation/Text.h"

#include <string>
#include <utility>
#include <vector>

namespace net {

class QueryParameters {
 public:
  using Pair = std::pair<std::string, std::string>;

  QueryParameters() = default;
  // Anything but an object has no parameters. (A factory, not a constructor, so that a braced
  // JSON literal passed where either would do still means JSON.)
  static QueryParameters of(const fnd::Json& parameters);

  const std::vector<Pair>& pairs() const { return pairs_; }
  bool empty() const { return pairs_.empty(); }

  // "key=value" pairs joined by "&", each key and value percent-encoded keeping `allowed`.
  std::string encoded(fnd::UrlAllowed allowed = fnd::UrlAllowed::QueryComponent) const;
  // The same with nothing escaped: for a person to read, never to send.
  std::string unescaped() const;

 private:
  std::vector<Pair> pairs_;
};

}  // namespace net
