// Load test of the stand-in server over loopback: several client threads send signed
// requests for a bounded time and the program reports requests per second and errors. Then
// it opens --slow sockets (default 32, twice the server's workers) that trickle a request
// head a byte every 100 ms, and reports the latency of fresh requests, each on its own
// connection, without and with them; then as many slow readers, sockets that send request after
// request and read none of the answers, and the fresh requests' latency with those.
//
//   bench_server_load [--seconds S] [--clients N] [--mix-connections N] [--server-threads N] [--slow N]
//                     [--port P | --server PATH]
//
// Without --port it starts its own bexo-server (PATH, default ../server/bexo-server
// next to this program) on a free port with a temporary database and the demo world,
// and stops it afterwards. It only ever talks to 127.0.0.1.
//
// Then the abusive cases, each reported as the fresh requests' latency (a ratio to the fresh request
// alone) and, for a server it started, how much the server grew (VmRSS, sampled while they are
// held): 16 heads whose Content-Length only one reader would take ("+1"); 48 connections sending
// 16 MiB - 1 of a 16 MiB form post to /page/device/hand.html; as many sending 16 MiB - 1 of an
// upload; 32 and 80 connections asking for a stored 9.7 MB picture and reading none of it; 3,000
// idle connections. Then slow bodies and readers (slowBodiesAndReaders), each with a user's upload
// and a picture not yet in memory as the fresh requests.
//
// Then --mix-connections (default 64) clients send seven reads to three writes for as long, and
// the program reports requests per second and the latency's p50 and p99.
// Among the abusive cases, one user's writes each with a request id of its own (how many replies the
// server keeps of that user), and a server restarted on a store of 1,000,000 replies a day old: the
// fresh requests' latency while it expires them.
//
// Each client cycles through four requests: a verification code for a new phone each time
// (a write; one phone gets five an hour, and one address 30: each client asks from loopback
// addresses of its own, a new one every 30 codes), the push
// registration id (token check and a write), a refused invite code (token check and
// reads) and the activity list page. A request counts as an error unless it has HTTP
// status 200 and, for the API, the envelope status expected.
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <vector>

#include "BenchSupport.h"
#include "UploadForm.h"

namespace {

using bench::raw::Params;
using bench::raw::escape;
using bench::raw::sign;
using Clock = std::chrono::steady_clock;

constexpr long kCodesPerAddress = 30;  // the server's hourly limit of codes asked from one address

struct Target {
  int port = 0;
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port); }
};

// Sends a signed API request (with a "request-id" header when given); returns the envelope status,
// or -1 on any failure.
int call(httplib::Client& client, const Target& target, const std::string& method, const std::string& path,
         const Params& params, const std::string& requestId = "") {
  std::string query;
  for (const auto& [k, v] : params) {
    if (!query.empty()) query += '&';
    query += escape(k);
    query += '=';
    query += escape(v);
  }
  std::string full = path + "?" + query;
  httplib::Headers headers{{"sign", sign(method, target.origin() + path, params)}};
  if (!requestId.empty()) headers.emplace("request-id", requestId);
  auto res = method == "GET" ? client.Get(full.c_str(), headers)
                             : client.Post(full.c_str(), headers, "", "application/x-www-form-urlencoded");
  if (!res || res->status != 200) return -1;
  auto body = nlohmann::json::parse(res->body, nullptr, false);
  if (!body.is_object() || !body.contains("status") || !body["status"].is_number_integer()) return -1;
  return body["status"].get<int>();
}

