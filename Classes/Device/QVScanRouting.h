#pragma once
// Where a scanned code leads. The product marker "<quovia>" at the head of a code says it is
// ours: a marked web link is opened with the user's token (only on the server's own scheme, host
// and port), a marked device code becomes one of the server's scan pages with the token. An
// unmarked text is handed on as read: opened as a web address when it begins with "http", shown
// as plain text otherwise. So is a marked device code whose fields cannot be cut.
#include <string>
#include <string_view>

inline constexpr std::string_view kQVScanMarker = "<quovia>";

struct QVScanTarget {
  std::string urlString;  // the address to open, or the text to show
  bool isLink = false;    // false: urlString is shown as plain text, never as markup
};

// `apiRoot` is the server address followed by "/rest/3.0/"; `serverAddress` is the origin that
// may see `token`.
QVScanTarget QVScanRoute(const std::string& code, const std::string& apiRoot, const std::string& serverAddress,
                         const std::string& token);

// The urlString of QVScanRoute.
std::string QVScanURLString(const std::string& code, const std::string& apiRoot, const std::string& serverAddress,
                            const std::string& token);

// The isLink of QVScanRoute, which depends on the code alone.
bool QVScanOpensLink(const std::string& code);
