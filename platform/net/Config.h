#pragma once
// Where the app's server and its image host live. Both default to the local stand-in server;
// the environment variables BEXO_SERVER and BEXO_IMAGE_HOST (read once, on first use) override
// the compiled-in address, and the setters override both (tests pointing at a fixture server).
#include <string>

namespace net {

// Scheme, host and port without a trailing "/", e.g. "http://127.0.0.1:8360".
std::string serverAddress();
std::string imageHost();

void setServerAddress(std::string address);
void setImageHost(std::string address);

// The diet-content partner's endpoint (unsigned, plain HTTP): the server's address (the stand-in
// serves the partner's documents too) unless BEXO_PARTNER or setPartnerAddress names another.
std::string partnerAddress();
void setPartnerAddress(std::string address);

// Host and port of an address text ("http://h:p/x" -> "h", p); the scheme's port when none is
// written (80 for http, 443 for https). False when no host can be read.
bool hostAndPort(const std::string& address, std::string& host, int& port);

}  // namespace net