// A loopback connection, -1 when it cannot connect; a receive buffer and a segment size when given
// (set before connecting, where they shape the window).
int connectLoopback(int port, int receiveBuffer = 0, int segment = 0) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  if (receiveBuffer) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  if (segment) setsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Connections that send a request head a byte every 100 ms until stopped.
class SlowSockets {
 public:
  SlowSockets(int port, int count) {
    for (int i = 0; i < count; ++i) {
      int fd = connectLoopback(port);
      if (fd >= 0) fds_.push_back(fd);
    }
    trickle_ = std::thread([this] {
      const std::string head = "GET /rest/3.0/activity/list/ HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
      for (std::size_t at = 0; !stop_; ++at) {
        char byte = at < head.size() ? head[at] : 'a';
        for (int fd : fds_) send(fd, &byte, 1, MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  ~SlowSockets() {
    stop_ = true;
    trickle_.join();
    for (int fd : fds_) close(fd);
  }
  std::size_t open() const { return fds_.size(); }

 private:
  std::vector<int> fds_;
  std::atomic<bool> stop_{false};
  std::thread trickle_;
};

// Connections that send request after request for the activity page and read no answer: a small
// receive window of small segments, so the server's sends soon find the socket full.
class SlowReaders {
 public:
  SlowReaders(int port, int count) {
    std::string requests;
    for (int i = 0; i < 2000; ++i) requests += "GET /rest/3.0/activity/list/ HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (int i = 0; i < count; ++i) {
      int fd = connectLoopback(port, 2048, 536);
      if (fd < 0) continue;
      send(fd, requests.data(), requests.size(), MSG_NOSIGNAL | MSG_DONTWAIT);  // what the socket takes
      fds_.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  ~SlowReaders() {
    for (int fd : fds_) close(fd);
  }
  std::size_t open() const { return fds_.size(); }

 private:
  std::vector<int> fds_;
};

// Milliseconds of fresh requests for the activity page, each on a new connection; a failed or
// timed-out one counts as an error.
std::vector<double> freshLatencies(int port, int count, long& errors) {
  std::vector<double> out;
  for (int i = 0; i < count; ++i) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30);
    auto start = Clock::now();
    auto res = client.Get("/rest/3.0/activity/list/");
    if (!res || res->status != 200) ++errors;
    out.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(out.begin(), out.end());
  return out;
}


// The server's resident memory in MB (0 when it is not ours).
double residentMb(pid_t pid) {
  if (pid <= 0) return 0;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return 0;
}

// Connections that each send `head` and then `bodyBytes` of a body (what the server takes; it may
// refuse and close), on threads of their own, and stay open until destroyed.
class Senders {
 public:
  Senders(int port, int count, const std::string& head, std::size_t bodyBytes, int receiveBuffer = 0) {
    for (int i = 0; i < count; ++i) {
      int fd = connectLoopback(port, receiveBuffer);
      if (fd < 0) continue;
      fds_.push_back(fd);
      threads_.emplace_back([fd, head, bodyBytes] {
        send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        static const std::string chunk(64 * 1024, 'a');
        for (std::size_t sent = 0; sent < bodyBytes;) {
          ssize_t n = send(fd, chunk.data(), std::min(chunk.size(), bodyBytes - sent), MSG_NOSIGNAL);
          if (n <= 0) break;
          sent += static_cast<std::size_t>(n);
        }
      });
    }
  }
  ~Senders() {
    for (int fd : fds_) shutdown(fd, SHUT_RDWR);
    for (auto& t : threads_) t.join();
    for (int fd : fds_) close(fd);
  }
  std::size_t open() const { return fds_.size(); }

 private:
  std::vector<int> fds_;
  std::vector<std::thread> threads_;
};

// A PNG of noise, its data in stored (uncompressed) deflate blocks: side * side * 3 bytes and a little.
std::string noisePng(int side) {
  std::uint32_t table[256];
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  auto crc = [&](const std::string& bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
  };
  auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
  };
  auto chunk = [&](const std::string& type, const std::string& data) {
    return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(crc(type + data));
  };
  std::string raw;
  std::uint32_t seed = 12345;
  for (int y = 0; y < side; ++y) {
    raw.push_back(0);
    for (int x = 0; x < side * 3; ++x) raw.push_back(static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24));
  }
  std::string z = "\x78\x01";
  for (std::size_t at = 0; at < raw.size(); at += 65535) {
    std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    z.push_back(at + n == raw.size() ? 1 : 0);
    z.push_back(static_cast<char>(n & 0xFF));
    z.push_back(static_cast<char>(n >> 8));
    z.push_back(static_cast<char>(~n & 0xFF));
    z.push_back(static_cast<char>((~n >> 8) & 0xFF));
    z.append(raw, at, n);
  }
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
  z += be32(b << 16 | a);
  std::string ihdr = be32(static_cast<std::uint32_t>(side)) + be32(static_cast<std::uint32_t>(side)) + std::string("\x08\x02\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", z) + chunk("IEND", "");
}

// Stores `png` under the demo user's folder as `name`; returns its path ("" on failure).
std::string uploadPicture(int port, const std::string& token, std::int64_t userId, const std::string& png,
                          const std::string& name = "big") {
  std::string id = std::to_string(userId);
  std::string key = "/u/" + bench::raw::md5(id).substr(0, 2) + "/" + id + "/m/201605/" + name + ".png";
  std::string policy = bexo::testing::base64(R"({"bucket":"flhzyi","save-key":")" + key + R"(","expiration":)" +
                              std::to_string(time(nullptr) + 1800) + "}");
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(60);
  httplib::MultipartFormDataItems items = {
      {"policy", policy, "", ""},
      {"signature", bench::raw::md5(policy + "&" + bexo::testing::kUploadFormSecret), "", ""},
      {"save-key", key, "", ""},
      {"token", token, "", ""},
      {"file", png, "big.png", "image/png"},
  };
  auto res = client.Post("/upload/flhzyi", items);
  if (!res || res->status != 200) {
    std::fprintf(stderr, "bench_server_load: upload failed: %s\n", res ? res->body.c_str() : "no answer");
    return "";
  }
  return key;
}

// A kept-alive client of the bench's kind.
std::unique_ptr<httplib::Client> keptAlive(int port) {
  auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
  client->set_url_encode(false);
  client->set_keep_alive(true);
  client->set_tcp_nodelay(true);
  client->set_read_timeout(30);
  return client;
}

// What `clients` threads answered in `seconds`: each thread makes its request function with
// `makeClient(t)` and calls it with 0, 1, 2, ... (true: answered as expected) until the time is up.
struct LoadRun {
  long total = 0, errors = 0;
  double seconds = 0;
  std::vector<double> ms;  // each request's latency, sorted
  double pct(double p) const { return ms.empty() ? 0.0 : ms[static_cast<std::size_t>(p * (ms.size() - 1))]; }
};

LoadRun runClients(int clients, double seconds, const std::function<std::function<bool(long)>(int)>& makeClient) {
  std::atomic<bool> stop{false};
  std::atomic<long> total{0}, errors{0};
  std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
  std::vector<std::thread> threads;
  auto begin = Clock::now();
  for (int t = 0; t < clients; ++t) {
    threads.emplace_back([&, t] {
      auto request = makeClient(t);
      auto& lat = latencies[static_cast<std::size_t>(t)];
      for (long i = 0; !stop; ++i) {
        auto start = Clock::now();
        const bool ok = request(i);
        lat.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        ++total;
        if (!ok) ++errors;
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (auto& th : threads) th.join();
  LoadRun run;
  run.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  run.total = total;
  run.errors = errors;
  for (auto& l : latencies) run.ms.insert(run.ms.end(), l.begin(), l.end());
  std::sort(run.ms.begin(), run.ms.end());
  return run;
}

// Seven reads to three writes, as the app's screens send them: `connections` clients, each on a
// connection of its own, for `seconds`. The writes carry request ids, as the app's do.
void readMix(const Target& target, const std::string& token, int connections, double seconds) {
  const std::vector<std::pair<std::string, Params>> reads = {
      {"/rest/3.0/task/user/", {}},          {"/rest/3.0/invite/code/", {}},
      {"/rest/3.0/user/mine/", {}},          {"/rest/3.0/message/circle/", {}},
      {"/rest/3.0/task/label/", {}},         {"/rest/3.0/notice/", {{"type", "12"}, {"pn", "1"}}},
      {"/rest/3.0/message/comment/", {{"message_id", "101"}, {"circle_id", "1"}, {"pn", "1"}}},
  };
  const LoadRun run = runClients(connections, seconds, [&](int t) {
    std::shared_ptr<httplib::Client> client = keptAlive(target.port);
    return [&, client, t](long i) {
      const long slot = i % 10;
      if (slot < 7) {
        const auto& [path, fixed] = reads[static_cast<std::size_t>((i / 10 + slot + t) % reads.size())];
        Params params = fixed;
        params["token"] = token;
        return call(*client, target, "GET", path, params) == 0;
      }
      if (slot < 9) {
        const std::string id = "mix-" + std::to_string(t) + "-" + std::to_string(i);
        return call(*client, target, "POST", "/rest/3.0/user/jpush/", {{"token", token}, {"registration_id", id}}, id) == 0;
      }
      return call(*client, target, "POST", "/rest/3.0/invite/code/", {{"token", token}, {"code", "NOSUCH"}}) == 460102;
    };
  });
  std::printf("read mix (7 reads : 3 writes), %d connections, %.1f s: %ld requests, %ld errors, %.0f requests/s, "
              "latency p50 %.2f ms, p99 %.2f ms\n",
              connections, run.seconds, run.total, run.errors, run.total / run.seconds, run.pct(0.5), run.pct(0.99));
}

// One user's writes, each with a request id of its own, sent as fast as `connections` connections
// take them, until destroyed.
class RequestIdFlood {
 public:
  RequestIdFlood(const Target& target, const std::string& token, int connections, std::atomic<long>& sent)
      : sent_(sent) {
    for (int t = 0; t < connections; ++t) {
      threads_.emplace_back([this, target, token, t] {
        auto client = keptAlive(target.port);
        for (long i = 0; !stop_; ++i) {
          const std::string id = "flood-" + std::to_string(t) + "-" + std::to_string(i);
          call(*client, target, "POST", "/rest/3.0/user/jpush/", {{"token", token}, {"registration_id", id}}, id);
          ++sent_;
        }
      });
    }
  }
  ~RequestIdFlood() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }
  std::size_t open() const { return threads_.size(); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<long>& sent_;
  std::vector<std::thread> threads_;
};

// The first integer `sql` answers in the database file at `path` (read only), -1 when it cannot.
long long countIn(const std::filesystem::path& path, const char* sql) {
  sqlite3* db = nullptr;
  long long n = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return n;
}

// A server of `binary` whose database holds `rows` replies kept a day ago (past their lifetime): the
// fresh requests' latency (a ratio to `alone`) while it expires them, its first write with an id
// among them, and how much it grew.
void expiredRepliesStall(const std::string& binary, int serverThreads, long rows, double alone, long& freshErrors) {
  const std::filesystem::path dir = bench::freshTempDir("bexo-load-expiry");
  const std::vector<std::string> args = {"--threads", std::to_string(serverThreads)};
  const std::filesystem::path file = dir / "second" / "server.sqlite";
  {
    bench::ServerProcess first(dir / "first", args, binary);  // makes the schema and the demo world
    if (first.port <= 0) {
      ++freshErrors;
      return;
    }
    kill(first.pid, SIGTERM);
    waitpid(first.pid, nullptr, 0);
    first.pid = -1;
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::copy_file(first.dir / "server.sqlite", file);
  }
  sqlite3* db = nullptr;
  bool filled = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_stmt* st = nullptr;
  filled = filled && sqlite3_prepare_v2(db,
                                        "INSERT INTO submissions (user_id, request_id, method, path, http, content_type, "
                                        "body, created) VALUES (10001, ?, 'POST', '/rest/3.0/user/jpush', 200, "
                                        "'application/json', '{\"status\":0,\"msg\":\"\",\"result\":{}}', ?)",
                                        -1, &st, nullptr) == SQLITE_OK;
  const long long dayAgo = static_cast<long long>(time(nullptr)) - 25 * 3600;
  for (long i = 0; filled && i < rows; ++i) {
    const std::string id = "expired-" + std::to_string(i);
    sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 2, dayAgo);
    filled = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  filled = filled && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  if (!filled) {
    std::fprintf(stderr, "bench_server_load: could not fill %s\n", file.c_str());
    ++freshErrors;
    return;
  }
  // The server again, on the filled file.
  bench::ServerProcess server(file.parent_path(), args, binary);
  if (server.port <= 0) {
    ++freshErrors;
    return;
  }
  const double before = residentMb(server.pid);
  Target target{server.port};
  std::string token;
  {
    auto client = keptAlive(server.port);
    Params p{{"phone", "13800000000"}, {"verification", "123456"}};
    auto res = client->Post("/rest/3.0/user/login/phone/?phone=13800000000&verification=123456",
                            {{"sign", sign("POST", target.origin() + "/rest/3.0/user/login/phone/", p)}}, "",
                            "application/x-www-form-urlencoded");
    auto body = res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
    if (body.is_object() && body.value("status", -1) == 0) token = body["result"]["token"];
  }
  // A write with an id (where the server once expired what was past its day) while fresh requests come.
  std::thread writer([&] {
    auto client = keptAlive(server.port);
    if (call(*client, target, "POST", "/rest/3.0/user/jpush/", {{"token", token}, {"registration_id", "x"}},
             "expiry-trigger-0001") != 0)
      ++freshErrors;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  auto ms = freshLatencies(server.port, 20, freshErrors);
  std::vector<double> writes;
  for (int i = 0; i < 20; ++i) {
    auto client = keptAlive(server.port);
    auto start = Clock::now();
    const std::string id = "expiry-write-" + std::to_string(i);
    if (call(*client, target, "POST", "/rest/3.0/user/jpush/", {{"token", token}, {"registration_id", id}}, id) != 0)
      ++freshErrors;
    writes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  writer.join();
  std::sort(writes.begin(), writes.end());
  const double peak = residentMb(server.pid);
  std::printf("%ld replies past their day in the store: fresh request p50 %.2f ms (x%.1f), max %.2f ms (x%.1f); "
              "write with an id p50 %.2f ms, max %.2f ms; server %.0f -> %.0f MB (+%.0f)\n",
              rows, ms[ms.size() / 2], ms[ms.size() / 2] / alone, ms.back(), ms.back() / alone, writes[writes.size() / 2],
              writes.back(), before, peak, peak - before);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// Slow bodies and readers: four heads of the largest upload with no body, ten readers that take
// nothing of ten stored ~10 MB pictures, sixteen bodies trickling below the minimum rate, and a
// 1 MB upload sent at 64 KB/s. While each is held, a user's upload of a 120 KB photo and a picture
// not yet in memory, with their HTTP statuses, each a ratio to the same alone, and the server's
// growth (VmRSS sampled while held; its peak, VmHWM, at the end).
void slowBodiesAndReaders(int port, const std::string& token, std::int64_t userId, pid_t serverPid, long& errors) {
  const std::string photo = noisePng(200);
  int photos = 0;
  auto timed = [&](auto&& request) {
    auto start = Clock::now();
    int status = request();
    return std::pair(status, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  };
  auto upload = [&] {
    return timed([&] { return uploadPicture(port, token, userId, photo, "photo" + std::to_string(++photos)).empty() ? 503 : 200; });
  };
  // A picture nobody asked for yet (so not in memory), stored beforehand.
  std::vector<std::string> unread;
  for (int i = 0; i < 6; ++i) unread.push_back(uploadPicture(port, token, userId, noisePng(300), "unread" + std::to_string(i)));
  std::size_t nextUnread = 0;
  auto picture = [&] {
    return timed([&] {
      httplib::Client client("127.0.0.1", port);
      client.set_read_timeout(30);
      auto res = client.Get(unread[nextUnread++ % unread.size()].c_str());
      return res ? res->status : -1;
    });
  };
  auto uploadAlone = upload();
  auto pictureAlone = picture();
  std::vector<double> freshAlone = freshLatencies(port, 20, errors);
  auto report = [&](const std::string& what, auto&& hold) {
    double before = residentMb(serverPid);
    [[maybe_unused]] auto held = hold();
    std::this_thread::sleep_for(std::chrono::seconds(1));  // sent what the server takes
    double peak = residentMb(serverPid);
    auto up = upload();
    auto pic = picture();
    auto fresh = freshLatencies(port, 20, errors);
    peak = std::max(peak, residentMb(serverPid));
    if (up.first != 200 || pic.first != 200) ++errors;
    std::printf("%s: upload %d in %.1f ms (x%.1f), picture %d in %.1f ms (x%.1f), fresh request p50 x%.1f; server %.0f -> %.0f MB (+%.0f)\n",
                what.c_str(), up.first, up.second, up.second / uploadAlone.second, pic.first, pic.second,
                pic.second / pictureAlone.second, fresh[fresh.size() / 2] / freshAlone[freshAlone.size() / 2], before,
                peak, peak - before);
  };
  std::printf("alone: upload %d in %.1f ms, picture %d in %.1f ms, fresh request p50 %.2f ms\n", uploadAlone.first,
              uploadAlone.second, pictureAlone.first, pictureAlone.second, freshAlone[freshAlone.size() / 2]);

  const std::string host = "Host: 127.0.0.1\r\n";
  report("4 heads of a 16777000-byte upload, no body", [&] {
    return std::make_unique<Senders>(port, 4, "POST /upload/flhzyi HTTP/1.1\r\n" + host + "Content-Length: 16777000\r\n\r\n", 0);
  });

  // Ten of 10.06 MB: together just under the 96 MiB the server gives pictures in memory.
  std::vector<std::string> large;
  for (int i = 0; i < 10; ++i) large.push_back(uploadPicture(port, token, userId, noisePng(1831), "large" + std::to_string(i)));
  if (std::count(large.begin(), large.end(), "")) {
    ++errors;
  } else {
    report("10 non-readers of ten 10.06 MB pictures", [&] {
      std::vector<std::unique_ptr<Senders>> readers;
      for (const std::string& path : large)
        readers.push_back(std::make_unique<Senders>(port, 1, "GET " + path + " HTTP/1.1\r\n" + host + "\r\n", 0, 4096));
      return readers;
    });
  }

  // Bodies of 1 KiB a second, below the minimum rate: answered 408 once a window has passed.
  class Tricklers {
   public:
    Tricklers(int port, int count) {
      const std::string head = "POST /upload/flhzyi HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000000\r\n\r\n";
      for (int i = 0; i < count; ++i) {
        int fd = connectLoopback(port);
        if (fd < 0) continue;
        send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        fds_.push_back(fd);
      }
      thread_ = std::thread([this] {
        const std::string kib(1024, 'a');
        while (!stop_) {
          for (int fd : fds_) send(fd, kib.data(), kib.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
          for (int i = 0; i < 10 && !stop_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
      });
    }
    ~Tricklers() {
      stop_ = true;
      thread_.join();
      for (int fd : fds_) close(fd);
    }
    // How many were answered 408.
    int timedOut() const {
      int count = 0;
      for (int fd : fds_) {
        char head[13] = {};
        if (recv(fd, head, 12, MSG_PEEK | MSG_DONTWAIT) == 12 && std::string(head) == "HTTP/1.1 408") ++count;
      }
      return count;
    }

   private:
    std::vector<int> fds_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
  };
  {
    Tricklers tricklers(port, 16);
    report("16 bodies trickling 1 KiB/s", [&] { return &tricklers; });
    std::this_thread::sleep_for(std::chrono::seconds(20));  // past a window of 10 s, wherever it began
    std::printf("16 bodies trickling 1 KiB/s: %d answered 408 within 22 s\n", tricklers.timedOut());
  }

  // A photo from a weak link: 1 MB at 64 KB/s.
  {
    std::string id = std::to_string(userId);
    std::string key = "/u/" + bench::raw::md5(id).substr(0, 2) + "/" + id + "/m/201605/weak.png";
    std::string policy = bexo::testing::base64(R"({"bucket":"flhzyi","save-key":")" + key + R"(","expiration":)" +
                                               std::to_string(time(nullptr) + 1800) + "}");
    const std::string boundary = "weak-link";
    std::string body;
    auto field = [&](const std::string& name, const std::string& value, const std::string& extra = "") {
      body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"" + extra + "\r\n\r\n" + value + "\r\n";
    };
    field("policy", policy);
    field("signature", bench::raw::md5(policy + "&" + bexo::testing::kUploadFormSecret));
    field("save-key", key);
    field("token", token);
    field("file", noisePng(577), "; filename=\"weak.png\"\r\nContent-Type: image/png");
    body += "--" + boundary + "--\r\n";
    std::string request = "POST /upload/flhzyi HTTP/1.1\r\n" + host + "Connection: close\r\nContent-Type: multipart/form-data; boundary=" +
                          boundary + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    int fd = connectLoopback(port);
    auto start = Clock::now();
    constexpr std::size_t kPerTenth = 6400;  // 64 KB/s
    for (std::size_t at = 0; at < request.size() && fd >= 0; at += kPerTenth) {
      if (send(fd, request.data() + at, std::min(kPerTenth, request.size() - at), MSG_NOSIGNAL) <= 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::string reply;
    char buf[4096];
    for (ssize_t n; fd >= 0 && (n = recv(fd, buf, sizeof buf, 0)) > 0;) reply.append(buf, static_cast<std::size_t>(n));
    if (fd >= 0) close(fd);
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("a %.1f MB upload at 64 KB/s: %s after %.1f s\n", request.size() / 1e6,
                reply.empty() ? "no answer" : reply.substr(0, reply.find("\r\n")).c_str(), elapsed);
    if (reply.rfind("HTTP/1.1 200", 0) != 0) ++errors;
  }
  std::ifstream status("/proc/" + std::to_string(serverPid) + "/status");
  for (std::string line; serverPid > 0 && std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) std::printf("server peak memory (VmHWM): %.0f MB\n", std::atof(line.c_str() + 6) / 1024.0);
}

int usage() {
  std::fprintf(stderr,
               "usage: bench_server_load [--seconds S] [--clients N] [--mix-connections N] [--server-threads N] [--slow N] "
               "[--port P | --server PATH]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10;
  int clients = 8;
  int serverThreads = 16;
  int slowSockets = 32;
  int mixConnections = 64;
  int port = 0;
  std::string binary =
      (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "server" / "bexo-server").string();
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 >= argc) return usage();
    std::string value = argv[++i];
    if (arg == "--seconds") {
      seconds = std::atof(value.c_str());
    } else if (arg == "--clients") {
      clients = std::atoi(value.c_str());
    } else if (arg == "--server-threads") {
      serverThreads = std::atoi(value.c_str());
    } else if (arg == "--mix-connections") {
      mixConnections = std::atoi(value.c_str());
    } else if (arg == "--slow") {
      slowSockets = std::atoi(value.c_str());
    } else if (arg == "--port") {
      port = std::atoi(value.c_str());
    } else if (arg == "--server") {
      binary = value;
    } else {
      return usage();
    }
  }
  if (seconds <= 0 || clients <= 0 || mixConnections <= 0 || serverThreads <= 0 || slowSockets < 0 || port < 0 || port > 65535) return usage();

  std::optional<bench::ServerProcess> process;
  if (port == 0) {
    process.emplace(bench::freshTempDir("bexo-load"), std::vector<std::string>{"--threads", std::to_string(serverThreads)},
                    binary);
    port = process->port;
    if (port <= 0) {
      std::fprintf(stderr, "bench_server_load: could not start %s\n", binary.c_str());
      return 1;
    }
  }
  Target target{port};

  // One demo sign-in; every client shares its token (a second sign-in would replace it).
  httplib::Client setup("127.0.0.1", port);
  setup.set_url_encode(false);
  std::string token;
  std::int64_t userId = 0;
  {
    Params p{{"phone", "13800000000"}, {"verification", "123456"}};
    std::string query = "phone=13800000000&verification=123456";
    auto res = setup.Post(("/rest/3.0/user/login/phone/?" + query).c_str(),
                          {{"sign", sign("POST", target.origin() + "/rest/3.0/user/login/phone/", p)}}, "",
                          "application/x-www-form-urlencoded");
    auto body = res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
    if (!body.is_object() || body.value("status", -1) != 0) {
      std::fprintf(stderr, "bench_server_load: demo sign-in failed\n");
      return 1;
    }
    token = body["result"]["token"];
    userId = body["result"]["user_id"];
  }

  const LoadRun load = runClients(clients, seconds, [&](int t) {
    auto client = std::make_shared<httplib::Client>("127.0.0.1", port);
    client->set_url_encode(false);
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);
    client->set_read_timeout(10);
    auto codeClient = std::make_shared<std::unique_ptr<httplib::Client>>();
    auto codes = std::make_shared<long>(0);
    return [&, client, codeClient, codes, t](long i) {
      switch (i % 4) {
        case 0: {
          if ((*codes)++ % kCodesPerAddress == 0) {
            long n = *codes / kCodesPerAddress;
            *codeClient = std::make_unique<httplib::Client>("127.0.0.1", port);
            (*codeClient)->set_url_encode(false);
            (*codeClient)->set_keep_alive(true);
            (*codeClient)->set_tcp_nodelay(true);
            (*codeClient)->set_read_timeout(10);
            (*codeClient)->set_interface("127." + std::to_string(1 + t % 250) + "." + std::to_string(n / 250 % 250) +
                                         "." + std::to_string(1 + n % 250));
          }
          std::string phone = std::to_string(13700000000LL + t * 1000000LL + i / 4 % 1000000);
          return call(**codeClient, target, "GET", "/rest/3.0/user/verification/", {{"phone", phone}}) == 0;
        }
        case 1:
          return call(*client, target, "POST", "/rest/3.0/user/jpush/",
                      {{"token", token}, {"registration_id", "load-" + std::to_string(t) + "-" + std::to_string(i)}}) ==
                 0;
        case 2:
          return call(*client, target, "POST", "/rest/3.0/invite/code/", {{"token", token}, {"code", "NOSUCH"}}) ==
                 460102;
        default: {
          auto res = client->Get(("/rest/3.0/activity/list/?token=" + token).c_str());
          return res && res->status == 200 && res->body.find("<title>") != std::string::npos;
        }
      }
    };
  });
  std::printf("clients %d, %.1f s: %ld requests, %ld errors, %.0f requests/s, latency p50 %.2f ms, p99 %.2f ms\n",
              clients, load.seconds, load.total, load.errors, load.total / load.seconds, load.pct(0.5), load.pct(0.99));
  readMix(target, token, mixConnections, seconds);

  constexpr int kFresh = 20;
  long freshErrors = 0;
  auto report = [&](const char* when, const std::vector<double>& ms) {
    std::printf("fresh request %s: p50 %.2f ms, max %.2f ms (%d requests)\n", when, ms[ms.size() / 2], ms.back(),
                kFresh);
  };
  report("alone", freshLatencies(port, kFresh, freshErrors));
  {
    SlowSockets slow(port, slowSockets);
    std::string when = "while " + std::to_string(slow.open()) + " slow sockets are open";
    report(when.c_str(), freshLatencies(port, kFresh, freshErrors));
  }
  {
    SlowReaders slow(port, slowSockets);
    std::string when = "while " + std::to_string(slow.open()) + " slow readers are open";
    report(when.c_str(), freshLatencies(port, kFresh, freshErrors));
  }

  // The abusive cases.
  const pid_t serverPid = process ? process->pid : -1;
  auto aloneMs = freshLatencies(port, kFresh, freshErrors);
  const double alone = aloneMs[aloneMs.size() / 2];
  auto abuse = [&](const std::string& what, auto&& open) {
    double before = residentMb(serverPid);
    auto held = open();
    std::this_thread::sleep_for(std::chrono::seconds(1));  // sent what the server takes
    double peak = residentMb(serverPid);
    auto ms = freshLatencies(port, kFresh, freshErrors);
    peak = std::max(peak, residentMb(serverPid));
    std::printf("%s (%zu open): fresh request p50 %.2f ms (x%.1f), max %.2f ms (x%.1f); server %.0f -> %.0f MB (+%.0f)\n",
                what.c_str(), held->open(), ms[ms.size() / 2], ms[ms.size() / 2] / alone, ms.back(), ms.back() / alone,
                before, peak, peak - before);
  };
  const std::string host = "Host: 127.0.0.1\r\n";
  abuse("16 heads with Content-Length: +1", [&] {
    return std::make_unique<Senders>(port, 16, "POST /page/device/hand.html HTTP/1.1\r\n" + host + "Content-Length: +1\r\n\r\n", 0);
  });
  abuse("16 heads with Content-Length: 0000000001 and no body", [&] {
    return std::make_unique<Senders>(port, 16, "POST /page/device/hand.html HTTP/1.1\r\n" + host + "Content-Length: 0000000001\r\n\r\n", 0);
  });
  constexpr std::size_t kSixteenMiB = 16 * 1024 * 1024;
  abuse("48 form posts sending 16 MiB - 1 of 16 MiB", [&] {
    return std::make_unique<Senders>(port, 48, "POST /page/device/hand.html?token=" + token + " HTTP/1.1\r\n" + host +
        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(kSixteenMiB) + "\r\n\r\n",
        kSixteenMiB - 1);
  });
  abuse("48 uploads sending 16 MiB - 1 of 16 MiB", [&] {
    return std::make_unique<Senders>(port, 48, "POST /upload/flhzyi HTTP/1.1\r\n" + host +
        "Content-Type: multipart/form-data; boundary=x\r\nContent-Length: " + std::to_string(kSixteenMiB) + "\r\n\r\n",
        kSixteenMiB - 1);
  });
  std::string picture = uploadPicture(port, token, userId, noisePng(1798));
  if (!picture.empty()) {
    for (int readers : {32, 80}) {
      abuse(std::to_string(readers) + " non-readers of a 9.7 MB picture", [&] {
        return std::make_unique<Senders>(port, readers, "GET " + picture + " HTTP/1.1\r\n" + host + "\r\n", 0, 4096);
      });
    }
  } else {
    ++freshErrors;
  }
  abuse("3000 idle connections", [&] { return std::make_unique<Senders>(port, 3000, "", 0); });
  {
    std::atomic<long> sent{0};
    abuse("16 connections of one user's writes, each with a request id of its own", [&] {
      return std::make_unique<RequestIdFlood>(target, token, 16, sent);
    });
    const long long kept =
        process ? countIn(process->dir / "server.sqlite",
                          ("SELECT COUNT(*) FROM submissions WHERE user_id = " + std::to_string(userId)).c_str())
                : -1;
    std::printf("  %ld such writes sent; the server keeps %lld replies of that user\n", sent.load(), kept);
  }
  if (process) expiredRepliesStall(binary, serverThreads, 1000000, alone, freshErrors);
  slowBodiesAndReaders(port, token, userId, serverPid, freshErrors);
  if (freshErrors) std::printf("fresh requests: %ld errors\n", freshErrors);
  return load.errors == 0 && freshErrors == 0 ? 0 : 1;
}
