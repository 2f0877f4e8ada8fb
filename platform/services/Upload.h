#pragma once
// Upload client of the image-storage service.
//
// The shared configuration holds the bucket, the form secret and the service's address (by
// default the app's server, net::serverAddress()). An uploader copies the configuration of the
// moment it is created. Each upload is a multipart form POST to <service>/upload/<bucket> with
// the fields "policy" (Base64 of {"bucket","save-key","expiration"}), "signature" (MD5 of policy,
// "&" and the secret, lower-case hex), "save-key", "token" (the signed-in user's, when one is set:
// the service stores only for a user it knows) and "file" (the picture). The service answers
// with a JSON object; "message" "ok" is a success, handed over whole (its "url" is the stored
// path). Anything else — another message, a status outside 200-299, a body that is not a JSON
// object, a transport failure, no data — is a failure with a readable error.
//
// One uploader may run several uploads at once; each ends in exactly one call of its success or
// its failure block, on the main loop; uploads finish in any order. Running uploads keep their
// uploader alive. Blocks are read when an upload ends.
#include "foundation/Json.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace svc {

struct UploadSettings {
  std::string bucket;
  std::string formSecret;
  std::string token;            // the signed-in user's; "" sends none
  std::string serviceHost;      // scheme, host and port; "" = net::serverAddress()
  double formLifetime = 1800;   // seconds a signed form stays valid
  double timeout = 60;          // seconds per upload
};

namespace UploadConfig {
void setBucket(const std::string& bucket);
void setFormSecret(const std::string& secret);
void setToken(const std::string& token);
void setServiceHost(const std::string& host);
UploadSettings current();
// Tests: back to the defaults.
void reset();
}  // namespace UploadConfig

struct UploadResponse {
  int statusCode = 0;
  std::vector<std::pair<std::string, std::string>> headers;
};

struct UploadError {
  long code = 0;            // HTTP status when one arrived, else a transport code (negative)
  std::string message;      // readable: "upload refused (400): file is not an image"
  std::string saveKey;
  int64_t status = 0;       // the refusal's own "status" when it carries one (the API's statuses)
};

class Uploader : public std::enable_shared_from_this<Uploader> {
 public:
  using SuccessBlock = std::function<void(const UploadResponse& response, const fnd::Json& reply)>;
  using FailureBlock = std::function<void(const UploadError& error)>;

  static std::shared_ptr<Uploader> create();

  const UploadSettings& settings() const { return settings_; }
  void setSuccessBlock(SuccessBlock block);
  void setFailureBlock(FailureBlock block);

  // Starts one upload and returns at once.
  void upload(std::string data, const std::string& saveKey);
  void uploadFile(const std::filesystem::path& file, const std::string& saveKey);

  int uploadsInFlight() const;

 private:
  explicit Uploader(UploadSettings settings);
  void send(std::string data, const std::string& saveKey);

  const UploadSettings settings_;
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace svc
