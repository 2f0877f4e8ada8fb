// The replies a list screen must take as a failed load, never as an empty list: an HTTP error
// (carrying the route's good body), bodies that are not a JSON object, and envelopes of status 0
// whose "result" is null, missing or of another kind than the list's. Screen tests run each of
// them against each list (TEST_P over faultyReplies()).
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "FixtureServer.h"
#include "foundation/RunLoop.h"
#include "widgets/ProgressHUD.h"

// What a list's "result" is when its load succeeds: an array of rows, or an object holding them.
enum class ResultKind { Array, Object };

struct FaultyReply {
  enum class Kind {
    Http500, HtmlPage, TruncatedJson, EmptyBody, TopLevelArray,
    ResultNull, ResultMissing, ResultText, ResultOtherKind,
  };
  Kind kind;
  const char* name;
};

inline const std::vector<FaultyReply>& faultyReplies() {
  using K = FaultyReply::Kind;
  static const std::vector<FaultyReply> all = {
      {K::Http500, "Http500"},
      {K::HtmlPage, "HtmlPage"},
      {K::TruncatedJson, "TruncatedJson"},
      {K::EmptyBody, "EmptyBody"},
      {K::TopLevelArray, "TopLevelArray"},
      {K::ResultNull, "ResultNull"},
      {K::ResultMissing, "ResultMissing"},
      {K::ResultText, "ResultText"},
      {K::ResultOtherKind, "ResultOtherKind"},
  };
  return all;
}

inline std::string faultyReplyName(const ::testing::TestParamInfo<FaultyReply>& info) { return info.param.name; }

// From now on `method` `path` answers with `fault`. The HTTP error and the body faults keep the
// route's own answer underneath (restore it with setFault None); the envelope faults replace it.
inline void serveFaulty(FixtureServer& server, const std::string& method, const std::string& path,
                        const FaultyReply& fault, ResultKind kind) {
  using K = FaultyReply::Kind;
  using Fault = FixtureServer::Fault;
  const auto envelope = [&](const nlohmann::json& result) {
    server.setFault(method, path, Fault::None);
    nlohmann::json body = {{"status", 0}, {"msg", ""}};
    if (!result.is_discarded()) body["result"] = result;
    server.on(method, path, body);
  };
  switch (fault.kind) {
    case K::Http500: server.setFault(method, path, Fault::Status500); break;
    case K::HtmlPage:
      server.setFault(method, path, Fault::None);
      server.on(method, path, [](const FixtureServer::Request&) {
        return FixtureServer::Reply{200, "text/html", "<html><body><h1>502 Bad Gateway</h1></body></html>"};
      });
      break;
    case K::TruncatedJson: server.setFault(method, path, Fault::InvalidJson); break;
    case K::EmptyBody: server.setFault(method, path, Fault::EmptyBody); break;
    case K::TopLevelArray: server.setFault(method, path, Fault::TopLevelArray); break;
    case K::ResultNull: envelope(nullptr); break;
    case K::ResultMissing: envelope(nlohmann::json(nlohmann::json::value_t::discarded)); break;
    case K::ResultText: envelope("服务器繁忙"); break;
    case K::ResultOtherKind:
      envelope(kind == ResultKind::Array ? nlohmann::json{{"list", nlohmann::json::array()}}
                                         : nlohmann::json::array());
      break;
  }
}

// The status indicator shows `text`; it is then taken away and a second lets its going finish.
inline void expectSaid(const std::string& text) {
  auto hud = ui::ProgressHUD::current();
  ASSERT_TRUE(hud && ui::ProgressHUD::isVisible());
  EXPECT_EQ(hud->status(), text);
  ui::ProgressHUD::dismiss();
  fnd::RunLoop::main().runFor(1);
}
