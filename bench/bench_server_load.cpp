// Load test of the stand-in server over loopback: several client threads send signed
// requests for a bounded time and the program reports requests per second and errors. Then
// it opens --slow sockets (default 32, twice the server's workers) that trickle a request
// head a byte every 100 ms, and reports the latency of fresh requests, each on its own
// connection, without and with them; then as many slow readers, sockets that send request after
// request and read none of the answers, and the fresh requests' latency with those.
//
//   bench_server_load [--seconds S] [--clients N] [--server-threads N] [--slow N]
//                     [--port P | --server PATH]
//
// Without --port it starts its own bexo-server (PATH, default ../server/bexo-server
// next to this program) on a free port with a temporary database and the demo world,
// and stops it afterwards. It only ever talks to 127.0.0.1.
//
// Each client cycles through four requests: a verification code for a new phone each time
// (a write; one phone gets five an hour, and one address 30: each client asks from loopback
// addresses of its own, a new one every 30 codes), the push
// registration id (token check and a write), a refused invite code (token check and
// reads) and the activity list page. A request counts as an error unless it has HTTP
// status 200 and, for the API, the envelope status expected.
#include <httplib.h>
#include <nlohmann/json.hpp>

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
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"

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

// Sends a signed API request; returns the envelope status, or -1 on any failure.
int call(httplib::Client& client, const Target& target, const std::string& method, const std::string& path,
         const Params& params) {
  std::string query;
  for (const auto& [k, v] : params) {
    if (!query.empty()) query += '&';
    query += escape(k);
    query += '=';
    query += escape(v);
  }
  std::string full = path + "?" + query;
  httplib::Headers headers{{"sign", sign(method, target.origin() + path, params)}};
  auto res = method == "GET" ? client.Get(full.c_str(), headers)
                             : client.Post(full.c_str(), headers, "", "application/x-www-form-urlencoded");
  if (!res || res->status != 200) return -1;
  auto body = nlohmann::json::parse(res->body, nullptr, false);
  if (!body.is_object() || !body.contains("status") || !body["status"].is_number_integer()) return -1;
  return body["status"].get<int>();
}

// Connections that send a request head a byte every 100 ms until stopped.
class SlowSockets {
 public:
  SlowSockets(int port, int count) {
    for (int i = 0; i < count; ++i) {
      int fd = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_port = htons(static_cast<std::uint16_t>(port));
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) fds_.push_back(fd);
      else if (fd >= 0) close(fd);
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
      int fd = socket(AF_INET, SOCK_STREAM, 0);
      if (fd < 0) continue;
      int small = 2048, segment = 536;
      setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
      setsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_port = htons(static_cast<std::uint16_t>(port));
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        continue;
      }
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

int usage() {
  std::fprintf(stderr,
               "usage: bench_server_load [--seconds S] [--clients N] [--server-threads N] [--slow N] "
               "[--port P | --server PATH]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10;
  int clients = 8;
  int serverThreads = 16;
  int slowSockets = 32;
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
  if (seconds <= 0 || clients <= 0 || serverThreads <= 0 || slowSockets < 0 || port < 0 || port > 65535) return usage();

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
  }

  std::atomic<bool> stop{false};
  std::atomic<long> total{0};
  std::atomic<long> errors{0};
  std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
  std::vector<std::thread> threads;
  auto begin = Clock::now();
  for (int t = 0; t < clients; ++t) {
    threads.emplace_back([&, t] {
      httplib::Client client("127.0.0.1", port);
      client.set_url_encode(false);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      client.set_read_timeout(10);
      std::unique_ptr<httplib::Client> codeClient;
      long codes = 0;
      auto& lat = latencies[static_cast<std::size_t>(t)];
      for (long i = 0; !stop; ++i) {
        auto start = Clock::now();
        bool ok = false;
        switch (i % 4) {
          case 0: {
            if (codes++ % kCodesPerAddress == 0) {
              long n = codes / kCodesPerAddress;
              codeClient = std::make_unique<httplib::Client>("127.0.0.1", port);
              codeClient->set_url_encode(false);
              codeClient->set_keep_alive(true);
              codeClient->set_tcp_nodelay(true);
              codeClient->set_read_timeout(10);
              codeClient->set_interface("127." + std::to_string(1 + t % 250) + "." + std::to_string(n / 250 % 250) +
                                        "." + std::to_string(1 + n % 250));
            }
            std::string phone = std::to_string(13700000000LL + t * 1000000LL + i / 4 % 1000000);
            ok = call(*codeClient, target, "GET", "/rest/3.0/user/verification/", {{"phone", phone}}) == 0;
            break;
          }
          case 1:
            ok = call(client, target, "POST", "/rest/3.0/user/jpush/",
                      {{"token", token}, {"registration_id", "load-" + std::to_string(t) + "-" + std::to_string(i)}}) ==
                 0;
            break;
          case 2:
            ok = call(client, target, "POST", "/rest/3.0/invite/code/", {{"token", token}, {"code", "NOSUCH"}}) ==
                 460102;
            break;
          case 3: {
            auto res = client.Get(("/rest/3.0/activity/list/?token=" + token).c_str());
            ok = res && res->status == 200 && res->body.find("<title>") != std::string::npos;
            break;
          }
        }
        lat.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        ++total;
        if (!ok) ++errors;
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (auto& th : threads) th.join();
  double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();

  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  auto pct = [&](double p) { return all.empty() ? 0.0 : all[static_cast<std::size_t>(p * (all.size() - 1))]; };
  std::printf("clients %d, %.1f s: %ld requests, %ld errors, %.0f requests/s, latency p50 %.2f ms, p99 %.2f ms\n",
              clients, elapsed, total.load(), errors.load(), total.load() / elapsed, pct(0.5), pct(0.99));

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
  if (freshErrors) std::printf("fresh requests: %ld errors\n", freshErrors);
  return errors.load() == 0 && freshErrors == 0 ? 0 : 1;
}
