#pragma once
// What the write-fault tables share: the four ways a write's reply goes wrong on its way back
// (dropped after the server answered, cut short, later than the app waits, a gateway's 502 that the
// server never saw), a fault proxy in front of the fixture server that spoils the first request of
// one write, and a ledger standing in for the server's rule that a write is stored once per
// request id, the same id again answered with the first reply.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "FaultProxy.h"
#include "FixtureServer.h"
#include "net/HTTPClient.h"

enum class WriteSpoil { Drop, Cut, Delay, Fail };

struct WriteSpoilCase {
  const char* name;
  WriteSpoil spoil;
};

inline void PrintTo(const WriteSpoilCase& c, std::ostream* os) { *os << c.name; }

inline const std::vector<WriteSpoilCase>& writeSpoils() {
  static const std::vector<WriteSpoilCase> all = {
      {"Drop", WriteSpoil::Drop}, {"Cut", WriteSpoil::Cut}, {"Delay", WriteSpoil::Delay}, {"Fail", WriteSpoil::Fail}};
  return all;
}

// Every spoil but the gateway's own 502 lets the server handle the write.
inline bool reachesServer(WriteSpoil s) { return s != WriteSpoil::Fail; }

// The header `name` of a request the proxy kept ("" when absent).
inline std::string headerOf(const FaultProxy::Seen& seen, const std::string& name) {
  const std::string& r = seen.request;
  const std::string head = r.substr(0, r.find("\r\n\r\n"));
  std::size_t at = 0;
  while ((at = head.find("\r\n", at)) != std::string::npos) {
    at += 2;
    const std::size_t colon = head.find(':', at);
    const std::size_t end = head.find("\r\n", at);
    if (colon == std::string::npos || (end != std::string::npos && colon > end)) continue;
    std::string key = head.substr(at, colon - at);
    for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (key != name) continue;
    std::size_t v = colon + 1;
    while (v < head.size() && head[v] == ' ') ++v;
    return head.substr(v, (end == std::string::npos ? head.size() : end) - v);
  }
  return "";
}

// The proxy the app talks to; the fixture server behind it.
class WriteFaultProxy {
 public:
  explicit WriteFaultProxy(const FixtureServer& server) : proxy("127.0.0.1", server.port()) {}
  ~WriteFaultProxy() { net::HTTPClient::shared().limitTimeouts(0); }

  // The first `method` `path` from now on is spoiled; the rest pass. A held reply outlasts the
  // time-out the test shortens, so nothing waits out the app's own.
  void spoilFirst(WriteSpoil spoil, const std::string& method, const std::string& path) {
    using A = FaultProxy::Action;
    FaultProxy::Fault fault;
    switch (spoil) {
      case WriteSpoil::Drop: fault = {A::Drop}; break;
      case WriteSpoil::Cut: fault = {A::Cut}; break;
      case WriteSpoil::Delay:
        net::HTTPClient::shared().limitTimeouts(1);
        fault = {A::Delay, 4};
        break;
      case WriteSpoil::Fail: fault = {A::Fail}; break;
    }
    // A numbered rule counts from when it is set.
    proxy.setRule(FaultProxy::numbered({{method, path, {1}, fault}}));
  }
  void heal() {
    net::HTTPClient::shared().limitTimeouts(0);
    proxy.setRule({});
  }
  // The request ids `method` `path` went out with, first first.
  std::vector<std::string> idsSent(const std::string& method, const std::string& path) const {
    std::vector<std::string> out;
    for (const auto& seen : proxy.calls(method, path)) out.push_back(headerOf(seen, "request-id"));
    return out;
  }

  FaultProxy proxy;
};

// The server's side of one write route: a request stores a row unless its request id was stored
// already, which gets the first reply again. `reply` makes the answer from the request and the
// rows stored so far (the new one counted).
class WriteLedger {
 public:
  using Reply = std::function<nlohmann::json(const FixtureServer::Request&, std::size_t rows)>;

  void serve(FixtureServer& server, const std::string& method, const std::string& path, Reply reply) {
    auto state = state_;
    server.on(method, path, [state, reply](const FixtureServer::Request& r) {
      std::lock_guard lock(state->mutex);
      const std::string id = r.header("request-id");
      auto kept = id.empty() ? state->replies.end() : state->replies.find(id);
      if (kept == state->replies.end()) {
        ++state->rows;
        const std::string body = reply(r, state->rows).dump();
        if (id.empty()) return FixtureServer::Reply{200, "application/json", body};
        kept = state->replies.emplace(id, body).first;
      }
      return FixtureServer::Reply{200, "application/json", kept->second};
    });
  }
  std::size_t rows() const {
    std::lock_guard lock(state_->mutex);
    return state_->rows;
  }

 private:
  struct State {
    std::mutex mutex;
    std::map<std::string, std::string> replies;
    std::size_t rows = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The table's common checks once the first attempt failed and once the user's retry is through.
inline void expectStoredOnceWithOneId(const WriteFaultProxy& p, const WriteLedger& ledger, const std::string& method,
                                      const std::string& path) {
  EXPECT_EQ(ledger.rows(), 1u) << "stored once";
  const auto ids = p.idsSent(method, path);
  ASSERT_GE(ids.size(), 2u) << "the write went again";
  for (const auto& id : ids) {
    EXPECT_FALSE(id.empty());
    EXPECT_EQ(id, ids.front()) << "the retry is the same submission";
  }
}

inline std::string writeSpoilName(const WriteSpoilCase& c) { return c.name; }
