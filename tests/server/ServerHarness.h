// Runs the stand-in server in-process on 127.0.0.1 (free port) over a temporary
// database, with a settable clock and the log captured, and talks to it as the app
// does: parameters in the query, the signature in the "sign" header.
#pragma once

#include "BexoServer.h"
#include "Signature.h"
#include "Text.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace bexo::server::testing {

// The harness clock's first day, 2016-05-07, at 00:00 China time (UTC+8).
inline constexpr std::int64_t kMay7 = 1462550400;

// Query text with every key and value escaped, "&"-joined, in key order.
inline std::string queryText(const Params& params) {
  std::string q;
  for (const auto& [k, v] : params) {
    if (!q.empty()) q += '&';
    q += percentEncode(k);
    q += '=';
    q += percentEncode(v);
  }
  return q;
}

class ServerHarness : public ::testing::Test {
 protected:
  void SetUp() override { startServer(false); }

  void TearDown() override {
    server_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // `adjust` changes the options last (limits, or the real clock back).
  void startServer(bool seedDemo, bool verbose = false, const std::function<void(ServerOptions&)>& adjust = {}) {
    server_.reset();
    if (dir_.empty()) {
      char tmpl[] = "/tmp/bexo-server-test-XXXXXX";
      ASSERT_NE(mkdtemp(tmpl), nullptr);
      dir_ = tmpl;
    }
    ServerOptions options;
    options.dbPath = dir_ + "/server.db";
    options.port = 0;
    options.seedDemo = seedDemo;
    options.verbose = verbose;
    options.logSink = [this](const std::string& line) {
      std::lock_guard<std::mutex> lock(logMutex_);
      log_.push_back(line);
    };
    options.clock = [this] { return now_.load(); };
    // Seeded: a test's random draws are the same on every run.
    options.random = [this](std::uint64_t bound) -> std::uint64_t {
      std::lock_guard<std::mutex> lock(randomMutex_);
      return bound ? std::uniform_int_distribution<std::uint64_t>(0, bound - 1)(random_) : 0;
    };
    if (adjust) adjust(options);
    server_ = std::make_unique<BexoServer>(options);
    port_ = server_->start();
  }

  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // `from`: the loopback address the client connects from (127.0.0.1 when empty).
  std::unique_ptr<httplib::Client> client(const std::string& from = "") const {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
    c->set_url_encode(false);  // targets are escaped here, exactly as given
    c->set_read_timeout(10);
    if (!from.empty()) c->set_interface(from);
    return c;
  }

  // Sends `target` as it stands, with the given headers.
  httplib::Result raw(const std::string& method, const std::string& target, const httplib::Headers& headers = {}) {
    auto c = client();
    if (method == "GET") return c->Get(target.c_str(), headers);
    if (method == "POST") return c->Post(target.c_str(), headers, "", "application/x-www-form-urlencoded");
    if (method == "PUT") return c->Put(target.c_str(), headers, "", "application/x-www-form-urlencoded");
    return c->Delete(target.c_str(), headers);
  }

  // A request signed as the app signs it.
  httplib::Result signedCall(const std::string& method, const std::string& path, const Params& params) {
    std::string sign = signature(method, origin() + path, params);
    std::string target = params.empty() ? path : path + "?" + queryText(params);
    return raw(method, target, {{"sign", sign}});
  }

  // The status of a signed GET sent from another loopback address (-1 without a JSON reply).
  int statusFrom(const std::string& from, const std::string& path, const Params& params) {
    std::string target = path + "?" + queryText(params);
    auto res = client(from)->Get(target.c_str(), {{"sign", signature("GET", origin() + path, params)}});
    auto body = res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
    return body.is_object() ? body.value("status", -1) : -1;
  }

  // The envelope of a signed request (fails the test on a transport error or non-JSON).
  nlohmann::json api(const std::string& method, const std::string& path, const Params& params) {
    auto res = signedCall(method, path, params);
    if (!res) {
      ADD_FAILURE() << method << " " << path << ": no reply";
      return nlohmann::json();
    }
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
    auto body = nlohmann::json::parse(res->body, nullptr, false);
    EXPECT_TRUE(body.is_object()) << res->body;
    return body;
  }

  // The last verification code the server logged for `phone`.
  std::string loggedCode(const std::string& phone) {
    std::lock_guard<std::mutex> lock(logMutex_);
    std::regex re("verification code \\((sms|voice|bind)\\) for " + phone + ": ([0-9]{6})");
    for (auto it = log_.rbegin(); it != log_.rend(); ++it) {
      std::smatch m;
      if (std::regex_search(*it, m, re)) return m[2];
    }
    return "";
  }

  std::vector<std::string> logLines() {
    std::lock_guard<std::mutex> lock(logMutex_);
    return log_;
  }

  std::size_t logCount() {
    std::lock_guard<std::mutex> lock(logMutex_);
    return log_.size();
  }

  // Signs `phone` in through a fresh text-message code; returns the login envelope.
  nlohmann::json loginByPhone(const std::string& phone) {
    auto sent = api("GET", "/rest/3.0/user/verification/", {{"phone", phone}});
    EXPECT_EQ(sent["status"], 0) << sent;
    return api("POST", "/rest/3.0/user/login/phone/", {{"phone", phone}, {"verification", loggedCode(phone)}});
  }

  std::string tokenFor(const std::string& phone) { return loginByPhone(phone)["result"]["token"]; }

  struct WeChatGrant {
    std::string accessToken, openId;
  };
  // What the WeChat stand-in hands the app for an authorisation code (the same code, the same user).
  WeChatGrant wechatGrant(const std::string& code) {
    auto res = client()->Get(("/sns/oauth2/access_token?code=" + percentEncode(code)).c_str());
    auto body = res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
    EXPECT_TRUE(body.contains("access_token")) << code;
    return {body.value("access_token", ""), body.value("openid", "")};
  }

  // The WeChat login's parameters as the app sends them for a grant.
  static Params wechatLogin(const WeChatGrant& grant, const std::string& name = "微信小明") {
    return {{"type", "2"},  {"open_id", grant.openId}, {"access_token", grant.accessToken},
            {"name", name}, {"sex", "1"},              {"portrait", "http://example.invalid/head.png"}};
  }

  std::int64_t scalar(const std::string& sql, const std::string& arg = "") {
    return server_->store().transact([&](Db& db) { return arg.empty() ? db.scalar(-1, sql) : db.scalar(-1, sql, arg); });
  }

  std::string dir_;
  std::unique_ptr<BexoServer> server_;
  int port_ = 0;
  std::atomic<std::int64_t> now_{1462579200};  // 2016-05-07 08:00 China time
  std::mutex logMutex_;
  std::mutex randomMutex_;
  std::mt19937_64 random_{20160507};
  std::vector<std::string> log_;
};

}  // namespace bexo::server::testing
