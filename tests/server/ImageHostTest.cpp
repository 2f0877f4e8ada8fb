// The form upload, the image host with its "!portrait" thumbnails, and the WeChat
// stand-in calls.
#include "JpegMaker.h"
#include "UploadForm.h"
#include "Md5.h"
#include "ServerHarness.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <functional>
#include <limits>
#include <random>
#include <set>

namespace bexo::server::testing {
namespace {

using bexo::testing::JpegColour;
using bexo::testing::JpegScans;
using bexo::testing::makeJpeg;
using bexo::testing::makeScanBomb;
using bexo::testing::base64;

struct Pixel {
  int r, g, b;
};

// A w x h picture: green in the outer 50 columns on each side, red left of the
// middle, blue right of it; encoded as `format` ("png" or "jpeg").
std::string picture(int w, int h, const char* format) {
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
  int stride = gdk_pixbuf_get_rowstride(pb);
  guchar* px = gdk_pixbuf_get_pixels(pb);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      guchar* p = px + y * stride + x * 3;
      bool edge = x < 50 || x >= w - 50;
      p[0] = edge ? 0 : (x < w / 2 ? 255 : 0);
      p[1] = edge ? 255 : 0;
      p[2] = edge ? 0 : (x < w / 2 ? 0 : 255);
    }
  }
  gchar* buf = nullptr;
  gsize size = 0;
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pb, &buf, &size, format, nullptr, nullptr));
  std::string out(buf, size);
  g_free(buf);
  g_object_unref(pb);
  return out;
}

struct Decoded {
  int width = 0, height = 0;
  std::vector<Pixel> pixels;
  Pixel at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

std::optional<Decoded> decodePicture(const std::string& bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr) &&
            gdk_pixbuf_loader_close(loader, nullptr);
  std::optional<Decoded> out;
  GdkPixbuf* pb = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (pb) {
    Decoded d;
    d.width = gdk_pixbuf_get_width(pb);
    d.height = gdk_pixbuf_get_height(pb);
    int stride = gdk_pixbuf_get_rowstride(pb);
    int channels = gdk_pixbuf_get_n_channels(pb);
    const guchar* px = gdk_pixbuf_read_pixels(pb);
    for (int y = 0; y < d.height; ++y) {
      for (int x = 0; x < d.width; ++x) {
        const guchar* p = px + y * stride + x * channels;
        d.pixels.push_back({p[0], p[1], p[2]});
      }
    }
    out = d;
  } else if (!ok) {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return out;
}

constexpr const char* kFormSecret = bexo::testing::kUploadFormSecret;

// How the signed form of one upload is made; the defaults are the app's.
struct Form {
  std::optional<std::string> token;        // the uploader's sign-in; nullopt: the test user's
  std::string bucket = "flhzyi";          // in the address
  std::string policyBucket = "flhzyi";
  std::string secret = kFormSecret;
  std::int64_t lifetime = 1800;            // expiration minus the server's time
  std::string policyKey;                   // "" = the form's save key
  bool withPolicy = true;
  bool withExpiration = true;
  std::optional<nlohmann::json> policy;  // sent as it stands in place of the one made from the above
  std::function<void(httplib::MultipartFormDataItems&)> parts;  // changes the form's parts last
};

class ImageHost : public ServerHarness {
 protected:
  void SetUp() override {
    ServerHarness::SetUp();
    signIn("13912345678");
  }

  // Signs the uploader in; own() is then under that user's folder.
  void signIn(const std::string& phone) {
    auto login = loginByPhone(phone);
    token_ = login["result"]["token"];
    folder_ = folderOf(login["result"]["user_id"]);
  }

  // The folder the app stores a user's pictures under: /u/<first two of md5(id)>/<id>/.
  static std::string folderOf(std::int64_t userId) {
    std::string id = std::to_string(userId);
    return "/u/" + md5Hex(id).substr(0, 2) + "/" + id + "/";
  }
  std::string own(const std::string& rest) const { return folder_ + rest; }

  httplib::Result upload(const std::string& key, const std::string& data, bool withKey = true,
                         bool withFile = true, const Form& form = {}) {
    nlohmann::json policy = {{"bucket", form.policyBucket},
                             {"save-key", form.policyKey.empty() ? key : form.policyKey}};
    if (form.withExpiration) policy["expiration"] = now_.load() + form.lifetime;
    if (form.policy) policy = *form.policy;
    std::string policyText = base64(policy.dump());
    httplib::MultipartFormDataItems items;
    if (form.withPolicy) {
      items.push_back({"policy", policyText, "", ""});
      items.push_back({"signature", md5Hex(policyText + "&" + form.secret), "", ""});
    }
    if (withKey) items.push_back({"save-key", key, "", ""});
    std::string token = form.token.value_or(token_);
    if (!token.empty()) items.push_back({"token", token, "", ""});
    if (withFile) items.push_back({"file", data, "photo.png", "image/png"});
    if (form.parts) form.parts(items);
    return client()->Post(("/upload/" + form.bucket).c_str(), items);
  }

