/*
 * Splits a URL into scheme, authority, path, query and fragment in `UrlPieces`; the has-flags keep
 * an empty "?" or "#" apart from none. `resolveURL` combines a reference's pieces with the base's,
 * `removeDotSegments` normalizes the path, `joinUrl` puts the pieces back together and
 * `escapeUrlBytes` percent-escapes the result.
 */
#include "net/HtmlURL.h"

#include "foundation/Text.h"
#include "net/HtmlChars.h"

namespace net {

namespace html {
namespace {

struct UrlPieces {
  std::string scheme;
  bool hasAuthority = false;
  std::string authority;
  std::string path;
  bool hasQuery = false;
  std::string query;
  bool hasFragment = false;
  std::string fragment;
};

// Returns the scheme's length before ':' or 0: "mailto:x" gives 6. "a/b:c" gives 0 because '/'
// can't be in a scheme, and a name with no ':' gives 0.
std::size_t schemeLength(std::string_view u) {
  if (u.empty() || !isAlpha(u[0])) return 0;
  for (std::size_t i = 1; i < u.size(); ++i) {
    char c = u[i];
    if (c == ':') return i;
    if (!isAlnum(c) && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

UrlPieces splitUrl(std::string_view u) {
  UrlPieces p;
  if (auto n = schemeLength(u); n > 0) {
    p.scheme = fnd::asciiLower(u.substr(0, n));
    u.remove_prefix(n + 1);
  }
  // The fragment is cut first, so a '?' inside it stays in the fragment.
  if (auto hash = u.find('#'); hash != std::string_view::npos) {
    p.hasFragment = true;
    p.fragment = std::string(u.substr(hash + 1));
    u = u.substr(0, hash);
  }
  if (auto q = u.find('?'); q != std::string_view::npos) {
    p.hasQuery = true;
    p.query = std::string(u.substr(q + 1));
    u = u.substr(0, q);
  }
  // The authority runs up to the first '/'; without one the path is empty.
  if (u.starts_with("//")) {
    p.hasAuthority = true;
    u.remove_prefix(2);
    auto slash = u.find('/');
    p.authority = std::string(u.substr(0, slash));
    u = slash == std::string_view::npos ? std::string_view{} : u.substr(slash);
  }
  p.path = std::string(u);
  return p;
}

// Works through the input a segment at a time: "/a/b/../c/./d" copies "/a" and "/b", drops "/b" on
// "/../", then copies "/c" and, after "/./", "/d", giving "/a/c/d".
std::string removeDotSegments(std::string_view in) {
  std::string out;
  while (!in.empty()) {
    if (in.starts_with("../")) {
      in.remove_prefix(3);
    } else if (in.starts_with("./")) {
      in.remove_prefix(2);
    } else if (in.starts_with("/./")) {
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.starts_with("/../") || in == "/..") {
      in = in.size() == 3 ? std::string_view("/") : in.substr(3);
      // The ".." removes the last output segment together with its '/'.
      auto cut = out.rfind('/');
      out.erase(cut == std::string::npos ? 0 : cut);
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      // Copies one segment together with its leading '/'.
      std::size_t next = in.find('/', in[0] == '/' ? 1 : 0);
      if (next == std::string_view::npos) next = in.size();
      out.append(in.substr(0, next));
      in.remove_prefix(next);
    }
  }
  return out;
}

std::string joinUrl(const UrlPieces& p) {
  std::string out = p.scheme + ":";
  if (p.hasAuthority) out += "//" + p.authority;
  out += p.path;
  if (p.hasQuery) out += "?" + p.query;
  if (p.hasFragment) out += "#" + p.fragment;
  return out;
}

std::string escapeUrlBytes(std::string_view u) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(u.size());
  for (unsigned char c : u) {
    // Escapes control bytes, space, DEL and every non-ASCII byte, plus these quote and bracket
    // characters: space gives "%20". '%' is kept, so existing escapes aren't doubled.
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`') {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace
}  // namespace html

std::string urlScheme(std::string_view url) {
  std::size_t n = html::schemeLength(url);
  return n ? fnd::asciiLower(url.substr(0, n)) : std::string();
}

std::string_view urlWithoutFragment(std::string_view url) {
  auto hash = url.find('#');
  return hash == std::string_view::npos ? url : url.substr(0, hash);
}

std::optional<std::string> resolveURL(std::string_view base, std::string_view reference) {
  // Blanks and control characters around a link are dropped, tabs and line breaks inside it too.
  std::string ref;
  ref.reserve(reference.size());
  while (!reference.empty() && static_cast<unsigned char>(reference.front()) <= 0x20) reference.remove_prefix(1);
  while (!reference.empty() && static_cast<unsigned char>(reference.back()) <= 0x20) reference.remove_suffix(1);
  for (char c : reference)
    if (c != '\t' && c != '\n' && c != '\r') ref += c;

  html::UrlPieces r = html::splitUrl(ref);
  html::UrlPieces t;
  if (!r.scheme.empty()) {
    t = r;
    // An absolute reference is used as is; dot segments are removed only from a hierarchical path.
    if (t.hasAuthority || t.path.starts_with("/")) t.path = html::removeDotSegments(t.path);
  } else {
    html::UrlPieces b = html::splitUrl(base);
    if (b.scheme.empty()) return std::nullopt;
    bool hierarchical = b.hasAuthority || b.path.starts_with("/");
    if (!hierarchical) {
      // Against a non-hierarchical base such as "mailto:x", only an empty or fragment-only
      // reference resolves, giving the base with the reference's fragment.
      if (!ref.empty() && ref[0] != '#') return std::nullopt;
      t = b;
      t.hasFragment = r.hasFragment;
      t.fragment = r.fragment;
      return html::escapeUrlBytes(html::joinUrl(t));
    }
    t.scheme = b.scheme;
    if (r.hasAuthority) {
      t.hasAuthority = true;
      t.authority = r.authority;
      t.path = html::removeDotSegments(r.path);
      t.hasQuery = r.hasQuery;
      t.query = r.query;
    } else {
      t.hasAuthority = b.hasAuthority;
      t.authority = b.authority;
      // "?q" keeps the base path with the new query; "#f" keeps both the base path and the base
      // query.
      if (r.path.empty()) {
        t.path = b.path;
        t.hasQuery = r.hasQuery || b.hasQuery;
        t.query = r.hasQuery ? r.query : b.query;
      } else {
        if (r.path.starts_with("/")) {
          t.path = html::removeDotSegments(r.path);
        } else {
          std::string merged;
          if (b.hasAuthority && b.path.empty()) {
            merged = "/" + r.path;
          } else {
            // Keeps the base path up to its last '/': "/a/b.html" with "c.html" gives "/a/c.html".
            auto slash = b.path.rfind('/');
            merged = (slash == std::string::npos ? std::string() : b.path.substr(0, slash + 1)) + r.path;
          }
          t.path = html::removeDotSegments(merged);
        }
        t.hasQuery = r.hasQuery;
        t.query = r.query;
      }
    }
    t.hasFragment = r.hasFragment;
    t.fragment = r.fragment;
  }
  if ((t.scheme == "http" || t.scheme == "https") && t.hasAuthority && t.path.empty()) t.path = "/";
  return html::escapeUrlBytes(html::joinUrl(t));
}

}  // namespace net
