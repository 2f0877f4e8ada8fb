// bexo-server as a program: its first line, its options, its signals, and its listening
// socket (a port another process holds, a burst of connections while it is busy).
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

std::string readText(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Polls `done` until it holds or the time is up; the servers answer in real time.
bool eventually(const std::function<bool()>& done, std::chrono::seconds timeout = 30s) {
  auto end = SteadyClock::now() + timeout;
  while (!done()) {
    if (SteadyClock::now() >= end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// bexo-server in a child process over a database in a folder of its own, its stdout and
// stderr in files there.
class ServerProcess {
 public:
  explicit ServerProcess(std::vector<std::string> args) {
    char tmpl[] = "/tmp/bexo-server-prog-XXXXXX";
    if (mkdtemp(tmpl)) dir_ = tmpl;
    args.insert(args.begin(), {BEXO_SERVER_BINARY, "--db", (dir_ / "server.db").string()});
    pid_ = fork();
    if (pid_ == 0) {
      int out = open((dir_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = open((dir_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, STDOUT_FILENO);
      dup2(err, STDERR_FILENO);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~ServerProcess() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGCONT);
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // The port from the "port N" line, once it is there; 0 when the program ended first.
  int port() {
    static const std::regex line(R"(^port (\d+)\n)");
    int port = 0;
    eventually([&] {
      std::smatch m;
      std::string out = readText(dir_ / "out");
      if (std::regex_search(out, m, line)) port = std::stoi(m[1]);
      return port > 0 || ended();
    });
    return port;
  }

  // Whether it has ended (collecting its status when it has).
  bool ended() {
    int status = 0;
    if (!status_ && waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    return status_.has_value();
  }
  // The exit code, or none when it did not end by itself in time.
  std::optional<int> exitCode() {
    if (!eventually([&] { return ended(); })) return std::nullopt;
    return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : 128 + WTERMSIG(*status_);
  }

  void signal(int sig) { kill(pid_, sig); }
  std::string err() const { return readText(dir_ / "err"); }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

bool answers(int port) {
  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(10);
  auto res = c.Get("/rest/3.0/activity/list/");
  return res && res->status == 200;
}

sockaddr_in loopback(int port, in_addr_t host = INADDR_LOOPBACK) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(host);
  return addr;
}

TEST(ServerProgram, PrintsPortServesAndStopsOnSigterm) {
  ServerProcess server({"--port", "0", "--seed", "demo"});
  int port = server.port();
  ASSERT_GT(port, 0) << server.err();
  EXPECT_TRUE(answers(port));

  server.signal(SIGTERM);
  EXPECT_EQ(server.exitCode(), 0) << server.err();
}

TEST(ServerProgram, RejectsBadOptions) {
  for (const char* option : {"--port=1", "--bogus"}) {
    std::string cmd = std::string(BEXO_SERVER_BINARY) + " " + option + " >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2) << option;
  }
  std::string help = std::string(BEXO_SERVER_BINARY) + " --help >/dev/null 2>&1";
  EXPECT_EQ(WEXITSTATUS(std::system(help.c_str())), 0);
}

// A second server on a taken port would share it and split the app's requests between two
// databases; it must refuse and say why, whoever holds the port.
void expectRefused(int port) {
  ServerProcess server({"--port", std::to_string(port), "--seed", "demo"});
  ASSERT_EQ(server.port(), 0) << "a second server serves on port " << port;
  auto code = server.exitCode();
  ASSERT_TRUE(code);
  EXPECT_NE(*code, 0);
  EXPECT_NE(server.err().find("port " + std::to_string(port) + " is in use"), std::string::npos) << server.err();
}

TEST(ServerProgram, RefusesAPortAnotherProcessListensOn) {
  {
    SCOPED_TRACE("another bexo-server");
    ServerProcess first({"--port", "0", "--seed", "demo"});
    int port = first.port();
    ASSERT_GT(port, 0) << first.err();
    expectRefused(port);
    EXPECT_TRUE(answers(port)) << "the first server still answers";
  }
  {
    SCOPED_TRACE("another program, listening on every address");
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in any = loopback(0, INADDR_ANY);
    socklen_t len = sizeof any;
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    ASSERT_EQ(listen(fd, 1), 0);
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&any), &len), 0);
    expectRefused(ntohs(any.sin_port));
    close(fd);
  }
}

// While the server cannot accept (stopped here; a busy machine in real use), connections wait
// in the listen backlog: at least 128 of them get through the handshake.
TEST(ServerProgram, ABurstOfConnectionsWaitsInTheListenBacklog) {
  constexpr int kConnections = 128;
  ServerProcess server({"--port", "0"});
  int port = server.port();
  ASSERT_GT(port, 0) << server.err();
  server.signal(SIGSTOP);

  std::vector<pollfd> fds;
  sockaddr_in addr = loopback(port);
  for (int i = 0; i < kConnections; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(fd, 0);
    int rc = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ASSERT_TRUE(rc == 0 || errno == EINPROGRESS) << strerror(errno);
    fds.push_back({fd, POLLOUT, 0});
  }
  // A connection whose handshake the full queue dropped stays pending; the rest finish at once.
  int connected = 0;
  eventually(
      [&] {
        for (auto& p : fds) {
          if (p.fd < 0 || poll(&p, 1, 0) != 1) continue;
          int error = 0;
          socklen_t len = sizeof error;
          getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &len);
          if (error == 0) ++connected;
          close(p.fd);
          p.fd = -1;
        }
        return connected == kConnections;
      },
      10s);
  for (auto& p : fds)
    if (p.fd >= 0) close(p.fd);
  server.signal(SIGCONT);
  EXPECT_EQ(connected, kConnections);
  EXPECT_TRUE(answers(port));
}

}  // namespace