  // The refusal's HTTP status and message ({"code", "message"}).
  std::pair<int, std::string> refusal(const httplib::Result& res) {
    if (!res) return {0, "no reply"};
    auto body = nlohmann::json::parse(res->body, nullptr, false);
    EXPECT_EQ(body.value("code", 0), res->status) << res->body;
    return {res->status, body.value("message", "")};
  }

  std::string token_;
  std::string folder_;
};

// Big-endian bytes of a number, as PNG and JPEG headers write them.
std::string bigEndian(std::uint32_t v, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
  return out;
}

std::string littleEndian16(std::uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)}; }

std::string pngChunk(const std::string& type, const std::string& data) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (unsigned char c : type + data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return bigEndian(static_cast<std::uint32_t>(data.size()), 4) + type + data + bigEndian(crc ^ 0xFFFFFFFF, 4);
}

// A whole PNG file whose header declares w x h RGB but whose data is a few hundred zero bytes:
// a decoder that believes the header reserves w x h x 3 bytes.
std::string pngDeclaring(std::uint32_t w, std::uint32_t h) {
  std::string ihdr = bigEndian(w, 4) + bigEndian(h, 4) + std::string("\x08\x02\x00\x00\x00", 5);
  // A zlib stream of one stored, not final, block of 300 zeros.
  std::string idat = std::string("\x78\x01\x00", 3) + littleEndian16(300) + littleEndian16(~300u & 0xFFFF) +
                     std::string(300, '\0');
  return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", idat) +
         pngChunk("IEND", "");
}

// A JPEG file of a frame header declaring w x h and nothing to decode.
std::string jpegDeclaring(std::uint32_t w, std::uint32_t h) {
  return std::string("\xFF\xD8\xFF\xC0\x00\x11\x08", 7) + bigEndian(h, 2) + bigEndian(w, 2) +
         std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01\xFF\xD9", 12);
}

// A GIF file of a w x h screen holding one fw x fh frame.
std::string gifDeclaring(std::uint32_t w, std::uint32_t h, std::uint32_t fw, std::uint32_t fh) {
  return "GIF89a" + littleEndian16(w) + littleEndian16(h) + std::string(3, '\0') + "\x2C" + std::string(4, '\0') +
         littleEndian16(fw) + littleEndian16(fh) + std::string("\x00\x02\x02\x44\x01\x00\x3B", 7);
}

// A w x h GIF of 128 colours whose picture data codes each pixel by itself (a clear code every 100
// pixels keeps every code 8 bits wide, one byte), only the first `keep` of those codes, then the end
// code unless `endCode` is false, the block terminator and the trailer.
std::string gif(int w, int h, bool endCode = true, std::size_t keep = std::string::npos) {
  std::string out = "GIF89a" + littleEndian16(w) + littleEndian16(h) + std::string("\xF6\x00\x00", 3);
  for (int i = 0; i < 128; ++i) out += {static_cast<char>(i * 2), static_cast<char>(255 - i * 2), static_cast<char>(i)};
  out += "\x2C" + std::string(4, '\0') + littleEndian16(w) + littleEndian16(h) + std::string("\x00\x07", 2);
  std::string codes;
  for (int i = 0; i < w * h; ++i) {
    if (i % 100 == 0) codes.push_back('\x80');
    codes.push_back(static_cast<char>(i % w % 128));
  }
  codes = codes.substr(0, keep);
  if (endCode) codes.push_back('\x81');
  for (std::size_t i = 0; i < codes.size(); i += 255) {
    std::string block = codes.substr(i, 255);
    out += static_cast<char>(block.size()) + block;
  }
  return out + std::string("\x00\x3B", 2);
}

TEST_F(ImageHost, UploadedPictureIsServedUnderItsSaveKey) {
  const std::string key = own("m/201605/20160507080910123.png");
  std::string png = picture(300, 200, "png");
  auto res = upload(key, png);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  auto reply = nlohmann::json::parse(res->body);
  EXPECT_EQ(reply["message"], "ok");
  EXPECT_EQ(reply["url"], key);

  auto got = client()->Get(key.c_str());
  ASSERT_TRUE(got);
  EXPECT_EQ(got->status, 200);
  EXPECT_EQ(got->get_header_value("Content-Type"), "image/png");
  EXPECT_EQ(got->body, png);
}

TEST_F(ImageHost, JpegUnderAPngKeyKeepsItsRealType) {
  const std::string key = own("m/201605/20160507080910124.png");
  std::string jpeg = picture(160, 160, "jpeg");
  ASSERT_EQ(upload(key, jpeg)->status, 200);
  auto got = client()->Get(key.c_str());
  ASSERT_TRUE(got);
  EXPECT_EQ(got->get_header_value("Content-Type"), "image/jpeg");
  EXPECT_EQ(got->body, jpeg);
}

