// A year of day records from the stand-in server: GET /rest/3.0/task/data/ with "days" 365 for the
// demo user's walking task (a record on each of its ~100 days) and riding (weekly, by Monday),
// signed as the app signs it, over one keep-alive loopback connection to a bexo-server process
// with the demo world. The figure to watch is median_ms of WalkingYear (budget: 2).
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Params = std::map<std::string, std::string>;

std::string escape(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string md5(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < size; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

// The app's request signature (method, address, sorted parameters, the shared key).
std::string sign(const std::string& method, const std::string& url, const Params& params) {
  std::string text = method + url;
  for (const auto& [k, v] : params) text += k + "=" + v;
  text += "b03fa9d61e28c74a";
  std::string escaped = escape(text);
  std::string out;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped.compare(i, 3, "%20") == 0) {
      out += '+';
      i += 2;
    } else {
      out += escaped[i];
    }
  }
  return md5(out);
}

struct Server {
  pid_t pid = -1;
  std::string dir;
  int port = -1;

  Server() {
    std::signal(SIGPIPE, SIG_IGN);
    char tmpl[] = "/tmp/bexo-bench-data-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir = tmpl;
    int out[2];
    if (pipe(out) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(out[1], STDOUT_FILENO);
      int devnull = open("/dev/null", O_WRONLY);
      if (devnull >= 0) dup2(devnull, STDERR_FILENO);
      close(out[0]);
      close(out[1]);
      std::string db = dir + "/bench.db";
      execl(BEXO_SERVER_BINARY, BEXO_SERVER_BINARY, "--port", "0", "--db", db.c_str(), "--seed", "demo",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    FILE* in = fdopen(out[0], "r");
    char line[64] = {};
    if (!in || !fgets(line, sizeof line, in) || std::sscanf(line, "port %d", &port) != 1) port = -1;
    if (in) fclose(in);
  }
  ~Server() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }

  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port); }

  // The reply text of a signed request, empty on a transport error or an HTTP status other than 200.
  std::string call(httplib::Client& client, const std::string& method, const std::string& path, const Params& params) {
    std::string query;
    for (const auto& [k, v] : params) query += (query.empty() ? "" : "&") + escape(k) + "=" + escape(v);
    httplib::Headers headers{{"sign", sign(method, origin() + path, params)}};
    std::string target = path + "?" + query;
    auto res = method == "GET" ? client.Get(target.c_str(), headers)
                               : client.Post(target.c_str(), headers, "", "application/x-www-form-urlencoded");
    return res && res->status == 200 ? res->body : std::string();
  }
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void yearOf(benchmark::State& state, const std::string& task) {
  Server server;
  if (server.port <= 0) {
    state.SkipWithError("bexo-server did not start");
    return;
  }
  httplib::Client client("127.0.0.1", server.port);
  client.set_url_encode(false);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  auto login = nlohmann::json::parse(
      server.call(client, "POST", "/rest/3.0/user/login/phone/", {{"phone", "13800000000"}, {"verification", "123456"}}),
      nullptr, false);
  if (!login.is_object() || login.value("status", -1) != 0) {
    state.SkipWithError("demo sign-in failed");
    return;
  }
  const Params params{{"task_id", task}, {"target_id", "1"}, {"days", "365"}, {"token", login["result"]["token"]}};
  std::vector<double> ms;
  std::size_t records = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto body = nlohmann::json::parse(server.call(client, "GET", "/rest/3.0/task/data/", params), nullptr, false);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (!body.is_object() || body.value("status", -1) != 0) {
      state.SkipWithError("task/data refused");
      return;
    }
    records = body["result"].size();
  }
  state.counters["median_ms"] = median(ms);
  state.counters["records"] = static_cast<double>(records);
}

void WalkingYear(benchmark::State& state) { yearOf(state, "3000"); }
BENCHMARK(WalkingYear)->Unit(benchmark::kMillisecond)->Iterations(500);

void RidingYear(benchmark::State& state) { yearOf(state, "3004"); }
BENCHMARK(RidingYear)->Unit(benchmark::kMillisecond)->Iterations(500);

}  // namespace

BENCHMARK_MAIN();
