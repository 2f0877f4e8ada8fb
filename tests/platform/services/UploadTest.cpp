/*
 * Tests the uploader against StorageServer, a local httplib server that records each multipart
 * form. It answers with JSON that echoes the save-key as the url, with a 400 for a key not
 * starting with '/', or with a canned reply. UploadConfig sets the bucket, form secret, host and
 * token, and each Uploader keeps the settings it was created with. The fixture's blocks check they
 * run on the main thread and collect urls and errors. waitForEnds runs the loop until enough
 * uploads have ended.
 */
#include "ServicesTestSupport.h"

#include "ReleaseTally.h"

#include "foundation/Text.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace svctest;
using namespace svc;

namespace {

// Decodes base64 with the standard alphabet. Each character adds 6 bits, and a byte is emitted
// whenever 8 or more bits are pending. "TWE=" works like this: T=19 and W=22 give 12 bits and emit
// 0x4D ('M'), E=4 then emits 0x61 ('a'), and '=' stops. Bits that fall off the top of the 32-bit
// accumulator are never read. Any other character gives an empty result.
std::string fromBase64(const std::string& in) {
  static const std::string table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : in) {
    if (c == '=') break;
    auto pos = table.find(c);
    if (pos == std::string::npos) return "";
    acc = (acc << 6) | static_cast<uint32_t>(pos);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

constexpr char kPngBytes[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR-and-more";
// The length drops the terminating null but keeps the nulls inside the bytes, which a plain
// C-string constructor would cut off.
const std::string kPng(kPngBytes, sizeof kPngBytes - 1);

// A storage service of our own: records each form and answers like the stand-in server.
class StorageServer {
 public:
  // Every part of the multipart body is put into fields by name, with the file's bytes under
  // "file".
  struct Form {
    std::string path;
    std::map<std::string, std::string> fields;
    std::string fileName, fileType;
  };

  StorageServer() {
    // Ignoring SIGPIPE keeps a write to a socket the client already closed from ending the test
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    // The path is /upload/ followed by one segment, the bucket.
    server_.Post(R"(/upload/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
      Form form;
      form.path = req.path;
      for (auto& [name, file] : req.files) {
        form.fields[name] = file.content;
        if (name == "file") {
          form.fileName = file.filename;
          form.fileType = file.content_type;
        }
      }
      // operator[] gives an empty key when the form has no save-key, which is then refused with
      // 400.
      std::string key = form.fields["save-key"];
      {
        std::lock_guard lock(mutex_);
        forms_.push_back(form);
      }
      // The canned reply is copied under the lock, because answer() may change it from the test
      // thread.
      std::optional<std::pair<int, std::string>> canned;
      {
        std::lock_guard lock(mutex_);
        canned = canned_;
      }
      if (canned) {
        res.status = canned->first;
        res.set_content(canned->second, "application/json");
        return;
      }
      if (key.empty() || key[0] != '/') {
        res.status = 400;
        res.set_content(R"({"code":400,"message":"bad save-key"})", "application/json");
        return;
      }
      res.set_content(nlohmann::json{{"code", 200}, {"message", "ok"}, {"url", key}}.dump(), "application/json");
    });
    // One request per connection, so that stopping never waits for an idle keep-alive.
    server_.set_keep_alive_max_count(1);
    // Binds to a free loopback port before listening on the thread. The loop below waits until it
    // is running, so the first upload finds it listening.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~StorageServer() {
    // stop() ends listen_after_bind on the server thread, which can then be joined.
    server_.stop();
    thread_.join();
  }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<Form> forms() const {
    std::lock_guard lock(mutex_);
    return forms_;
  }
  // Answers every upload with this instead of the service's own reply; none: the service again.
  void answer(std::optional<std::pair<int, std::string>> reply) {
    std::lock_guard lock(mutex_);
    canned_ = std::move(reply);
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  // Mutable so that the const forms() can lock it.
  mutable std::mutex mutex_;
  std::vector<Form> forms_;
  std::optional<std::pair<int, std::string>> canned_;
};

// A port that was just free: nobody listens there. 0 when none could be had.
int unusedPort() {
  // Binds to port 0 so the system picks a free port, reads that port back, then closes the socket
  // so nothing is listening on it.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  close(fd);
  return port;
}

class UploadTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    UploadConfig::setBucket("flhzyi");
    UploadConfig::setFormSecret("Qw8rVm2kZt6Hx1Pn/Lc9Ej4sDy0=");
    UploadConfig::setServiceHost(server.address());
  }
  // Both blocks capture this, so they write into the fixture's urls and errors.
  std::shared_ptr<Uploader> makeUploader() {
    auto uploader = Uploader::create();
    uploader->setSuccessBlock([this](const UploadResponse& response, const fnd::Json& reply) {
      EXPECT_TRUE(fnd::isMainThread());
      EXPECT_EQ(response.statusCode, 200);
      urls.push_back(fnd::textValue(reply, "url"));
    });
    uploader->setFailureBlock([this](const UploadError& error) {
      EXPECT_TRUE(fnd::isMainThread());
      errors.push_back(error);
    });
    return uploader;
  }
  bool waitForEnds(std::size_t n) {
    // Counts successes and failures together, waiting up to 10 seconds.
    bool ok = fnd::RunLoop::main().runUntil([&] { return urls.size() + errors.size() >= n; }, 10);
    fnd::RunLoop::main().runUntil([] { return false; }, 0.05);  // a second block would show now
    return ok;
  }
  StorageServer server;
  std::vector<std::string> urls;
  std::vector<UploadError> errors;
};

TEST_F(UploadTest, FormCarriesKeyPictureAndASignedPolicy) {
  auto uploader = makeUploader();
  // The key's last path component becomes the file name, and its .png ending gives image/png.
  const std::string key = "/u/82/12345/m/201605/20160507080910123.png";
  uploader->upload(kPng, key);
  ASSERT_TRUE(waitForEnds(1));
  ASSERT_EQ(urls, std::vector<std::string>{key});
  EXPECT_TRUE(errors.empty());

  auto forms = server.forms();
  ASSERT_EQ(forms.size(), 1u);
  auto& form = forms[0];
  EXPECT_EQ(form.path, "/upload/flhzyi");
  EXPECT_EQ(form.fields["save-key"], key);
  EXPECT_EQ(form.fields["file"], kPng);
  EXPECT_EQ(form.fileName, "20160507080910123.png");
  EXPECT_EQ(form.fileType, "image/png");
  auto policy = nlohmann::json::parse(fromBase64(form.fields["policy"]));
  EXPECT_EQ(policy["bucket"], "flhzyi");
  EXPECT_EQ(policy["save-key"], key);
  // The policy expires 1800 seconds after the test clock's kWednesday10.
  EXPECT_EQ(policy["expiration"].get<long long>(), static_cast<long long>(kWednesday10 + 1800));
  // The signature is the MD5 hex of the policy's base64 text, followed by "&" and the form secret.
  EXPECT_EQ(form.fields["signature"], fnd::md5Hex(form.fields["policy"] + "&Qw8rVm2kZt6Hx1Pn/Lc9Ej4sDy0="));
  EXPECT_EQ(uploader->uploadsInFlight(), 0);
}

// The service stores only for a signed-in user: the token set before the uploader was made goes along.
TEST_F(UploadTest, FormCarriesTheTokenOfItsMoment) {
  // Each uploader takes the token current when it is created. without is made before any token,
  // with is made under tok-1, and the later tok-2 reaches neither.
  auto without = makeUploader();
  UploadConfig::setToken("tok-1");
  auto with = makeUploader();
  UploadConfig::setToken("tok-2");
  // Waiting after each upload keeps the recorded forms in the same order as the uploads.
  without->upload(kPng, "/a.png");
  ASSERT_TRUE(waitForEnds(1));
  with->upload(kPng, "/b.png");
  ASSERT_TRUE(waitForEnds(2));
  auto forms = server.forms();
  ASSERT_EQ(forms.size(), 2u);
  EXPECT_EQ(forms[0].fields.count("token"), 0u);
  EXPECT_EQ(forms[1].fields["token"], "tok-1");
}

TEST_F(UploadTest, SeveralUploadsRunAtOnceEachEndingOnce) {
  auto uploader = makeUploader();
  std::set<std::string> keys;
  for (int i = 0; i < 6; ++i) {
    std::string key = "/u/00/1/m/202601/2026010710000000" + std::to_string(i) + ".png";
    keys.insert(key);
    uploader->upload(kPng, key);
  }
  EXPECT_EQ(uploader->uploadsInFlight(), 6);
  std::weak_ptr<Uploader> weak = uploader;
  uploader.reset();  // running uploads keep it alive
  ASSERT_TRUE(waitForEnds(6));
  EXPECT_EQ(urls.size(), 6u);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(std::set<std::string>(urls.begin(), urls.end()), keys);
  // Once all six uploads have ended, nothing holds the uploader any longer.
  EXPECT_TRUE(weak.expired());
}

TEST_F(UploadTest, FailuresEndInTheFailureBlockWithAReadableError) {
  struct Case {
    const char* name;
    std::optional<std::pair<int, std::string>> reply;
    std::string data;
    std::string key;
    std::string expect;  // part of the error text
    int64_t status = 0;  // the refusal's "status", handed over with it
  } cases[] = {
      {"refused key", std::nullopt, kPng, "no-slash", "bad save-key"},
      {"no data", std::nullopt, "", "/a.png", "no picture data"},
      {"message not ok", std::make_pair(200, std::string(R"({"code":403,"message":"need auth"})")), kPng, "/a.png",
       "need auth"},
      {"not JSON", std::make_pair(200, std::string("<html>")), kPng, "/a.png", "not a JSON object"},
      {"server error", std::make_pair(500, std::string("{}")), kPng, "/a.png", "500"},
      {"a token signed in elsewhere",
       std::make_pair(401, std::string(R"({"code":401,"message":"sign in to upload","status":450103})")), kPng,
       "/a.png", "sign in to upload", 450103},
  };
  for (auto& c : cases) {
    // A nullopt reply lets the server answer as usual, so only the key or the data decides the
    // first two cases.
    server.answer(c.reply);
    urls.clear();
    errors.clear();
    makeUploader()->upload(c.data, c.key);
    ASSERT_TRUE(waitForEnds(1)) << c.name;
    EXPECT_TRUE(urls.empty()) << c.name;
    ASSERT_EQ(errors.size(), 1u) << c.name;
    EXPECT_NE(errors[0].message.find(c.expect), std::string::npos) << c.name << ": " << errors[0].message;
    EXPECT_EQ(errors[0].saveKey, c.key) << c.name;
    // The error's status comes from the reply's "status" field, and is 0 when there is none.
    EXPECT_EQ(errors[0].status, c.status) << c.name;
  }
}

TEST_F(UploadTest, UnreachableServiceAndMissingFileFail) {
  int port = unusedPort();
  // unusedPort() returns 0 when it could not get a port.
  ASSERT_GT(port, 0);
  UploadConfig::setServiceHost("http://127.0.0.1:" + std::to_string(port));
  auto uploader = makeUploader();
  uploader->upload(kPng, "/a.png");
  // A file that does not exist also ends in the failure block, making two errors.
  uploader->uploadFile(home / "missing.png", "/b.png");
  ASSERT_TRUE(waitForEnds(2));
  EXPECT_TRUE(urls.empty());
  EXPECT_EQ(errors.size(), 2u);
}

TEST_F(UploadTest, UploaderKeepsTheConfigurationOfItsCreationAndReadsFiles) {
  auto uploader = makeUploader();
  // Changes made after creation do not reach this uploader, so it still uploads to the fixture
  // server under flhzyi.
  UploadConfig::setBucket("other");
  UploadConfig::setServiceHost("http://127.0.0.1:1");
  EXPECT_EQ(uploader->settings().bucket, "flhzyi");
  auto photo = svc::Photos::samplePhotos().front();
  uploader->uploadFile(photo, "/u/1/photo.png");
  ASSERT_TRUE(waitForEnds(1));
  ASSERT_EQ(urls.size(), 1u);
  auto forms = server.forms();
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_EQ(forms[0].path, "/upload/flhzyi");
  EXPECT_EQ(forms[0].fileType, "image/jpeg");  // a JPEG under a ".png" key stays JPEG data
  EXPECT_EQ(forms[0].fields["file"], *svc::Photos::pick(photo));
}

// An uploader let go of right after upload() lives on in its running uploads; when they end, it and
// what its blocks capture go on the main thread, whatever the end.
TEST_F(UploadTest, WhatTheBlocksCaptureIsReleasedOnTheMainThread) {
  int port = unusedPort();
  ASSERT_GT(port, 0);
  struct Case {
    const char* name;
    std::string host;
    std::string data;
    std::string key;
    int count;
    // Each case has its own tally and end count, which the blocks update through a reference to
    // the case.
    ReleaseTally tally{};
    int ends = 0;
  } cases[] = {
      {"stored", server.address(), kPng, "/a.png", 300},
      {"refused", server.address(), kPng, "no-slash", 100},
      {"unreachable", "http://127.0.0.1:" + std::to_string(port), kPng, "/a.png", 100},
      {"no data", server.address(), "", "/a.png", 20},
  };
  for (auto& c : cases) {
    UploadConfig::setServiceHost(c.host);
    for (int i = 0; i < c.count; ++i) {
      // The uploader is dropped at the end of each iteration, so only its running upload keeps it,
      // its blocks and their screen copies alive.
      auto uploader = Uploader::create();
      auto screen = c.tally.capture();
      uploader->setSuccessBlock([&c, screen](const UploadResponse&, const fnd::Json&) { ++c.ends; });
      uploader->setFailureBlock([&c, screen](const UploadError&) { ++c.ends; });
      uploader->upload(c.data, c.key);
    }
  }
  // Waits up to 30 seconds for all four cases' captured copies to be released.
  bool all = runUntil(
      [&] {
        for (auto& c : cases)
          if (!c.tally.allReleased()) return false;
        return true;
      },
      30);
  EXPECT_TRUE(all);
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.ends, c.count);
    // Every capture was released, and none was released off the main thread.
    EXPECT_EQ(c.tally.released(), c.count);
    EXPECT_EQ(c.tally.letGoOffMain(), 0) << "copies let go on a worker, " << c.count << " uploads";
  }
}

}  // namespace
