// The image host and the image-storage form upload.
//
// Upload: POST /upload/flhzyi (the one bucket) as multipart/form-data with the fields "policy"
// (Base64 of the JSON {"bucket", "save-key", "expiration": seconds since the epoch}), "signature"
// (lower-case hex MD5 of policy + "&" + the bucket's form secret), "save-key" (the path to store
// under, e.g. "/u/82/12345/m/201605/20160507080910123.png"), "token" (the uploader's sign-in) and
// "file" (the picture). The form secret ships in the app, so the token is what lets a user store:
// only under the user's own folder, "/u/<first two of the MD5 of the user id>/<user id>/", the
// app's keys for the user's pictures, so nobody claims a key ahead of another; a key belongs to
// whoever stored it first and only they may store it again; pictures the server made (demo art,
// WeChat heads) belong to nobody. A picture's declared size is read before it is
// decoded (Images.h). Reply (application/json): {"code": 200, "message": "ok", "url": <save key>,
// "image-width", "image-height", "image-type"}; a refusal is {"code": <HTTP status>, "message":
// <reason>}: 404 another bucket, 401 a signature that does not match, a policy past its expiration
// or no signed-in user (with the API's "status" for the token, 450103 replaced by a later sign-in or
// 440101 unknown, so the app signs the user out as for an API reply), 403 a key of another user's, 400 anything else (a policy of another bucket
// or save key, a picture over 40 megapixels or truncated included, a form part or policy field of
// another type, missing, given twice or past its bound: Fields.h); a key outside the user's folder
// is refused as another user's (403).
//
// Image host: GET <path> serves a stored picture; GET <path>!portrait serves a
// 120 x 120 PNG of its centre square, made with the upload (for the server's own pictures, at the
// first request) and kept until the picture changes; 422 with the reason for a stored picture that
// may not be decoded. Any other address with a "!" (the suffix twice, another suffix) is 404.
#include "Accounts.h"
#include "Fields.h"
#include "Images.h"
#include "Md5.h"
#include "PictureCache.h"
#include "Resources.h"
#include "Status.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <optional>

