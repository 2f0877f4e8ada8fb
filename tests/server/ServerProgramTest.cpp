// bexo-server as a program: its first line, its options, its signals, and its listening
// socket (a port another process holds, a burst of connections while it is busy).
#include <gtest/gtest.h>
#include <httplib.h>

#include "ServerProcess.h"
#include "TestPaths.h"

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

using namespace serverprocess;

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
    std::string cmd = testpaths::serverBinary() + " " + option + " >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2) << option;
  }
  std::string help = testpaths::serverBinary() + " --help >/dev/null 2>&1";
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
