#include "BexoServer.h"

#include "HttpServer.h"
#include "Seed.h"
#include "Submissions.h"
#include "Text.h"
#include "resources/Resources.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace bexo::server {

namespace {

std::int64_t realClock() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Room for a burst of connections (the app opens several at once) while the accept loop lags.
constexpr int kListenBacklog = 128;

// Whether something listens on 127.0.0.1:port: a plain bind there fails with EADDRINUSE.
bool portInUse(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool inUse = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno == EADDRINUSE;
  ::close(fd);
  return inUse;
}

// A token in a log is a credential handed to whoever reads it: the request log keeps a short
// prefix of each, as the app's own log does, enough to tell sessions apart.
std::string loggedTarget(std::string_view target) {
  const std::size_t query = target.find('?');
  if (query == std::string_view::npos) return std::string(target);
  std::string out(target.substr(0, query + 1));
  std::string_view rest = target.substr(query + 1);
  while (true) {
    const std::size_t end = rest.find('&');
    const std::string_view pair = rest.substr(0, end);
    const std::size_t eq = pair.find('=');
    const std::string_view key = pair.substr(0, eq);
    if (eq != std::string_view::npos && (key == "token" || key == "access_token")) {
      const std::string_view value = pair.substr(eq + 1);
      out.append(key).append("=").append(value.substr(0, std::min<std::size_t>(4, value.size() / 2))).append("…");
    } else {
      out.append(pair);
    }
    if (end == std::string_view::npos) break;
    out += '&';
    rest = rest.substr(end + 1);
  }
  return out;
}

}  // namespace