namespace bexo::server {

namespace {

constexpr std::string_view kThumbSuffix = "!portrait";
constexpr int kThumbSize = 120;
constexpr std::size_t kMaxImageBytes = 10 * 1024 * 1024;
constexpr std::size_t kMaxUploadBody = 16 * 1024 * 1024;  // the picture and the form's other fields
// The form's texts: the app's policy is some 150 bytes, its signature 32 hex digits, its token 32.
constexpr std::size_t kMaxPolicyBytes = 4096;
constexpr std::size_t kMaxSignatureBytes = 64;
constexpr std::size_t kMaxTokenBytes = 128;
constexpr std::size_t kMaxKeyBytes = 256;
constexpr std::size_t kMaxBucketBytes = 64;

constexpr std::string_view kBucket = "flhzyi";
constexpr std::string_view kFormSecret = "Qw8rVm2kZt6Hx1Pn/Lc9Ej4sDy0=";

Reply refused(std::string_view reason, int http = 400) {
  return Reply::text(toJsonText({{"code", http}, {"message", std::string(reason)}}), "application/json", http);
}

// Standard Base64 with optional padding; none for any other character.
std::optional<std::string> base64Decode(std::string_view text) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    int v = c >= 'A' && c <= 'Z'   ? c - 'A'
            : c >= 'a' && c <= 'z' ? c - 'a' + 26
            : c >= '0' && c <= '9' ? c - '0' + 52
            : c == '+'             ? 62
            : c == '/'             ? 63
                                   : -1;
    if (v < 0) return std::nullopt;
    bits = bits << 6 | static_cast<std::uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

// The form's text fields, each read with its type and bound.
struct UploadForm {
  std::string policy, signature, key, token;
};

// Why the signed form does not allow this upload, or nothing when it does.
std::optional<Reply> formRefusal(const UploadForm& form, std::int64_t now) {
  if (form.policy.empty() || lowercase(form.signature) != md5Hex(form.policy + "&" + std::string(kFormSecret))) {
    return refused("form signature does not match", 401);
  }
  auto decoded = base64Decode(form.policy);
  auto parsed = decoded ? parseJson(*decoded) : std::nullopt;
  if (!parsed) return refused("policy is not valid");
  JsonFields fields(*parsed, "policy");
  auto bucket = fields.text("bucket", kMaxBucketBytes);
  auto policyKey = fields.text("save-key", kMaxKeyBytes, Need::Optional);
  auto expiration = fields.integer("expiration", INT64_MIN, INT64_MAX);
  if (!fields.ok()) return refused(fields.fault());
  if (*expiration < now) return refused("policy has expired", 401);
  if (*bucket != kBucket) return refused("policy is of another bucket");
  if (policyKey && *policyKey != form.key) return refused("save-key differs from the policy's");
  return std::nullopt;
}

bool isSafeKey(const std::string& key) {
  if (key.size() < 2 || key.size() > kMaxKeyBytes || key[0] != '/' || key.back() == '/') return false;
  for (char c : key) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
              c == '_' || c == '-';
    if (!ok) return false;
  }
  if (key.find("//") != std::string::npos || key.find("/.") != std::string::npos) return false;
  for (std::string_view reserved : {"/rest/", "/sns/", "/upload/"}) {
    if (key.compare(0, reserved.size(), reserved) == 0) return false;
  }
  return true;
}

// Where the app keeps a user's pictures (avatars, posts, check-in photos).
std::string userFolder(std::int64_t userId) {
  std::string id = std::to_string(userId);
  return "/u/" + md5Hex(id).substr(0, 2) + "/" + id + "/";
}

constexpr std::string_view kNotYoursMsg = "save-key belongs to another user";

Reply uploadImage(Call& call, Context& ctx, PictureCache& pictures) {
  const httplib::Request& req = *call.raw;
  if (call.pathArgs["bucket"] != kBucket) return refused("bucket not found", 404);
  if (!req.is_multipart_form_data()) return refused("multipart/form-data expected");
  FormFields fields(req);
  UploadForm form;
  form.policy = fields.text("policy", kMaxPolicyBytes, Need::Optional).value_or("");
  form.signature = fields.text("signature", kMaxSignatureBytes, Need::Optional).value_or("");
  form.key = fields.text("save-key", kMaxKeyBytes, Need::Optional).value_or("");
  form.token = fields.text("token", kMaxTokenBytes, Need::Optional).value_or("");
  const std::string* file = fields.file("file", kMaxImageBytes);
  if (!fields.ok()) return refused(fields.fault());
  if (auto refusal = formRefusal(form, ctx.now())) return std::move(*refusal);
  const std::string& key = form.key;
  std::int64_t userId = 0;
  TokenState state = ctx.store.transact([&](Db& db) { return lookupToken(db, form.token, userId); });
  if (state != TokenState::Valid) {
    int status = state == TokenState::Superseded ? status::kSignedInElsewhere : status::kLoginAbnormal;
    return Reply::text(toJsonText({{"code", 401}, {"message", "sign in to upload"}, {"status", status}}),
                       "application/json", 401);
  }
  if (!isSafeKey(key)) return refused("bad save-key");
  if (!key.starts_with(userFolder(userId))) return refused(kNotYoursMsg, 403);
  const std::string& data = *file;
  if (data.empty()) return refused("file is empty");
  // The one decode of the picture makes its thumbnail too, so no request for it decodes again.
  TakenPicture picture = takePicture(data, kThumbSize);
  if (picture.refusal) return refused(*picture.refusal);
  const ImageInfo& info = picture.info;
  std::int64_t now = ctx.now();
  bool stored = ctx.store.transact([&](Db& db) {
    auto st = db.query("SELECT owner FROM images WHERE path = ?", key);
    if (st.step() && (st.isNull(0) || st.i64(0) != userId)) return false;
    db.query("INSERT OR REPLACE INTO images (path, content_type, data, time, owner) VALUES (?, ?, ?, ?, ?)", key,
             info.mimeType, Blob{data}, now, userId)
        .run();
    db.query("INSERT OR REPLACE INTO images (path, content_type, data, time) VALUES (?, 'image/png', ?, ?)",
             key + std::string(kThumbSuffix), Blob{picture.thumbnailPng}, now)
        .run();
    return true;
  });
  if (!stored) return refused(kNotYoursMsg, 403);
  pictures.forget(key);
  ctx.log.detail("upload: " + key + " (" + std::to_string(data.size()) + " bytes, " + info.mimeType + ") by user " +
                std::to_string(userId));
  std::string type = info.mimeType.substr(info.mimeType.find('/') + 1);
  for (char& c : type) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return Reply::text(toJsonText({{"code", 200},
                                 {"message", "ok"},
                                 {"url", key},
                                 {"image-width", info.width},
                                 {"image-height", info.height},
                                 {"image-type", type}}),
                     "application/json");
}

struct StoredImage {
  std::string contentType;
  std::string data;
};

std::optional<StoredImage> load(Db& db, const std::string& path) {
  auto st = db.query("SELECT content_type, data FROM images WHERE path = ?", path);
  if (!st.step()) return std::nullopt;
  return StoredImage{st.text(0), st.blob(1)};
}

Reply serveImage(Call& call, Context& ctx, const std::shared_ptr<PictureCache>& pictures) {
  const std::string& path = call.path;
  // A "!" only ever begins the one thumbnail suffix, once: no key holds one, so any other form is
  // no picture's, and nothing is made or stored for it.
  std::size_t bang = path.find('!');
  if (bang != std::string::npos && path.compare(bang, std::string::npos, kThumbSuffix) != 0) return Reply::notFound();
  if (bang == std::string::npos) {
    // Sent a piece at a time as the client takes it: a slow reader holds a piece, not the picture.
    auto picture = pictures->find(ctx.store, path);
    if (!picture.found) return Reply::notFound();
    Reply reply = Reply::text("", picture.contentType);
    reply.streamSize = picture.size;
    reply.stream = [pictures, &store = ctx.store, path, picture](std::size_t offset, const PictureCache::Write& write) {
      return pictures->send(store, path, picture, offset, write);
    };
    return reply;
  }
  auto stored = ctx.store.transact([&](Db& db) { return load(db, path); });
  // Uploads store their thumbnails; the server's own pictures and older uploads get theirs here.
  if (!stored) {
    std::string original = path.substr(0, bang);
    auto source = ctx.store.transact([&](Db& db) { return load(db, original); });
    if (source) {
      TakenPicture picture = takePicture(source->data, kThumbSize);
      if (picture.refusal) return refused(*picture.refusal, 422);
      std::int64_t now = ctx.now();
      ctx.store.transact([&](Db& db) {
        // Only while the original is still there; an upload meanwhile stored its own thumbnail.
        if (db.scalar(0, "SELECT COUNT(*) FROM images WHERE path = ?", original)) {
          db.query("INSERT OR IGNORE INTO images (path, content_type, data, time) VALUES (?, 'image/png', ?, ?)", path,
                   Blob{picture.thumbnailPng}, now)
              .run();
        }
      });
      stored = StoredImage{"image/png", std::move(picture.thumbnailPng)};
    }
  }
  if (!stored) return Reply::notFound();
  return Reply::text(std::move(stored->data), stored->contentType);
}

}  // namespace

void addImageHost(Router& router, std::size_t pictureMemory) {
  auto pictures = std::make_shared<PictureCache>(pictureMemory);
  router.plain(
      "POST", "/upload/{bucket:text}",
      [pictures](Call& call, Context& ctx) { return uploadImage(call, ctx, *pictures); }, kMaxUploadBody);
  router.fallback("GET", [pictures](Call& call, Context& ctx) { return serveImage(call, ctx, pictures); });
}

}  // namespace bexo::server
