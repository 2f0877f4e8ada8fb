/*
 * Table test of resolveURL: each case joins a base and a reference and expects the absolute
 * result, or nullopt when none can be formed.
 */
#include "net/HtmlURL.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(HtmlURL, Resolution) {
  const std::string base = "http://h.com/a/b/c?q#f";
  // Dot segments collapse and never climb above the root, and an empty reference drops only the
  // fragment. The scheme is lower-cased and an empty path becomes "/". Surrounding whitespace is
  // trimmed, while inner spaces and non-ASCII are percent-encoded. A relative path against
  // about:blank or an empty base fails, but a fragment or an absolute reference still resolves.
  struct Case {
    std::string base, ref;
    std::optional<std::string> out;
  } cases[] = {
      {base, "d", "http://h.com/a/b/d"},
      {base, "../d", "http://h.com/a/d"},
      {base, "./", "http://h.com/a/b/"},
      {base, "../../../../g", "http://h.com/g"},
      {base, "/x/./y/../z", "http://h.com/x/z"},
      {base, "//o.com/p", "http://o.com/p"},
      {base, "?y", "http://h.com/a/b/c?y"},
      {base, "#g", "http://h.com/a/b/c?q#g"},
      {base, "", "http://h.com/a/b/c?q"},
      {base, "HTTPS://x.org", "https://x.org/"},
      {base, " d e\n", "http://h.com/a/b/d%20e"},
      {base, "中", "http://h.com/a/b/%E4%B8%AD"},
      {base, "weixin://pay?x=1", "weixin://pay?x=1"},
      {"http://h.com", "a", "http://h.com/a"},
      {"about:blank", "a.html", std::nullopt},
      {"about:blank", "#x", "about:blank#x"},
      {"", "a", std::nullopt},
      {"", "http://a.b/c", "http://a.b/c"},
  };
  for (auto& c : cases) EXPECT_EQ(net::resolveURL(c.base, c.ref), c.out) << c.base << " + " << c.ref;
}

}  // namespace