std::optional<std::string> publicOrigin(std::string_view url) {
  std::string text = lowercase(url);
  if (!text.empty() && text.back() == '/') text.pop_back();
  std::size_t hostAt = text.starts_with("http://") ? 7 : text.starts_with("https://") ? 8 : 0;
  if (hostAt == 0 || hostAt == text.size()) return std::nullopt;
  for (std::size_t i = hostAt; i < text.size(); ++i) {
    const char c = text[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':';
    if (!ok) return std::nullopt;
  }
  return text;
}

BexoServer::BexoServer(ServerOptions options)
    : options_(std::move(options)),
      log_(options_.logSink, options_.verbose),
      store_(options_.dbPath),
      context_{store_, log_, options_.clock ? options_.clock : std::function<std::int64_t()>(realClock),
               options_.random ? options_.random : std::function<std::uint64_t(std::uint64_t)>(randomBelow),
               std::string()} {
  addUserResource(router_);
  addInviteResource(router_);
  addMessageResource(router_);
  addCircleResource(router_);
  addCommentResource(router_);
  addPraiseResource(router_);
  addNoticeResource(router_);
  addSharePage(router_);
  addPages(router_);
  addTaskHomeResource(router_);
  addReminderResource(router_);
  addTaskLibraryResource(router_);
  addHabitLabelResource(router_);
  addProfileResource(router_);
  addCoinResource(router_);
  addReportResource(router_);
  addTaskDataResource(router_);
  addDeviceResource(router_);
  addCheckInResource(router_);
  addPkResource(router_);
  addDiscoveryResource(router_);
  addQuestionnaireResource(router_);
  addSystemNoticeResource(router_);
  addDiscoveryPages(router_);
  addPartnerScene(router_);
  addBloodPressureResource(router_);
  addWeChatStandIn(router_);
  addImageHost(router_, options_.pictureMemory);
  addScanPages(router_);  // after every other route: its pattern takes any two segments
}

BexoServer::~BexoServer() { stop(); }

int BexoServer::start() {
  if (http_) throw std::logic_error("server already started");
  if (!options_.publicUrl.empty()) {
    auto origin = publicOrigin(options_.publicUrl);
    if (!origin) throw std::invalid_argument("public URL \"" + options_.publicUrl + "\" is not http(s)://host[:port]");
    options_.publicUrl = *origin;
  }
  // A client that hangs up mid-reply must not end the process.
  std::signal(SIGPIPE, SIG_IGN);

  std::size_t threads = static_cast<std::size_t>(options_.threads > 0 ? options_.threads : 1);
  http_ = std::make_unique<HttpServer>(threads);
  // httplib's default options set SO_REUSEPORT, which lets a second server bind the same port
  // and take half of the connections to another database. SO_REUSEADDR alone still refuses a
  // port someone listens on, and lets a restart bind past old connections in TIME_WAIT.
  http_->set_socket_options([this](int sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listenSocket_ = sock;
  });
  http_->set_keep_alive_max_count(1000);
  http_->set_keep_alive_timeout(5);  // for a request's first byte
  http_->set_read_timeout(options_.headTime);
  http_->set_write_timeout(options_.writeTime);
  http_->set_body_rate(options_.bodyRate, options_.bodyWindow);
  http_->set_payload_max_length(16 * 1024 * 1024);
  http_->set_body_limit([this](std::string_view method, std::string_view path) { return router_.bodyLimit(method, path); });
  http_->set_body_budget(options_.bodyBudget);
  http_->set_max_connections(options_.maxConnections);

  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    Reply reply;
    try {
      reply = router_.dispatch(req, context_);
    } catch (...) {
      reply = Reply::text("Internal Server Error\n", "text/plain", 500);
    }
    res.status = reply.http;
    if (!reply.location.empty()) res.set_header("Location", reply.location);
    if (reply.retryAfter) res.set_header("Retry-After", std::to_string(reply.retryAfter));
    if (reply.stream) {
      // httplib writes the head alone; the body follows it as the client takes it (not for a HEAD).
      res.set_header("Content-Type", reply.contentType);
      res.set_header("Content-Length", std::to_string(reply.streamSize));
      if (req.method == "GET") HttpServer::stream_answer(reply.streamSize, std::move(reply.stream));
      return;
    }
    res.set_content(std::move(reply.body), reply.contentType.c_str());
  };
  // HTTP/1.1 gives a request with neither Content-Length nor Transfer-Encoding an empty
  // body, but httplib refuses such a POST or PUT with 400 before routing; answer it here.
  http_->set_pre_routing_handler([handler](const httplib::Request& req, httplib::Response& res) {
    if (req.method == "GET" || req.method == "HEAD" || req.has_header("Content-Length") ||
        req.has_header("Transfer-Encoding")) {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    handler(req, res);
    return httplib::Server::HandlerResponse::Handled;
  });
  http_->Get(".*", handler);
  http_->Post(".*", handler);
  http_->Put(".*", handler);
  http_->Delete(".*", handler);
  if (log_.verbose()) {
    http_->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
      log_.write(req.method + " " + loggedTarget(req.target) + " -> " + std::to_string(res.status));
    });
  }

  if (options_.port == 0) {
    port_ = http_->bind_to_any_port("127.0.0.1");
  } else {
    port_ = http_->bind_to_port("127.0.0.1", options_.port) ? options_.port : -1;
  }
  if (port_ <= 0) {
    http_.reset();
    if (options_.port != 0 && portInUse(options_.port))
      throw std::runtime_error("port " + std::to_string(options_.port) + " is in use");
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(options_.port));
  }
  try {
    // The library listens with a backlog of 5; listening again only changes the backlog.
    if (::listen(listenSocket_, kListenBacklog) != 0) throw std::runtime_error("cannot listen on 127.0.0.1");
    context_.origin = options_.publicUrl.empty() ? "http://127.0.0.1:" + std::to_string(port_) : options_.publicUrl;
    // Seeded once the port is ours, so a server refused above never writes to the database.
    if (options_.seedDemo) seed::seedDemo(context_);
  } catch (...) {
    ::close(listenSocket_);  // httplib closes it only once its accept loop has run
    http_.reset();
    throw;
  }
  if (options_.expirySweepSeconds > 0)
    sweeper_ = std::make_unique<SubmissionSweeper>(store_, log_, context_.now,
                                                   std::chrono::seconds(options_.expirySweepSeconds));
  thread_ = std::thread([this] {
    http_->listen_after_bind();
    listenEnded_ = true;
  });
  return port_;
}

void BexoServer::stop() {
  sweeper_.reset();
  if (!thread_.joinable()) return;
  // stop() only takes effect once the accept loop runs.
  while (!listenEnded_ && !http_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  http_->stop();
  thread_.join();
  http_->finish();
}

}  // namespace bexo::server
