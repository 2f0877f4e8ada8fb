/*
 * Builds and sends signed multipart uploads to the image-storage service. A mutex-guarded
 * process-wide configuration is copied into each Uploader when it is created. send counts the
 * upload in flight, assembles the form from Base64, sniffed MIME types and a random boundary, and
 * posts it through the shared HTTP client. Every outcome, empty data included, goes through one
 * finish helper. finish moves to the main loop, decrements the count and only then reads the
 * blocks.
 */
#include "services/Upload.h"

#include "foundation/Log.h"
#include "foundation/ProcessReset.h"
#include "foundation/RunLoop.h"
#include "foundation/Text.h"
#include "net/Config.h"
#include "net/HTTPClient.h"
#include "services/StateFile.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <mutex>
#include <random>

namespace svc {

namespace {

struct Config {
  std::mutex mutex;
  UploadSettings settings;
};

Config& config() {
  static Config c;
  return c;
}

std::string base64(std::string_view bytes) {
  static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters are reserved per started group of three bytes: 4 bytes reserve (4+2)/3*4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t v = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) |
                 uint8_t(bytes[i + 2]);
    out += table[v >> 18];
    out += table[(v >> 12) & 63];
    out += table[(v >> 6) & 63];
    out += table[v & 63];
  }
  // A trailing 1 or 2 bytes become a padded group. One byte gives two characters and "==". Two
  // bytes give three characters and "=".
  if (i < bytes.size()) {
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    if (i + 1 < bytes.size()) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    out += table[v >> 18];
    out += table[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? table[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Picks the file part's Content-Type from the data's leading signature bytes. Anything
// unrecognised falls back to the generic binary type.
std::string mimeTypeOf(std::string_view data) {
  if (data.size() >= 8 && data.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return "image/png";
  if (data.size() >= 3 && data.substr(0, 3) == "\xFF\xD8\xFF") return "image/jpeg";
  if (data.size() >= 6 && (data.substr(0, 6) == "GIF87a" || data.substr(0, 6) == "GIF89a")) return "image/gif";
  return "application/octet-stream";
}

std::string makeBoundary() {
  static const char* hex = "0123456789abcdef";
  std::random_device rd;
  std::string b = "----BexoFormBoundary";
  for (int i = 0; i < 4; ++i) {
    uint32_t r = rd();
    // Each 32-bit draw adds eight hex digits, low nibble first, so the boundary is the prefix plus
    // 32 digits.
    for (int k = 0; k < 8; ++k, r >>= 4) b += hex[r & 0xF];
  }
  return b;
}

// Form field values never contain CR or LF; a save key with them would be refused anyway.
std::string headerSafe(std::string text) {
  // Quotes are replaced too, because the result sits inside the quoted filename parameter.
  for (char& c : text)
    if (c == '\r' || c == '\n' || c == '"') c = '_';
  return text;
}

std::string buildForm(const UploadSettings& settings, const std::string& data,
                      const std::string& saveKey, double now, const std::string& boundary) {
  // The expiration is the current time plus the form lifetime, rounded down: a time of 1000.7 with
  // the default 1800 gives 2800.
  nlohmann::json policyJson = {{"bucket", settings.bucket},
                               {"save-key", saveKey},
                               {"expiration", static_cast<long long>(std::floor(now + settings.formLifetime))}};
  std::string policy =
      base64(policyJson.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  // The Base64 text itself is signed, not the JSON, so the "policy" field must carry this exact
  // string.
  std::string signature = fnd::md5Hex(policy + "&" + settings.formSecret);
  std::string body;
  auto field = [&](const char* name, const std::string& value) {
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n";
    body += value + "\r\n";
  };
  field("policy", policy);
  field("signature", signature);
  field("save-key", saveKey);
  if (!settings.token.empty()) field("token", settings.token);
  // rfind gives npos when there is no slash, and npos + 1 wraps to 0, so such a key is used whole.
  // "photos/a.jpg" gives "a.jpg". A key ending in "/" gives the fallback "file".
  std::string filename = saveKey.substr(saveKey.rfind('/') + 1);
  if (filename.empty()) filename = "file";
  body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
          headerSafe(filename) + "\"\r\nContent-Type: " + mimeTypeOf(data) + "\r\n\r\n";
  body += data;
  body += "\r\n--" + boundary + "--\r\n";
  return body;
}

}  // namespace

namespace UploadConfig {

void setBucket(const std::string& bucket) {
  std::lock_guard lock(config().mutex);
  config().settings.bucket = bucket;
}

void setFormSecret(const std::string& secret) {
  std::lock_guard lock(config().mutex);
  config().settings.formSecret = secret;
}

void setToken(const std::string& token) {
  std::lock_guard lock(config().mutex);
  config().settings.token = token;
}

void setServiceHost(const std::string& host) {
  std::lock_guard lock(config().mutex);
  config().settings.serviceHost = host;
}

UploadSettings current() {
  std::lock_guard lock(config().mutex);
  return config().settings;
}

void reset() {
  std::lock_guard lock(config().mutex);
  config().settings = UploadSettings{};
}

}  // namespace UploadConfig

struct Uploader::State {
  std::mutex mutex;
  SuccessBlock success;
  FailureBlock failure;
  int inFlight = 0;
};

Uploader::Uploader(UploadSettings settings)
    : settings_(std::move(settings)), state_(std::make_shared<State>()) {}

std::shared_ptr<Uploader> Uploader::create() {
  // The constructor is private, so make_shared cannot reach it. The object is built with new and
  // owned at once, which shared_from_this in send requires.
  return std::shared_ptr<Uploader>(new Uploader(UploadConfig::current()));
}

void Uploader::setSuccessBlock(SuccessBlock block) {
  std::lock_guard lock(state_->mutex);
  state_->success = std::move(block);
}

void Uploader::setFailureBlock(FailureBlock block) {
  std::lock_guard lock(state_->mutex);
  state_->failure = std::move(block);
}

int Uploader::uploadsInFlight() const {
  std::lock_guard lock(state_->mutex);
  return state_->inFlight;
}

void Uploader::upload(std::string data, const std::string& saveKey) { send(std::move(data), saveKey); }

void Uploader::uploadFile(const std::filesystem::path& file, const std::string& saveKey) {
  auto data = detail::readFileBytes(file);
  // An unreadable file is logged and passed on as empty data, which send turns into the "no
  // picture data" failure.
  if (!data) fnd::logf("upload: cannot read %s", file.c_str());
  send(data ? std::move(*data) : std::string(), saveKey);
}

void Uploader::send(std::string data, const std::string& saveKey) {
  {
    // The count is raised before any return, so each path's finish call has a matching decrement,
    // the early empty-data failure included.
    std::lock_guard lock(state_->mutex);
    ++state_->inFlight;
  }
  // Ends the upload on the main loop with exactly one of the blocks. The uploader moves along and
  // is never copied: the thread that ends the upload must not be left with its last reference,
  // or the uploader and what its blocks capture would go on that thread.
  auto finish = [](std::shared_ptr<Uploader> self, std::optional<std::pair<UploadResponse, nlohmann::json>> ok,
                   UploadError error) {
    fnd::dispatchMain([self = std::move(self), ok = std::move(ok), error = std::move(error)] {
      SuccessBlock success;
      FailureBlock failure;
      {
        std::lock_guard lock(self->state_->mutex);
        --self->state_->inFlight;
        // The blocks are copied under the lock and called after it is released. A block may then
        // set new blocks or start another upload without waiting on the same mutex.
        success = self->state_->success;
        failure = self->state_->failure;
      }
      if (ok) {
        if (success) success(ok->first, ok->second);
      } else if (failure) {
        failure(error);
      }
    });
  };
  if (data.empty()) {
    finish(shared_from_this(), std::nullopt, UploadError{-1, "upload: no picture data", saveKey, 0});
    return;
  }
  std::string host = settings_.serviceHost.empty() ? net::serverAddress() : settings_.serviceHost;
  while (!host.empty() && host.back() == '/') host.pop_back();
  std::string boundary = makeBoundary();
  net::Request request;
  request.method = "POST";
  request.url = host + "/upload/" + fnd::percentEncode(settings_.bucket, fnd::UrlAllowed::Signature);
  request.headers = {{"Content-Type", "multipart/form-data; boundary=" + boundary}};
  request.body = buildForm(settings_, data, saveKey, fnd::Clock::current().now(), boundary);
  request.timeout = settings_.timeout;
  request.useCache = false;
  request.useCookies = false;
  net::HTTPClient::shared().start(
      std::move(request),
      [finish, self = shared_from_this(), saveKey](const net::TaskPtr&, net::Response&& response,
                                                   const net::Error* error) mutable {
        if (error) {
          finish(std::move(self), std::nullopt,
                 UploadError{error->code, "upload failed: " + error->localizedDescription, saveKey, 0});
          return;
        }
        auto reply = fnd::parseJson(response.body);
        bool object = reply && reply->is_object();
        std::string message = object ? fnd::textValue(*reply, "message") : "";
        // Success needs all three: a 2xx status, a JSON object body and a message of exactly "ok".
        // A 200 whose message is anything else is still a refusal.
        if (response.statusCode >= 200 && response.statusCode <= 299 && object && message == "ok") {
          UploadResponse info{response.statusCode, response.headers};
          finish(std::move(self), std::make_pair(std::move(info), std::move(*reply)), UploadError{});
          return;
        }
        // The reason names the first check that failed. That is a body that is not an object, then
        // an empty message, and otherwise the service's own message.
        std::string reason = !object ? "the reply is not a JSON object"
                             : message.empty() ? "no message"
                                               : message;
        finish(std::move(self), std::nullopt,
               UploadError{response.statusCode,
                           "upload refused (" + std::to_string(response.statusCode) + "): " + reason, saveKey,
                           object ? fnd::intValue(*reply, "status") : 0});
      });
}

}  // namespace svc

namespace svc {
namespace {
// Registered during static initialisation, so that a process reset of the services layer restores
// the default upload settings.
const bool uploadResetRegistered = fnd::registerProcessReset(fnd::ResetLayer::Services, [] {
  UploadConfig::reset();
});
}  // namespace
}  // namespace svc
