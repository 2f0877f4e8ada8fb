// Hostile and heavy input: the server answers every request and keeps running.
#include "RawHttp.h"
#include "ServerHarness.h"

#include <poll.h>

#include <cerrno>
#include <thread>

namespace bexo::server::testing {
namespace {

using Robustness = ServerHarness;

TEST_F(Robustness, MalformedAndBinaryParametersGetEnvelopes) {
  std::string token = tokenFor("13912345678");
  std::string binary;
  for (int c = 0; c < 256; ++c) binary.push_back(static_cast<char>(c));
  const std::pair<std::string, int> values[] = {
      {binary, 400002},                             // control characters, NUL first: never stored
      {std::string("\xff\xfe\xc3\x28", 4), 0},  // invalid UTF-8
      {std::string(7000, 'x'), 400002},           // past its 64 characters
      {"%", 0},
  };
  for (const auto& [value, status] : values) {
    auto reply = api("POST", "/rest/3.0/user/jpush/", {{"token", token}, {"registration_id", value}});
    EXPECT_EQ(reply["status"], status);
  }
  // Raw targets with broken escapes: answered (sign error or envelope), never a crash.
  for (const char* target : {"/rest/3.0/user/jpush/?token=%&registration_id=%zz%", "/rest/3.0/user/jpush/?%%%%=&&==",
                             "/rest/3.0/user/jpush/?%00=%00", "/rest/3.0/%zz/?a=b", "/%ff%fe"}) {
    auto res = raw("POST", target, {{"sign", "x"}});
    ASSERT_TRUE(res) << target;
    EXPECT_TRUE(res->status == 200 || res->status == 404 || res->status == 405) << target << " " << res->status;
  }
  // Invalid UTF-8 in a reply field still gives valid JSON.
  auto weird = api("PUT", "/rest/3.0/user/info/", {{"token", token}, {"user_name", std::string("a\xff\xfe", 3)}});
  EXPECT_EQ(weird["status"], 0);
  EXPECT_EQ(weird["result"]["user_name"], "a\uFFFD\uFFFD");
  // Still serving.
  EXPECT_EQ(api("POST", "/rest/3.0/user/jpush/", {{"token", token}, {"registration_id", "ok"}})["status"], 0);
}

TEST_F(Robustness, OverlongRequestLineIsRefusedNotFatal) {
  // A long line reaches the handler, which says what is wrong with the field.
  const std::string longPhone = std::string(20000, '1');
  EXPECT_EQ(statusFrom("", "/rest/3.0/user/verification/", {{"phone", longPhone}}), 400002);
  // A head past the server's limit is refused (the client may see the close before the answer).
  auto res = raw("GET", "/rest/3.0/user/verification/?phone=" + std::string(70000, '1'));
  if (res) {
    EXPECT_EQ(res->status, 414);
    EXPECT_EQ(nlohmann::json::parse(res->body, nullptr, false).value("status", -1), 400002) << res->body;
  }
  EXPECT_EQ(api("GET", "/rest/3.0/user/verification/", {{"phone", "13912345678"}})["status"], 0);
}

TEST_F(Robustness, ManyClientsAtOnceAllSucceed) {
  constexpr int kClients = 12;
  constexpr int kRounds = 25;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kClients; ++i) {
    threads.emplace_back([&, i] {
      std::string phone = "1391234" + std::to_string(5000 + i);
      auto login = api("POST", "/rest/3.0/user/login/phone/", {{"phone", phone}, {"verification", "000000"}});
      if (login["status"] != 450101) ++failures;  // no code issued yet
      // Codes for other phones of the client's (one phone gets five an hour), each client from its
      // own address (one address gets 30 an hour).
      const std::string from = "127.0.1." + std::to_string(1 + i);
      for (int r = 0; r < kRounds; ++r) {
        std::string other = "1381234" + std::to_string(5000 + i * kRounds + r);
        if (statusFrom(from, "/rest/3.0/user/verification/", {{"phone", other}}) != 0) ++failures;
      }
      if (api("GET", "/rest/3.0/user/verification/", {{"phone", phone}})["status"] != 0) ++failures;
      std::string code = loggedCode(phone);
      auto ok = api("POST", "/rest/3.0/user/login/phone/", {{"phone", phone}, {"verification", code}});
      if (ok["status"] != 0) {
        ++failures;
        return;
      }
      for (int r = 0; r < kRounds; ++r) {
        auto res = signedCall("POST", "/rest/3.0/user/jpush/",
                              {{"token", ok["result"]["token"].get<std::string>()}, {"registration_id", phone + std::to_string(r)}});
        if (!res || nlohmann::json::parse(res->body)["status"] != 0) ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM users"), kClients);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM users WHERE registration_id LIKE '%24'"), kClients);
}

// Twice as many connections as the server has workers, each trickling a request's head a byte at a
// time, do not keep a fresh request from its answer.
// Slow senders, however they hold their request open, leave room for a fresh request.
TEST_F(Robustness, SlowConnectionsLeaveRoomForAFreshRequest) {
  struct Case {
    const char* name;
    std::string atOnce;   // sent as the connection opens
    std::string trickle;  // then a byte at a time, over and over
    std::string refusal;  // what the server answers at once before closing; "": it keeps waiting
  };
  const std::string post = "POST /rest/3.0/user/login/phone/ HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  const std::string upload = "POST /upload/flhzyi HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  const std::string form = "POST /page/device/hand.html HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  const std::vector<Case> cases = {
      {"a head", "", "GET /rest/3.0/activity/list/ HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ", ""},
      {"a chunked body", post + "Transfer-Encoding: chunked\r\n\r\n", "1\r\na\r\n", "HTTP/1.1 411"},
      {"a body after 100-continue", upload + "Expect: 100-continue\r\nContent-Length: 1000000\r\n\r\n", "a",
       "HTTP/1.1 100 Continue"},
      {"a body over a mebibyte", upload + "Content-Length: 1500000\r\n\r\n", "a", ""},
      {"a form's body past its limit", form + "Content-Length: 16777215\r\n\r\n", "a", "HTTP/1.1 413"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    constexpr int kSlow = 32;
    std::vector<int> slow;
    for (int i = 0; i < kSlow; ++i) {
      int fd = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_port = htons(static_cast<uint16_t>(port_));
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
      send(fd, c.atOnce.data(), c.atOnce.size(), MSG_NOSIGNAL);
      slow.push_back(fd);
    }
    std::atomic<bool> done{false};
    std::thread trickle([&] {
      // Past the head, the slow header only grows; a body's bytes repeat.
      const bool head = c.atOnce.empty();
      for (std::size_t at = 0; !done; ++at) {
        char byte = head ? (at < c.trickle.size() ? c.trickle[at] : 'a') : c.trickle[at % c.trickle.size()];
        for (int fd : slow) send(fd, &byte, 1, MSG_NOSIGNAL);  // the server may have dropped it: fine
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // every slow request has begun

    auto fresh = client();
    fresh->set_read_timeout(60);  // a hang guard only
    auto res = fresh->Get("/rest/3.0/activity/list/");
    done = true;
    trickle.join();
    // Answered while every slow sender was still being waited for, not once time-outs dropped them.
    int open = 0;
    for (int fd : slow) {
      char buf[64] = {};
      ssize_t n = recv(fd, buf, sizeof buf - 1, MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) ++open;
      if (!c.refusal.empty()) {
        EXPECT_EQ(std::string(buf).rfind(c.refusal, 0), 0u) << buf;
      }
      close(fd);
    }
    ASSERT_TRUE(res) << "no answer while the slow connections were open";
    EXPECT_EQ(res->status, 200);
    if (c.refusal.empty()) {
      EXPECT_EQ(open, kSlow);
    }
  }
}

// How many whole HTTP answers a stream holds, each as long as its Content-Length; -1 when it does
// not end where an answer ends.
int wholeAnswers(const std::string& stream) {
  int answers = 0;
  for (std::size_t at = 0; at < stream.size(); ++answers) {
    std::size_t headEnd = stream.find("\r\n\r\n", at);
    if (headEnd == std::string::npos) return -1;
    std::size_t length = stream.find("Content-Length: ", at);
    if (length == std::string::npos || length > headEnd) return -1;
    at = headEnd + 4 + std::stoul(stream.substr(length + 16, headEnd - length - 16));
    if (at > stream.size()) return -1;
  }
  return answers;
}

// Twice as many connections as the server has workers send request after request and read none of
// the answers, so the socket takes no more of them; a fresh request is still answered at once, not
// once the writes to them have timed out and cut their answers short.
TEST_F(Robustness, SlowReadersLeaveRoomForAFreshRequest) {
  constexpr int kSlow = 32;
  // Two answers of a quarter mebibyte each: far more than the sockets between them hold.
  server_->store().transact([](Db& db) {
    db.query("INSERT INTO images (path, content_type, data, time) VALUES ('/u/large.png', 'image/png', ?, 0)",
             Blob{std::string(256 * 1024, 'x')})
        .run();
  });
  std::string requests;
  for (int i = 0; i < 2; ++i) requests += "GET /u/large.png HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  std::vector<int> slow;
  for (int i = 0; i < kSlow; ++i) {
    int fd = connectLoopback(port_, 60, nullptr, 2048);  // the server's sends to it soon block
    ASSERT_GE(fd, 0);
    ASSERT_EQ(send(fd, requests.data(), requests.size(), MSG_NOSIGNAL), static_cast<ssize_t>(requests.size()));
    slow.push_back(fd);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // every slow reader's socket is full

  auto fresh = client();
  fresh->set_read_timeout(60);  // a hang guard only
  auto res = fresh->Get("/rest/3.0/activity/list/");
  ASSERT_TRUE(res) << "no answer while the slow readers were open";
  EXPECT_EQ(res->status, 200);
  // Read now, all at once, every slow reader gets its answers whole: none was cut short by a write
  // time-out. Reading ends once each connection has both answers or has closed; the deadline only
  // guards against a hang.
  constexpr int kAnswers = 2;
  std::vector<std::string> streams(kSlow);
  std::vector<pollfd> fds;
  for (int fd : slow) fds.push_back(pollfd{fd, POLLIN, 0});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto reading = [&] {
    for (std::size_t i = 0; i < fds.size(); ++i)
      if (fds[i].fd >= 0 && wholeAnswers(streams[i]) != kAnswers) return true;
    return false;
  };
  while (reading() && std::chrono::steady_clock::now() < deadline) {
    if (poll(fds.data(), fds.size(), 1000) <= 0) continue;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || !fds[i].revents) continue;
      char buf[16384];
      ssize_t n = recv(fds[i].fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) streams[i].append(buf, static_cast<std::size_t>(n));
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) fds[i].fd = -1;  // closed
    }
  }
  int whole = 0;
  for (std::size_t i = 0; i < slow.size(); ++i) {
    if (wholeAnswers(streams[i]) == kAnswers) ++whole;
    close(slow[i]);
  }
  EXPECT_EQ(whole, kSlow);
}

// A client that asks for "100 Continue" gets it, then its answer once the body is in.
TEST_F(Robustness, ABodyAfterContinueIsAnsweredOnce) {
  const std::string body = "x=1";
  std::string reply = rawExchange(port_, "POST /no/such/page HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\n"
                                         "Content-Length: 3\r\nConnection: close\r\n\r\n" + body);
  EXPECT_EQ(reply.rfind("HTTP/1.1 100 Continue\r\n\r\n", 0), 0u) << reply.substr(0, 200);
  EXPECT_EQ(reply.find("100 Continue", 10), std::string::npos) << "answered twice";
  EXPECT_NE(reply.find("HTTP/1.1 404"), std::string::npos) << reply.substr(0, 200);
}

// A client may keep its connection and send its next request at once, even before the answer.
TEST_F(Robustness, KeptAndPipelinedConnectionsAreServedInOrder) {
  auto kept = client();
  kept->set_keep_alive(true);
  for (int i = 0; i < 3; ++i) {
    auto res = kept->Get(("/rest/3.0/activity/" + std::to_string(i) + "/").c_str());
    ASSERT_TRUE(res) << i;
    EXPECT_EQ(res->status, 404) << i;
  }
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  std::string reply = rawExchange(port_, "GET /rest/3.0/activity/list/ HTTP/1.1\r\n" + host + "\r\n" +
                                             "GET /no/such/page HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n");
  auto first = reply.find("HTTP/1.1 200"), second = reply.find("HTTP/1.1 404");
  EXPECT_NE(first, std::string::npos) << reply.substr(0, 200);
  EXPECT_NE(second, std::string::npos) << reply.substr(0, 200);
  EXPECT_LT(first, second);
}

}  // namespace
}  // namespace bexo::server::testing