// The bands of picture(): green in the outer 50 columns, red left of the middle, blue right of it.
std::uint32_t bandsAt(int x, int w) {
  if (x < 50 || x >= w - 50) return 0x00FF00;
  return x < w / 2 ? 0xFF0000 : 0x0000FF;
}

// The thumbnail is made with the upload, from the one decode of it (a large JPEG's reduced by its
// DCT scale), and stored then: asking for it makes nothing more.
TEST_F(ImageHost, PortraitSuffixGivesTheCentreSquareAt120) {
  const struct {
    const char* what;
    std::string data;
    bool bandsShow;  // the green bands lie inside the centre square
  } cases[] = {
      {"a wide PNG", picture(300, 200, "png"), false},
      {"a wide JPEG reduced to an eighth", makeJpeg(1600, 1200, JpegScans::Baseline, JpegColour::Rgb,
                                                     [](int x, int) { return bandsAt(x, 1600); }),
       false},
      {"a tall progressive JPEG", makeJpeg(600, 900, JpegScans::Simple, JpegColour::Rgb, [](int x, int) {
         return bandsAt(x, 600);
       }),
       true},
      {"a CMYK JPEG as Photoshop writes it", makeJpeg(300, 200, JpegScans::Baseline, JpegColour::AdobeCmyk,
                                                      [](int x, int) { return bandsAt(x, 300); }),
       false},
  };
  for (const auto& c : cases) {
    const std::string key = own("portrait/" + std::to_string(&c - cases) + ".jpg");
    ASSERT_EQ(upload(key, c.data)->status, 200) << c.what;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM images WHERE path = ?", key + "!portrait"), 1) << c.what;
    const std::int64_t rows = scalar("SELECT COUNT(*) FROM images");
    for (int ask = 0; ask < 2; ++ask) {
      auto thumb = client()->Get((key + "!portrait").c_str());
      ASSERT_TRUE(thumb) << c.what;
      EXPECT_EQ(thumb->status, 200) << c.what;
      EXPECT_EQ(thumb->get_header_value("Content-Type"), "image/png") << c.what;
      auto d = decodePicture(thumb->body);
      ASSERT_TRUE(d) << c.what;
      ASSERT_EQ(d->width, 120) << c.what;
      ASSERT_EQ(d->height, 120) << c.what;
      for (int y : {0, 60, 119}) {
        const Pixel left = d->at(2, y), right = d->at(117, y);
        if (c.bandsShow) {
          EXPECT_GT(left.g, 200) << c.what << " " << y;
          EXPECT_GT(right.g, 200) << c.what << " " << y;
        } else {
          EXPECT_GT(left.r, 200) << c.what << " " << y;
          EXPECT_LT(left.g, 40) << c.what << " " << y;
          EXPECT_GT(right.b, 200) << c.what << " " << y;
          EXPECT_LT(right.g, 40) << c.what << " " << y;
        }
      }
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM images"), rows) << c.what << ": nothing more stored";
  }

  // A new picture under the same key replaces the thumbnail too.
  const std::string key = own("portrait/0.jpg");
  ASSERT_EQ(upload(key, picture(100, 100, "png"))->status, 200);
  auto fresh = decodePicture(client()->Get((key + "!portrait").c_str())->body);
  ASSERT_TRUE(fresh);
  EXPECT_GT(fresh->at(2, 60).g, 200);  // now the band fills the whole picture's edge
}

// Only "<key>!portrait" is a thumbnail's address: nothing is made or stored for any other.
TEST_F(ImageHost, OnlyTheOneThumbnailSuffixIsServed) {
  const std::string key = own("suffix.png");
  ASSERT_EQ(upload(key, picture(200, 200, "png"))->status, 200);
  ASSERT_EQ(client()->Get((key + "!portrait").c_str())->status, 200);
  const std::int64_t rows = scalar("SELECT COUNT(*) FROM images");
  for (const std::string& path : {key + "!portrait!portrait", key + "!portrait!portrait!portrait", key + "!small",
                                  key + "!", key + "!portrait!", key + "!Portrait", key + "!portraits"}) {
    auto res = client()->Get(path.c_str());
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM images"), rows);
}

TEST_F(ImageHost, BadUploadsAreRefused) {
  std::string png = picture(60, 60, "png");
  struct Case {
    std::string key;
    std::string data;
    bool withKey, withFile;
  };
  const Case cases[] = {
      {"/u/../../etc/passwd", png, true, true},
      {"u/no-leading-slash.png", png, true, true},
      {"/u/with space.png", png, true, true},
      {"/u/dir/", png, true, true},
      {"/rest/3.0/user/jpush/", png, true, true},
      {"/u/a!portrait", png, true, true},
      {"", png, false, true},
      {own("nofile.png"), png, true, false},
      {own("empty.png"), "", true, true},
      {own("text.png"), "definitely not an image", true, true},
      {own("header-only.png"), png.substr(0, 16), true, true},
  };
  for (const Case& c : cases) {
    auto res = upload(c.key, c.data, c.withKey, c.withFile);
    ASSERT_TRUE(res) << c.key;
    EXPECT_EQ(res->status, 400) << c.key;
    auto body = nlohmann::json::parse(res->body, nullptr, false);
    EXPECT_NE(body.value("message", "ok"), "ok") << c.key;
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM images"), 0);

  auto notForm = client()->Post("/upload/flhzyi", "x", "text/plain");
  ASSERT_TRUE(notForm);
  EXPECT_EQ(notForm->status, 400);
}

// The form is the image-storage service's: its bucket, its signature with the bucket's secret and
// its expiration decide, before anything is stored.
TEST_F(ImageHost, OnlyAFormSignedForTheBucketAndStillValidIsStored) {
  const std::string png = picture(60, 60, "png");
  const struct {
    const char* what;
    std::function<void(Form&)> change;
    int http;
  } cases[] = {
      {"the app's form", [](Form&) {}, 200},
      {"valid to this very second", [](Form& f) { f.lifetime = 0; }, 200},
      {"another bucket", [](Form& f) { f.bucket = f.policyBucket = "other"; }, 404},
      {"another secret", [](Form& f) { f.secret.pop_back(); }, 401},
      {"expired a second ago", [](Form& f) { f.lifetime = -1; }, 401},
      {"no policy or signature", [](Form& f) { f.withPolicy = false; }, 401},
      {"a policy without expiration", [](Form& f) { f.withExpiration = false; }, 400},
      {"a policy of another bucket", [](Form& f) { f.policyBucket = "other"; }, 400},
      {"a policy of another save key", [](Form& f) { f.policyKey = "/u/elsewhere.png"; }, 400},
  };
  int stored = 0;
  for (const auto& c : cases) {
    std::string key = own("form/" + std::to_string(stored + 100) + ".png");
    Form form;
    c.change(form);
    auto res = upload(key, png, true, true, form);
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.http) << c.what << ": " << res->body;
    auto body = nlohmann::json::parse(res->body, nullptr, false);
    EXPECT_EQ(body.value("message", "") == "ok", c.http == 200) << c.what;
    if (c.http == 200) ++stored;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM images WHERE path NOT LIKE '%!portrait'"), stored) << c.what;
  }
}

// Every field of the signed policy and the form is read with its type: a number, a list, an object,
// nothing, a huge or deeply nested value where a text or a number belongs is refused with 400 and a
// reason (the form secret ships in the app, so anyone can sign such a policy), never answered 500.
TEST_F(ImageHost, PolicyAndFormFieldsOfAnotherTypeAreRefusedWithAReason) {
  const std::string png = picture(40, 40, "png");
  const std::string key = own("typed.png");
  std::string deep = "x";
  for (int i = 0; i < 500; ++i) deep = "[" + deep + "]";
  const nlohmann::json nested = nlohmann::json::parse(std::string(100, '[') + std::string(100, ']'));
  const nlohmann::json values[] = {1,
                                   -1,
                                   0,
                                   1.5,
                                   1e308,
                                   std::numeric_limits<std::uint64_t>::max(),
                                   std::numeric_limits<std::int64_t>::min(),
                                   true,
                                   nullptr,
                                   nlohmann::json::array(),
                                   nlohmann::json::object(),
                                   {1, 2},
                                   {{"bucket", "flhzyi"}},
                                   nested,
                                   "",
                                   "flhzyi",
                                   key,
                                   "2000000000",
                                   std::string(5000, 'a'),
                                   "\u0000"};
  const std::int64_t good = now_.load() + 1800;
  // Each field absent (-1), right (-2) or one of the values above, drawn from a seeded generator.
  std::mt19937 draw(41);
  auto pick = [&] { return static_cast<int>(draw() % (std::size(values) + 2)) - 2; };
  std::set<std::string> reasons;
  int taken = 0, refused = 0;
  for (int round = 0; round < 300; ++round) {
    const int bucket = pick(), saveKey = pick(), expiration = pick();
    nlohmann::json policy = nlohmann::json::object();
    if (bucket != -1) policy["bucket"] = bucket == -2 ? nlohmann::json("flhzyi") : values[bucket];
    if (saveKey != -1) policy["save-key"] = saveKey == -2 ? nlohmann::json(key) : values[saveKey];
    if (expiration != -1) policy["expiration"] = expiration == -2 ? nlohmann::json(good) : values[expiration];
    Form form;
    form.policy = policy;
    auto res = upload(key, png, true, true, form);
    ASSERT_TRUE(res) << policy.dump();
    const bool right = policy.value("bucket", nlohmann::json()) == "flhzyi" &&
                       (!policy.contains("save-key") || policy["save-key"] == key) &&
                       policy.value("expiration", nlohmann::json()) == good;
    auto body = nlohmann::json::parse(res->body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << res->status << " " << res->body;
    if (right) {
      EXPECT_EQ(res->status, 200) << policy.dump() << " " << res->body;
      ++taken;
      continue;
    }
    // 401 only for a well-typed policy past its expiration.
    EXPECT_TRUE(res->status == 400 || res->status == 401) << policy.dump() << " -> " << res->status << " " << res->body;
    EXPECT_EQ(body.value("code", 0), res->status) << res->body;
    EXPECT_FALSE(body.value("message", "").empty()) << res->body;
    reasons.insert(body.value("message", ""));
    ++refused;
  }
  EXPECT_GT(taken, 0);
  EXPECT_GT(refused, 250);
  for (const char* reason : {"policy field \"bucket\" is not a text", "policy field \"expiration\" is not a whole number",
                             "policy field \"save-key\" is not a text", "policy field \"bucket\" is missing"}) {
    EXPECT_EQ(reasons.count(reason), 1u) << reason;
  }

  // The whole policy: not JSON, not an object, nested beyond any field's need, huge.
  const struct {
    const char* what;
    std::string policyText;  // "": the raw JSON below, Base64-encoded and signed
    std::string message;
  } policies[] = {
      {"a list", "[1,2]", "policy is not an object"},
      {"a text", "\"flhzyi\"", "policy is not an object"},
      {"not JSON", "{\"bucket\":", "policy is not valid"},
      {"500 lists deep", "{\"bucket\":" + deep + "}", "policy is not valid"},
      {"a bucket of 100,000 characters",
       "{\"bucket\":\"" + std::string(100000, 'b') + "\",\"expiration\":" + std::to_string(good) + "}",
       "policy is longer than 4096 bytes"},
  };
  for (const auto& p : policies) {
    Form form;
    form.parts = [&](httplib::MultipartFormDataItems& items) {
      const std::string text = base64(p.policyText);
      items[0].content = text;
      items[1].content = md5Hex(text + "&" + kFormSecret);
    };
    auto [http, message] = refusal(upload(key, png, true, true, form));
    EXPECT_EQ(http, 400) << p.what;
    EXPECT_EQ(message, p.message) << p.what;
  }

  // The form's own fields: a text sent as a file, a field twice, one past its bound.
  const struct {
    const char* what;
    std::function<void(httplib::MultipartFormDataItems&)> change;
    std::string message;
  } forms[] = {
      {"the save key as a file", [](auto& items) { items[2].filename = "key.txt"; }, "save-key is a file, not a text"},
      {"the token twice", [](auto& items) { items.push_back(items[3]); }, "token given twice"},
      {"a second file", [](auto& items) { items.push_back(items[4]); }, "file given twice"},
      {"a signature of 65 bytes", [](auto& items) { items[1].content = std::string(65, 'a'); },
       "signature is longer than 64 bytes"},
  };
  for (const auto& f : forms) {
    Form form;
    form.parts = f.change;
    auto [http, message] = refusal(upload(key, png, true, true, form));
    EXPECT_EQ(http, 400) << f.what;
    EXPECT_EQ(message, f.message) << f.what;
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM images WHERE path = ?", key), taken > 0 ? 1 : 0);
}

// The size a picture declares is read before anything is decoded; a file cut short is no picture.
TEST_F(ImageHost, OversizedOrTruncatedPicturesAreRefusedUndecoded) {
  const std::string png = picture(300, 200, "png"), jpeg = picture(160, 160, "jpeg"), bmp = picture(40, 40, "bmp");
  const std::string kBomb = "picture is 16000 x 16000, over 40 megapixels";
  // Half of the JPEG's scan, then its end marker again: whole to a look at its structure.
  const std::size_t scan = jpeg.find("\xFF\xDA");
  ASSERT_NE(scan, std::string::npos);
  const std::string halfScan = jpeg.substr(0, scan + (jpeg.size() - scan) / 2) + "\xFF\xD9";
  const struct {
    const char* what;
    std::string data;
    std::string message;
  } cases[] = {
      {"a PNG of 16000 x 16000", pngDeclaring(16000, 16000), kBomb},
      {"a PNG just over the limit", pngDeclaring(8000, 5001), "picture is 8000 x 5001, over 40 megapixels"},
      {"a PNG of 2^31 rows", pngDeclaring(1, 0x7FFFFFFF), "picture is 1 x 2147483647, over 40 megapixels"},
      {"a JPEG of 16000 x 16000", jpegDeclaring(16000, 16000), kBomb},
      {"a GIF screen of 16000 x 16000", gifDeclaring(16000, 16000, 1, 1), kBomb},
      {"a GIF frame of 16000 x 16000", gifDeclaring(10, 10, 16000, 16000), kBomb},
      {"half a PNG", png.substr(0, png.size() / 2), "picture is truncated"},
      {"a PNG without its end", png.substr(0, png.size() - 12), "picture is truncated"},
      {"two thirds of a JPEG", jpeg.substr(0, jpeg.size() * 2 / 3), "picture is truncated"},
      {"a JPEG without its end", jpeg.substr(0, jpeg.size() - 2), "picture is truncated"},
      {"half a JPEG scan with an end marker put back", halfScan, "picture is truncated"},
      {"half a GIF's picture data, its terminator and trailer put back", gif(60, 40, false, 1200),
       "picture is truncated"},
      {"a GIF's data but its last pixel, with its end code", gif(60, 40, true, 2423), "picture is truncated"},
      {"a BMP", bmp, "not a PNG, JPEG or GIF picture"},
  };
  for (const auto& c : cases) {
    auto [http, message] = refusal(upload(own("bad/" + std::to_string(&c - cases) + ".png"), c.data));
    EXPECT_EQ(http, 400) << c.what;
    EXPECT_EQ(message, c.message) << c.what;
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM images"), 0);
  // Whole pictures of the app's kinds still go in.
  EXPECT_EQ(upload(own("good/1.png"), png)->status, 200);
  EXPECT_EQ(upload(own("good/2.png"), jpeg)->status, 200);
  EXPECT_EQ(upload(own("good/3.gif"), gif(60, 40))->status, 200);
  EXPECT_EQ(upload(own("good/4.gif"), gif(60, 40, false))->status, 200) << "every pixel, no end code";
}

// A progressive JPEG's cost is its scans times its blocks: a file of a few hundred bytes a scan
// makes a decoder read the whole picture once a scan. No camera writes more than a few dozen.
TEST_F(ImageHost, JpegsOfMoreScansThanAnyEncoderWritesAreRefusedUndecoded) {
  auto repeatedAc = [](int scans) { return makeScanBomb(64, 64, scans); };
  const struct {
    const char* what;
    std::string data;
    std::string message;  // "": taken
  } cases[] = {
      {"one DC scan and 800 AC scans", repeatedAc(801), "picture has 801 scans, over 100"},
      {"one scan over the limit", repeatedAc(101), "picture has 101 scans, over 100"},
      {"scans up to the limit", repeatedAc(100), ""},
      {"libjpeg's progression in colour", makeJpeg(300, 200, JpegScans::Simple), ""},
      {"libjpeg's progression in grey",
       makeJpeg(300, 200, JpegScans::Simple, JpegColour::Grey), ""},
      {"a baseline JPEG", makeJpeg(300, 200), ""},
  };
  for (const auto& c : cases) {
    const std::string key = own("scans/" + std::to_string(&c - cases) + ".jpg");
    auto res = upload(key, c.data);
    if (c.message.empty()) {
      ASSERT_TRUE(res) << c.what;
      EXPECT_EQ(res->status, 200) << c.what << ": " << res->body;
      continue;
    }
    auto [http, message] = refusal(res);
    EXPECT_EQ(http, 400) << c.what;
    EXPECT_EQ(message, c.message) << c.what;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM images WHERE path LIKE ?", key + "%"), 0) << c.what;
  }
}

// A picture stored before these checks is refused again when its thumbnail is asked for.
TEST_F(ImageHost, ThumbnailOfAPictureStoredBeforeTheChecksIsRefused) {
  const struct {
    const char* path;
    std::string data;
    std::string message;
  } cases[] = {
      {"/u/old/bomb.png", pngDeclaring(16000, 16000), "picture is 16000 x 16000, over 40 megapixels"},
      {"/u/old/scans.jpg",
       makeScanBomb(64, 64, 801),
       "picture has 801 scans, over 100"},
  };
  for (const auto& c : cases) {
    server_->store().transact([&](Db& db) {
      db.query("INSERT INTO images (path, content_type, data, time) VALUES (?, 'image/png', ?, 0)", c.path,
               Blob{c.data})
          .run();
    });
  }
  for (const auto& c : cases) {
    auto [http, message] = refusal(client()->Get((std::string(c.path) + "!portrait").c_str()));
    EXPECT_EQ(http, 422) << c.path;
    EXPECT_EQ(message, c.message) << c.path;
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM images"), 2) << "no thumbnail stored";
}

TEST_F(ImageHost, AnUploadNeedsASignedInUser) {
  const std::string png = picture(60, 60, "png");
  const std::string replaced = token_;
  token_ = tokenFor("13912345678");  // signs in again: the first token is replaced
  // The API's status for the token tells the app to sign the user out, as an API reply would.
  const struct {
    const char* what;
    std::string token;
    int status;
  } cases[] = {
      {"no token", "", 440101},
      {"a made-up token", "0123456789abcdef0123456789abcdef", 440101},
      {"a replaced token", replaced, 450103},
  };
  for (const auto& c : cases) {
    Form form;
    form.token = c.token;
    auto res = upload(own("1.png"), png, true, true, form);
    auto [http, message] = refusal(res);
    EXPECT_EQ(http, 401) << c.what;
    EXPECT_EQ(message, "sign in to upload") << c.what;
    auto body = res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
    EXPECT_EQ(body.is_object() ? body.value("status", 0) : 0, c.status) << c.what;
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM images"), 0);
  EXPECT_EQ(upload(own("1.png"), png)->status, 200);
}

// A key is its first uploader's; demo art and the WeChat stand-in's heads are nobody's.
TEST_F(ImageHost, NobodyReplacesAnotherOnesPicture) {
  startServer(true);
  signIn("13912345678");
  const std::string other = tokenFor("13912345679");
  const std::string key = own("m/201605/20160507080910123.png");
  const std::string first = picture(100, 100, "png"), second = picture(120, 100, "png");
  ASSERT_EQ(upload(key, first)->status, 200);
  ASSERT_EQ(client()->Get((key + "!portrait").c_str())->status, 200);
  ASSERT_EQ(upload(key, second)->status, 200) << "the owner may store it again";

  const WeChatGrant grant = wechatGrant("c");
  auto info = client()->Get(("/sns/userinfo?access_token=" + grant.accessToken + "&openid=" + grant.openId).c_str());
  const std::string head = nlohmann::json::parse(info->body).value("headimgurl", "");
  ASSERT_FALSE(head.empty());
  const struct {
    const char* what;
    std::string key, token;
  } cases[] = {
      {"another user's picture", key, other},
      {"demo art", "/u/demo/circle.png", token_},
      {"the demo user's portrait, as the demo user", "/u/demo/portrait.png", tokenFor("13800000000")},
      {"a WeChat head", head.substr(origin().size()), other},
  };
  for (const auto& c : cases) {
    auto before = client()->Get(c.key.c_str());
    ASSERT_TRUE(before && before->status == 200) << c.what;
    Form form;
    form.token = c.token;
    auto [http, message] = refusal(upload(c.key, picture(50, 50, "png"), true, true, form));
    EXPECT_EQ(http, 403) << c.what;
    EXPECT_EQ(message, "save-key belongs to another user") << c.what;
    EXPECT_EQ(client()->Get(c.key.c_str())->body, before->body) << c.what;
  }
  EXPECT_EQ(client()->Get(key.c_str())->body, second);
}

// A user stores only under the folder the app keeps that user's pictures in, so nobody claims a key
// before its user stores there: not in another user's folder, not in one made to look like it.
TEST_F(ImageHost, AUserStoresOnlyUnderTheirOwnFolder) {
  const std::string mine = folder_;
  const std::string mineToken = token_;
  signIn("13912345679");
  const std::string theirs = folder_;
  ASSERT_NE(mine, theirs);
  const std::string id = mine.substr(mine.find('/', 3) + 1, mine.size() - mine.find('/', 3) - 2);
  const std::string wrongHash = "/u/" + std::string(mine[3] == '0' ? "1" : "0") + mine.substr(4);
  const std::string png = picture(40, 40, "png");
  const char* keys[] = {"/u/free/1.png", "/1.png", "/u/1.png"};
  const std::vector<std::string> others = {theirs + "m/201605/20160507080910123.png", wrongHash + "1.png",
                                           "/u/" + mine.substr(3, 2) + "/" + id + "0/1.png",  // a longer id
                                           "/u/" + id + "/1.png", keys[0], keys[1], keys[2]};
  for (const std::string& key : others) {
    Form form;
    form.token = mineToken;
    auto [http, message] = refusal(upload(key, png, true, true, form));
    EXPECT_EQ(http, 403) << key;
    EXPECT_EQ(message, "save-key belongs to another user") << key;
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM images"), 0);
  // The folder's own user stores there, the key unclaimed.
  EXPECT_EQ(upload(others[0], png)->status, 200);
}

TEST_F(ImageHost, UnknownPicturesAre404) {
  for (const char* path : {"/u/none.png", "/u/none.png!portrait", "/!portrait"}) {
    auto res = client()->Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
  }
}

TEST_F(ImageHost, WeChatStandInSignsInAUser) {
  auto token = client()->Get("/sns/oauth2/access_token?appid=wx7f3b19e0c42a8d65&code=abc&grant_type=authorization_code");
  ASSERT_TRUE(token);
  EXPECT_EQ(token->get_header_value("Content-Type"), "text/plain");
  auto grant = nlohmann::json::parse(token->body);
  std::string accessToken = grant["access_token"];
  std::string openId = grant["openid"];
  EXPECT_FALSE(accessToken.empty());
  EXPECT_FALSE(openId.empty());

  // The same code is the same WeChat user.
  auto again = nlohmann::json::parse(client()->Get("/sns/oauth2/access_token?code=abc")->body);
  EXPECT_EQ(again["openid"], openId);
  EXPECT_NE(again["access_token"], accessToken);

  auto info = client()->Get(("/sns/userinfo?access_token=" + accessToken + "&openid=" + openId).c_str());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->get_header_value("Content-Type"), "text/plain");
  auto user = nlohmann::json::parse(info->body);
  EXPECT_EQ(user["openid"], openId);
  EXPECT_FALSE(user["nickname"].get<std::string>().empty());
  EXPECT_TRUE(user["sex"] == 1 || user["sex"] == 2);
  std::string head = user["headimgurl"];
  ASSERT_EQ(head.rfind(origin(), 0), 0u) << head;
  auto picture = client()->Get(head.substr(origin().size()).c_str());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->status, 200);
  EXPECT_LE(picture->body.size(), 4096u) << "a head picture stays small";
  auto decoded = decodePicture(picture->body);
  ASSERT_TRUE(decoded);
  // A head and shoulders, not a bare disc: the neck between them and the bottom corners stay
  // background, the middle of the bottom edge is shoulder.
  auto figure = [&](double x, double y) {
    auto bottomCorner = decoded->at(1, decoded->height - 2);
    auto p = decoded->at(static_cast<int>(x * decoded->width), static_cast<int>(y * decoded->height));
    return p.r != bottomCorner.r || p.g != bottomCorner.g || p.b != bottomCorner.b;
  };
  EXPECT_TRUE(figure(0.5, 0.38)) << "head";
  EXPECT_FALSE(figure(0.5, 0.61)) << "neck";
  EXPECT_TRUE(figure(0.5, 0.85)) << "shoulders";
  EXPECT_TRUE(figure(0.5, 0.98)) << "shoulders reach the edge";

  // Signing in with what the stand-in reported makes the head image the portrait.
  auto login = api("POST", "/rest/3.0/user/login/third/",
                   {{"type", "2"}, {"open_id", openId}, {"access_token", accessToken},
                    {"name", user["nickname"].get<std::string>()}, {"sex", std::to_string(user["sex"].get<int>())},
                    {"portrait", head}});
  ASSERT_EQ(login["status"], 0) << login;
  EXPECT_EQ(login["result"]["user"]["portrait"], head.substr(origin().size()));
  EXPECT_EQ(login["result"]["user"]["third_portrait"], head);
}

TEST_F(ImageHost, WeChatStandInRefusesBadCredentials) {
  auto noCode = nlohmann::json::parse(client()->Get("/sns/oauth2/access_token")->body);
  EXPECT_TRUE(noCode.contains("errcode"));
  auto grant = nlohmann::json::parse(client()->Get("/sns/oauth2/access_token?code=abc")->body);
  std::string accessToken = grant["access_token"];
  for (const std::string& query : {"access_token=nope&openid=" + grant["openid"].get<std::string>(),
                                   "access_token=" + accessToken + "&openid=someoneelse", std::string()}) {
    auto res = client()->Get(("/sns/userinfo?" + query).c_str());
    ASSERT_TRUE(res);
    auto body = nlohmann::json::parse(res->body);
    EXPECT_TRUE(body.contains("errcode")) << query;
    EXPECT_FALSE(body.contains("nickname")) << query;
  }
}

// Made-up codes make users, tokens and head pictures: one client makes a bounded number of them.
TEST_F(ImageHost, WeChatStandInHoldsOneClientToThirtyNewUsersAnHour) {
  auto exchange = [&](const std::string& code, const std::string& from = "") {
    auto res = client(from)->Get(("/sns/oauth2/access_token?code=" + code).c_str());
    EXPECT_TRUE(res && res->status == 200) << code;
    return res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
  };
  auto stored = [&] {
    return scalar("SELECT COUNT(*) FROM wechat_users") + scalar("SELECT COUNT(*) FROM wechat_tokens") +
           scalar("SELECT COUNT(*) FROM images");
  };
  const std::string first = exchange("made-up-0").value("openid", "");
  for (int i = 1; i < 30; ++i) ASSERT_TRUE(exchange("made-up-" + std::to_string(i)).contains("access_token")) << i;
  const std::int64_t before = stored();
  for (int i = 30; i < 40; ++i) {
    auto refused = exchange("made-up-" + std::to_string(i));
    EXPECT_EQ(refused.value("errcode", 0), 45009) << refused;
    EXPECT_EQ(refused.value("errmsg", ""), "api freq out of limit") << refused;
    EXPECT_FALSE(refused.contains("access_token")) << refused;
  }
  EXPECT_EQ(stored(), before) << "nothing stored for a refused code";

  // A code seen before still answers, its open id keeping only its newest tokens.
  std::vector<std::string> tokens;
  for (int i = 0; i < 8; ++i) {
    auto again = exchange("made-up-0");
    EXPECT_EQ(again.value("openid", ""), first);
    tokens.push_back(again.value("access_token", ""));
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM wechat_tokens WHERE openid = ?", first), 5);
  auto infoFor = [&](const std::string& token) {
    return nlohmann::json::parse(
        client()->Get(("/sns/userinfo?access_token=" + token + "&openid=" + first).c_str())->body, nullptr, false);
  };
  EXPECT_TRUE(infoFor(tokens.back()).contains("nickname"));
  EXPECT_TRUE(infoFor(tokens.front()).contains("errcode")) << "an older token no longer kept";

  // Another client, and the same one an hour later, make new users again.
  EXPECT_TRUE(exchange("made-up-40", "127.0.0.2").contains("access_token"));
  EXPECT_EQ(exchange("made-up-41").value("errcode", 0), 45009);
  now_ += 3600;
  EXPECT_TRUE(exchange("made-up-41").contains("access_token"));
}

}  // namespace
}  // namespace bexo::server::testing
