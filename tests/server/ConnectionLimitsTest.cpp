// The connection watcher's limits: one reading of a head, body limits decided from the head, the
// shared body budget and the cap on open connections. One worker, so a request that holds it keeps
// every other waiting.
#include "Md5.h"
#include "RawHttp.h"
#include "ServerHarness.h"
#include "Store.h"
#include "UploadForm.h"
#include "resources/PictureCache.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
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

// A PNG of noise, which does not compress: about side * side * 3 bytes.
std::string noisePng(int side) {
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, side, side);
  guchar* px = gdk_pixbuf_get_pixels(pb);
  std::uint32_t seed = 20160507;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side * 3; ++x)
      px[y * gdk_pixbuf_get_rowstride(pb) + x] = static_cast<guchar>((seed = seed * 1103515245u + 12345u) >> 24);
  gchar* buf = nullptr;
  gsize size = 0;
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pb, &buf, &size, "png", nullptr, nullptr));
  std::string out(buf, size);
  g_free(buf);
  g_object_unref(pb);
  return out;
}

// Sends what the server takes of `text`, however it ends (it may refuse and close).
void sendAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool stillOpen(int fd) {
  char byte;
  return recv(fd, &byte, 1, MSG_DONTWAIT) < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

// The server's limits, as a test sets them; the defaults are a running server's.
struct Limits {
  std::size_t maxConnections = 256;
  std::size_t bodyBudget = 64 * 1024 * 1024;
  std::size_t pictureMemory = 96 * 1024 * 1024;
  std::chrono::milliseconds headTime{10000}, bodyWindow{10000}, writeTime{10000};
  std::size_t bodyRate = 4096;
};

class ConnectionLimits : public ServerHarness {
 protected:
  void SetUp() override {}  // each test starts the server with its limits

  // One worker (a request that holds it keeps the others waiting), on the real clock as a running
  // server is.
  void start(const Limits& limits = {}) {
    startServer(false, false, [&](ServerOptions& options) {
      options.threads = 1;
      options.maxConnections = limits.maxConnections;
      options.bodyBudget = limits.bodyBudget;
      options.pictureMemory = limits.pictureMemory;
      options.headTime = limits.headTime;
      options.bodyWindow = limits.bodyWindow;
      options.writeTime = limits.writeTime;
      options.bodyRate = limits.bodyRate;
      options.clock = {};
    });
  }

  // The whole request of a user's upload of `file`, as the app sends it, under a key of its own.
  std::string uploadRequest(const std::string& file) {
    if (token_.empty()) {
      auto login = loginByPhone("13912345678");
      token_ = login["result"]["token"];
      userId_ = login["result"]["user_id"];
    }
    std::string id = std::to_string(userId_);
    std::string key = "/u/" + md5Hex(id).substr(0, 2) + "/" + id + "/m/201605/" + std::to_string(++uploads_) + ".png";
    std::string policy = bexo::testing::base64(R"({"bucket":"flhzyi","save-key":")" + key + R"(","expiration":)" +
                                               std::to_string(time(nullptr) + 1800) + "}");
    const std::string boundary = "bexo-upload-boundary";
    std::string body;
    auto field = [&](const std::string& name, const std::string& value, const std::string& extra = "") {
      body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"" + extra + "\r\n\r\n" + value +
              "\r\n";
    };
    field("policy", policy);
    field("signature", md5Hex(policy + "&" + bexo::testing::kUploadFormSecret));
    field("save-key", key);
    field("token", token_);
    field("file", file, "; filename=\"photo.png\"\r\nContent-Type: image/png");
    body += "--" + boundary + "--\r\n";
    return "POST /upload/flhzyi HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: multipart/form-data; "
           "boundary=" + boundary + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }

  void storePicture(const std::string& path, const std::string& data) {
    server_->store().transact([&](Db& db) {
      db.query("INSERT OR REPLACE INTO images (path, content_type, data, time) VALUES (?, 'image/png', ?, 0)", path,
               Blob{data})
          .run();
    });
  }

  std::string token_;
  std::int64_t userId_ = 0;
  int uploads_ = 0;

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

// Heads whose bodies never come hold none of the body budget: it counts bytes received, not
// declared, so four heads of the largest upload leave room for a user's upload.
TEST_F(ConnectionLimits, HeadsWithoutTheirBodiesLeaveRoomForUploads) {
  start();
  std::string upload = uploadRequest(noisePng(200));  // over 64 KiB: it draws on the budget
  std::vector<int> heads;
  for (int i = 0; i < 4; ++i) {
    heads.push_back(connectTo(port_));
    sendText(heads.back(), "POST /upload/flhzyi HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 16777000\r\n\r\n");
  }
  EXPECT_EQ(fresh().rfind("HTTP/1.1 200", 0), 0u);  // the heads have been read
  std::string reply = exchange(upload);
  EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply.substr(0, 300);
  EXPECT_NE(reply.find(R"("code":200)"), std::string::npos) << reply.substr(0, 300);
  for (int fd : heads) {
    EXPECT_TRUE(stillOpen(fd));
    close(fd);
  }
}

// The bytes received of bodies over 64 KiB draw on one budget, of which one client address holds a
// quarter. Of bodies that together pass its address's quarter or the budget, the one that passes
// it is refused for now (503, Retry-After, closed) and the others are served once whole.
TEST_F(ConnectionLimits, ReceivedBodiesDrawOnTheBudgetAndOneAddressOnAQuarterOfIt) {
  start({.bodyBudget = 1024 * 1024});
  struct Case {
    const char* name;
    std::vector<const char*> from;
    std::size_t length, sent;  // each body's declared length, and what is sent of it at first
  };
  const Case cases[] = {
      {"two bodies from one address past its quarter", {"127.0.0.2", "127.0.0.2"}, 250000, 200000},
      {"five addresses past the budget", {"127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6", "127.0.0.7"}, 240000,
       225000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> fds;
    for (const char* from : c.from) {
      fds.push_back(connectLoopback(port_, kHangGuardSeconds, from));
      ASSERT_GE(fds.back(), 0) << from;
      sendAll(fds.back(), "POST /upload/flhzyi HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: " +
                              std::to_string(c.length) + "\r\n\r\n" + std::string(c.sent, 'a'));
    }
    // One is refused; the guard only ends a wait that would never end.
    std::vector<pollfd> polled;
    for (int fd : fds) polled.push_back(pollfd{fd, POLLIN, 0});
    ASSERT_GT(poll(polled.data(), polled.size(), kHangGuardSeconds * 1000), 0) << "none refused";
    for (std::size_t i = 0; i < fds.size(); ++i) {
      std::string reply;
      if (polled[i].revents) {
        reply = readToClose(fds[i]);
        EXPECT_EQ(reply.rfind("HTTP/1.1 503", 0), 0u) << reply.substr(0, 100);
        EXPECT_NE(reply.find("Retry-After: 5\r\n"), std::string::npos) << reply;
      } else {
        EXPECT_TRUE(stillOpen(fds[i]));
        sendAll(fds[i], std::string(c.length - c.sent, 'a'));
        reply = readToClose(fds[i]);
        EXPECT_EQ(reply.rfind("HTTP/1.1 400", 0), 0u) << reply.substr(0, 100);  // whole, and no picture form
      }
      close(fds[i]);
    }
    EXPECT_EQ(std::count_if(polled.begin(), polled.end(), [](const pollfd& p) { return p.revents != 0; }), 1);
  }
}

// A body must keep up a minimum rate in every window of time, however long it takes in all: a
// photo sent slowly from a weak link is stored, while a body slower than the rate, or one that
// stops, is answered 408 with an envelope and closed.
TEST_F(ConnectionLimits, BodiesKeepUpAMinimumRateNotADeadline) {
  using namespace std::chrono_literals;
  start({.headTime = 500ms, .bodyWindow = 400ms, .bodyRate = 16 * 1024});
  const std::string upload = uploadRequest(noisePng(200));  // ~120 KB: 1.5 s at 80 KiB/s
  struct Case {
    const char* name;
    std::size_t piece;        // sent every 100 ms
    std::size_t stopAt;       // bytes sent before it stops
    const char* answer;
  };
  const Case cases[] = {
      {"a photo at five times the rate, three times as long as a head may take", 8 * 1024, upload.size(),
       "HTTP/1.1 200"},
      {"a body below the rate", 1024, upload.size(), "HTTP/1.1 408"},
      {"a body that stops", 8 * 1024, upload.find("\r\n\r\n") + 2000, "HTTP/1.1 408"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int fd = connectTo(port_);
    std::atomic<bool> done{false};
    std::thread sender([&] {
      for (std::size_t at = 0; at < c.stopAt && !done; at += c.piece) {
        sendAll(fd, std::string_view(upload).substr(at, std::min(c.piece, c.stopAt - at)));
        std::this_thread::sleep_for(100ms);
      }
    });
    std::string reply = readToClose(fd);
    done = true;
    sender.join();
    close(fd);
    EXPECT_EQ(reply.rfind(c.answer, 0), 0u) << reply.substr(0, 300);
    if (reply.rfind("HTTP/1.1 200", 0) == 0) {
      EXPECT_NE(reply.find(R"("code":200)"), std::string::npos) << reply;
    } else {
      EXPECT_NE(reply.find(R"("status":400002)"), std::string::npos) << reply;
    }
  }
}

// A connection whose small window soon fills unless it reads.
int smallWindow(int port, int receiveBuffer) {
  int fd = connectLoopback(port, kHangGuardSeconds, nullptr, receiveBuffer);
  EXPECT_GE(fd, 0);
  return fd;
}

// Readers that take nothing of large pictures hold a piece each, not the pictures: every other
// picture is still served, whole.
TEST_F(ConnectionLimits, NonReadersOfLargePicturesLeaveTheOtherPicturesServed) {
  start({.pictureMemory = 1024 * 1024});
  constexpr int kReaders = 4;  // their pictures together past the memory for pictures
  for (int i = 0; i <= kReaders; ++i) storePicture("/u/big/" + std::to_string(i) + ".png", std::string(300000, 'a' + i));
  std::vector<int> readers;
  for (int i = 0; i < kReaders; ++i) {
    readers.push_back(smallWindow(port_, 2048));
    sendText(readers.back(), "GET /u/big/" + std::to_string(i) + ".png HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    char head[13] = {};
    EXPECT_EQ(recv(readers.back(), head, 12, MSG_PEEK | MSG_WAITALL), 12);  // answered; nothing taken
    EXPECT_STREQ(head, "HTTP/1.1 200");
  }
  auto res = client()->Get("/u/big/4.png");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_TRUE(res->body == std::string(300000, 'e')) << res->body.size() << " bytes";
  for (int fd : readers) close(fd);
}

// An answer goes on as long as its reader takes some of it within the write time; a reader that
// takes nothing for that long is dropped.
TEST_F(ConnectionLimits, AReaderIsDroppedOnceItTakesNothingNotWhenItsAnswerTakesLong) {
  using namespace std::chrono_literals;
  start({.writeTime = 1s});
  const std::string picture(600000, 'p');  // a few seconds through a small window
  storePicture("/u/large.png", picture);
  const std::string request = "GET /u/large.png HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  {
    SCOPED_TRACE("a reader that takes a little every 5 ms, for longer than the write time");
    int fd = smallWindow(port_, 2048);
    sendText(fd, request);
    std::string answer;
    for (;;) {
      char buf[65536];
      ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) break;
      if (n > 0) answer.append(buf, static_cast<std::size_t>(n));
      std::this_thread::sleep_for(5ms);
    }
    close(fd);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer.substr(0, 100);
    ASSERT_NE(answer.find("\r\n\r\n"), std::string::npos);
    EXPECT_TRUE(answer.substr(answer.find("\r\n\r\n") + 4) == picture) << answer.size() << " bytes";
  }
  {
    SCOPED_TRACE("a reader that takes nothing for two seconds");
    int fd = smallWindow(port_, 2048);
    sendText(fd, request);
    std::this_thread::sleep_for(2s);
    std::string answer = readToClose(fd);  // what the sockets held, then the close
    close(fd);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer.substr(0, 100);
    EXPECT_LT(answer.size(), picture.size());
  }
}

// Past the cap on open connections the oldest idle one is closed; the new one is served.
TEST_F(ConnectionLimits, PastTheCapTheOldestIdleConnectionIsClosed) {
  start({.maxConnections = 4});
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

// A stored picture is handed out a piece at a time from where a reply has got to: a small one from
// memory, a large one from the store. Once it is stored again, a reply of the old one cannot go on.
// (A small one still held goes on whole from memory until an upload forgets it.)
TEST(PictureCache, PicturesAreHandedOutInPiecesWhileTheStoredOneIsUnchanged) {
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
    constexpr std::size_t kMemory = 64 * 1000;  // pictures up to 1,000 bytes are kept whole
    PictureCache cache(kMemory);
    std::string large;
    for (int i = 0; large.size() < 3 * PictureCache::kPiece + 5; ++i) large += std::to_string(i) + ",";
    const std::string small(900, 's');
    put("/small.png", small);
    put("/large.png", large);
    EXPECT_FALSE(cache.find(store, "/none.png").found);

    for (std::string path : {"/small.png", "/large.png"}) {
      SCOPED_TRACE(path);
      const std::string& data = path == "/small.png" ? small : large;
      auto picture = cache.find(store, path);
      ASSERT_TRUE(picture.found);
      EXPECT_EQ(picture.contentType, "image/png");
      EXPECT_EQ(picture.size, data.size());
      for (std::size_t from : {std::size_t{0}, std::size_t{7}, PictureCache::kPiece + 1}) {
        if (from >= data.size()) continue;
        std::string got;
        EXPECT_TRUE(cache.send(store, path, picture, from, [&](std::string_view piece) {
          EXPECT_LE(piece.size(), PictureCache::kPiece);
          got += piece;
          return true;
        }));
        EXPECT_EQ(got, data.substr(from));
      }
      // A reply whose client takes no more stops after the piece it has.
      int pieces = 0;
      EXPECT_TRUE(cache.send(store, path, picture, 0, [&](std::string_view) { return ++pieces, false; }));
      EXPECT_EQ(pieces, 1);

      put(path, data + "!");
      cache.forget(path);  // as an upload does
      EXPECT_FALSE(cache.send(store, path, picture, 0, [](std::string_view) { return true; }));
      auto again = cache.find(store, path);
      std::string got;
      EXPECT_TRUE(cache.send(store, path, again, 0, [&](std::string_view piece) { return got += piece, true; }));
      EXPECT_EQ(got, data + "!");
    }
    EXPECT_EQ(cache.heldBytes(), small.size() + 1);  // the large one is never held
    // Past the memory given, the least recently used go.
    for (int i = 0; i < 100; ++i) {
      std::string path = "/many/" + std::to_string(i) + ".png";
      put(path, std::string(1000, 'm'));
      EXPECT_TRUE(cache.send(store, path, cache.find(store, path), 0, [](std::string_view) { return true; }));
      EXPECT_LE(cache.heldBytes(), kMemory);
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace bexo::server::testing
