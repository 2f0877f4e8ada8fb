// The connection watcher's limits: one reading of a head, body limits decided from the head, the
// shared body budget and the cap on open connections. One worker, so a request that holds it keeps
// every other waiting.
#include "RawHttp.h"
#include "ServerHarness.h"
#include "Store.h"
#include "resources/PictureCache.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace bexo::server::testing {
namespace {

// Generous: only a guard against a hang, never a measure.
constexpr int kHangGuardSeconds = 60;

int connectTo(int port) {
  int fd = connectLoopback(port, kHangGuardSeconds);
  EXPECT_GE(fd, 0);
  return fd;
}

void sendText(int fd, const std::string& text) {
  EXPECT_EQ(send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
}

bool stillOpen(int fd) {
  char byte;
  return recv(fd, &byte, 1, MSG_DONTWAIT) < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

class ConnectionLimits : public ServerHarness {
 protected:
  void SetUp() override {}  // each test starts the server with its limits

  // One worker (a request that holds it keeps the others waiting), on the real clock as a running
  // server is.
  void start(std::size_t maxConnections = 256, std::size_t bodyBudget = 64 * 1024 * 1024) {
    startServer(false, false, [&](ServerOptions& options) {
      options.threads = 1;
      options.maxConnections = maxConnections;
      options.bodyBudget = bodyBudget;
      options.clock = {};
    });
  }

  // A request on a connection of its own, answered and closed.
  std::string exchange(const std::string& request) {
    int fd = connectTo(port_);
    sendText(fd, request);
    std::string reply = readToClose(fd);
    close(fd);
    return reply;
  }
  std::string fresh() { return exchange("GET /rest/3.0/activity/list/ HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"); }
};

const std::string kPost = "POST /no/such/page HTTP/1.1\r\nHost: 127.0.0.1\r\n";

// A length that is not 1*DIGIT, or given twice with two values, is refused from the head (400, an
// envelope, closed): it never reaches the worker, which would wait for a body that is not coming.
TEST_F(ConnectionLimits, AHeadReadOneWayOnlyIsRefusedAtOnce) {
  start();
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"a sign", "Content-Length: +1\r\n"},
      {"a negative length", "Content-Length: -1\r\n"},
      {"hexadecimal", "Content-Length: 0x1\r\n"},
      {"empty", "Content-Length:\r\n"},
      {"a list", "Content-Length: 1 ,1\r\n"},
      {"two values in a list", "Content-Length: 1, 2\r\n"},
      {"two values in two fields", "Content-Length: 1\r\nContent-Length: 2\r\n"},
      {"an escape", "Content-Length: %31\r\n"},
      {"a blank before the colon", "Content-Length : 1\r\n"},
      {"a folded line", "Content-Length:\r\n 1\r\n"},
      {"a line ended by LF alone", "X-A: b\nContent-Length: 1\r\n"},
  };
  for (const auto& [name, lines] : cases) {
    SCOPED_TRACE(name);
    std::vector<int> bad;
    for (int i = 0; i < 16; ++i) {
      bad.push_back(connectTo(port_));
      sendText(bad.back(), kPost + lines + "\r\n");
    }
    std::string reply = fresh();
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply.substr(0, 100);
    for (int fd : bad) {
      std::string refusal = readToClose(fd);  // to the close: the server closed it
      EXPECT_EQ(refusal.rfind("HTTP/1.1 400", 0), 0u) << refusal.substr(0, 100);
      EXPECT_NE(refusal.find(R"("status":400002)"), std::string::npos) << refusal;
      close(fd);
    }
  }
}

// A length with leading zeros is its value: the body is gathered before a worker takes the request,
// and the request that follows it on the connection is read from where the body ends.
TEST_F(ConnectionLimits, LeadingZerosAreTheLengthsValue) {
  start();
  std::vector<int> slow;
  for (int i = 0; i < 16; ++i) {
    slow.push_back(connectTo(port_));
    sendText(slow.back(), kPost + "Content-Length: 0000000003\r\n\r\nx=");
  }
  std::string reply = fresh();  // the worker is free: the bodies are still being waited for
  EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply.substr(0, 100);
  for (int fd : slow) {
    EXPECT_TRUE(stillOpen(fd));
    sendText(fd, "1GET /no/such/other HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    std::string answers = readToClose(fd);
    EXPECT_EQ(answers.rfind("HTTP/1.1 404", 0), 0u) << answers.substr(0, 100);
    EXPECT_NE(answers.find("HTTP/1.1 404", 10), std::string::npos) << "the second request: " << answers;
    close(fd);
  }
}

// A body over its route's limit is refused from the head, before it is sent: the forms and the API
// take kilobytes, only the upload route 16 MiB.
TEST_F(ConnectionLimits, ABodyOverItsRoutesLimitIsRefusedFromTheHead) {
  start();
  struct Case {
    const char* target;
    std::size_t length;
    bool refused;
  };
  const Case cases[] = {
      {"/page/device/hand.html?token=x", 16 * 1024 * 1024 - 1, true},
      {"/page/device/hand.html", 8 * 1024 + 1, true},
      {"/rest/3.0/user/jpush/", 32 * 1024 + 1, true},
      {"/%72est/3.0/user/jpush/", 32 * 1024 + 1, true},
      {"/u/no/such.png", 8 * 1024 + 1, true},
      {"/upload/flhzyi", 16 * 1024 * 1024 + 1, true},
      {"/upload/flhzyi", 16 * 1024 * 1024, false},
      {"/rest/3.0/user/jpush/", 32 * 1024, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + std::to_string(c.length));
    int fd = connectTo(port_);
    sendText(fd, std::string("POST ") + c.target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                     std::to_string(c.length) + "\r\n\r\n");
    if (c.refused) {
      std::string reply = readToClose(fd);
      EXPECT_EQ(reply.rfind("HTTP/1.1 413", 0), 0u) << reply.substr(0, 100);
      EXPECT_NE(reply.find(R"("status":400002)"), std::string::npos) << reply;
    } else {
      std::string reply = fresh();  // answered meanwhile: the head was taken, its body awaited
      EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply.substr(0, 100);
      EXPECT_TRUE(stillOpen(fd));
    }
    close(fd);
  }
}

// Bodies over 64 KiB draw on one budget; past it a request is refused from its head with 503 and
// Retry-After, and a body's share comes back once its connection is done.
TEST_F(ConnectionLimits, BodiesPastTheSharedBudgetAreRefusedForNow) {
  start(256, 1024 * 1024);
  const std::string head = "POST /upload/flhzyi HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 700000\r\n";
  int first = connectTo(port_);
  sendText(first, head + "Connection: close\r\n\r\nabc");
  std::string busy = exchange(head + "\r\n");
  EXPECT_EQ(busy.rfind("HTTP/1.1 503", 0), 0u) << busy.substr(0, 100);
  EXPECT_NE(busy.find("Retry-After: 5\r\n"), std::string::npos) << busy;
  // A small body takes nothing from the budget.
  EXPECT_EQ(exchange(kPost + "Connection: close\r\nContent-Length: 3\r\n\r\nx=1").rfind("HTTP/1.1 404", 0), 0u);
  // The first body, whole: answered (not a picture form), closed, its share given back.
  sendText(first, std::string(700000 - 3, 'a'));
  std::string answer = readToClose(first);  // "Connection" is not kept past a refused upload
  close(first);
  EXPECT_EQ(answer.rfind("HTTP/1.1 400", 0), 0u) << answer.substr(0, 100);
  std::string again = exchange(head + "Connection: close\r\n\r\n" + std::string(700000, 'a'));
  EXPECT_EQ(again.rfind("HTTP/1.1 400", 0), 0u) << again.substr(0, 100);
}

// Past the cap on open connections the oldest idle one is closed; the new one is served.
TEST_F(ConnectionLimits, PastTheCapTheOldestIdleConnectionIsClosed) {
  start(4);
  std::vector<int> idle;
  for (int i = 0; i < 4; ++i) idle.push_back(connectTo(port_));
  // A sending connection is kept over idle ones; answered, the last one shows all four are watched.
  sendText(idle[3], "GET /no/such/page HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  std::string answer;
  for (char buf[512]; answer.find("Not Found\n") == std::string::npos;) {
    ssize_t n = recv(idle[3], buf, sizeof buf, 0);
    ASSERT_GT(n, 0) << answer;
    answer.append(buf, static_cast<std::size_t>(n));
  }
  std::string reply = fresh();
  EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply.substr(0, 100);
  EXPECT_EQ(readToClose(idle[0]), "");  // closed without a word
  EXPECT_TRUE(stillOpen(idle[1]));
  EXPECT_TRUE(stillOpen(idle[2]));
  EXPECT_TRUE(stillOpen(idle[3]));
  for (int fd : idle) close(fd);
}

// A stored picture is held once and every reply of it shares the buffer until the stored one
// changes; past the bound on buffers alive, one not in memory waits.
TEST(PictureCache, OneBufferIsSharedWhileTheStoredPictureIsUnchanged) {
  char tmpl[] = "/tmp/bexo-pictures-test-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  {
    Store store(dir + "/server.db");
    auto put = [&](const std::string& path, const std::string& data) {
      store.transact([&](Db& db) {
        db.query("INSERT OR REPLACE INTO images (path, content_type, data, time) VALUES (?, 'image/png', ?, 0)", path,
                 Blob{data})
            .run();
      });
    };
    PictureCache cache(10);
    put("/a.png", "one");
    auto a = cache.get(store, "/a.png");
    auto b = cache.get(store, "/a.png");
    ASSERT_EQ(a.state, PictureCache::Picture::State::Found);
    EXPECT_EQ(*a.data, "one");
    EXPECT_EQ(a.contentType, "image/png");
    EXPECT_EQ(a.data.get(), b.data.get());
    put("/a.png", "two!");
    auto c = cache.get(store, "/a.png");
    EXPECT_EQ(*c.data, "two!");
    EXPECT_EQ(*a.data, "one");  // still whole for the replies sending it
    EXPECT_EQ(cache.get(store, "/none.png").state, PictureCache::Picture::State::Missing);

    put("/b.png", "eightbyt");
    EXPECT_EQ(cache.get(store, "/b.png").state, PictureCache::Picture::State::Busy);  // 3 + 4 held, 8 more
    a = b = c = {};
    auto d = cache.get(store, "/b.png");
    ASSERT_EQ(d.state, PictureCache::Picture::State::Found);
    EXPECT_EQ(*d.data, "eightbyt");
    EXPECT_EQ(cache.liveBytes(), 8u);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace bexo::server::testing
