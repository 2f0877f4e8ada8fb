/*
 * Stands in for a barcode camera. While a session runs it is kept in a weak registry, and hold()
 * loads a picture file. It decodes that picture once with zbar, for every code type that any
 * running session's outputs want, and passes the picture and codes to each of those sessions. A
 * session stores the picture and calls its picture observers, such as VideoPreviewLayer, which
 * redraws it aspect-filled. It then posts to each output's delegate only the codes of the types
 * that output asked for. A run counter lets posted reports from a run that has ended be dropped.
 * Whether a camera exists and whether access is granted both come from the BEXO_CAMERA environment
 * variable.
 */
#include "services/Camera.h"

#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "foundation/ProcessReset.h"
#include "foundation/RunLoop.h"
#include "foundation/Text.h"
#include "render/Bitmap.h"
#include "render/Painter.h"
#include "services/StateFile.h"

#include <zbar.h>

// The C interface; in C++ its names sit in namespace zbar.
using namespace zbar;

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace svc::camera {

namespace fs = std::filesystem;

namespace {

enum class Setting { None, Restricted, Denied, Authorized };

// The one reading of BEXO_CAMERA (svc::Photos asks hasCamera()).
Setting setting() {
  // Read on every call, so changing the variable takes effect at once. Unset or unrecognised
  // values mean Authorized, so only the listed words turn the camera off, deny it or restrict it.
  const char* v = std::getenv("BEXO_CAMERA");
  if (!v) return Setting::Authorized;
  if (!std::strcmp(v, "none") || !std::strcmp(v, "0") || !std::strcmp(v, "off")) return Setting::None;
  if (!std::strcmp(v, "denied")) return Setting::Denied;
  if (!std::strcmp(v, "restricted")) return Setting::Restricted;
  return Setting::Authorized;
}

// Sessions running now, in order of starting; hold() shows its picture to each.
std::vector<std::weak_ptr<CaptureSession>>& runningSessions() {
  static std::vector<std::weak_ptr<CaptureSession>> sessions;
  return sessions;
}

// On a process reset the registry is emptied, so sessions from before the reset never receive a
// later hold().
const bool registered = fnd::registerProcessReset(fnd::ResetLayer::Services, [] { runningSessions().clear(); });

zbar_symbol_type_t zbarType(CodeType t) {
  switch (t) {
    case CodeType::EAN13: return ZBAR_EAN13;
    case CodeType::EAN8: return ZBAR_EAN8;
    case CodeType::Code128: return ZBAR_CODE128;
    case CodeType::QR: return ZBAR_QRCODE;
  }
  // Reached only for a value outside the enum; enabling ZBAR_NONE in decode would then act on all
  // symbologies rather than one.
  return ZBAR_NONE;
}

std::optional<CodeType> codeType(zbar_symbol_type_t t) {
  switch (t) {
    case ZBAR_EAN13: return CodeType::EAN13;
    case ZBAR_EAN8: return CodeType::EAN8;
    case ZBAR_CODE128: return CodeType::Code128;
    case ZBAR_QRCODE: return CodeType::QR;
    // Symbols of any other zbar type are dropped by decode, even if zbar found them.
    default: return std::nullopt;
  }
}

// 8-bit grey, the bitmap laid over white (a transparent pixel counts as paper).
std::vector<std::uint8_t> grey(const gfx::Bitmap& picture) {
  const int w = picture.width(), h = picture.height(), stride = picture.stride();
  const std::uint8_t* data = picture.data();
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    std::uint8_t* dst = out.data() + static_cast<std::size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      std::uint32_t px = row[x];
      // Assumes 32-bit pixels with alpha in the top byte and blue in the low byte, premultiplied.
      unsigned a = px >> 24, r = (px >> 16) & 0xff, g = (px >> 8) & 0xff, b = px & 0xff;
      // Premultiplied, so white underneath adds (255 - a).
      unsigned lum = (r * 77 + g * 150 + b * 29) >> 8;
      // The weights sum to 256, so white (255,255,255,255) stays 255. A fully transparent pixel
      // gives 0 + 255 = 255, which is paper. Half-transparent premultiplied black (a=128) gives 0
      // + 127 = 127.
      dst[x] = static_cast<std::uint8_t>(std::min(255u, lum + (255 - a)));
    }
  }
  return out;
}

std::shared_ptr<gfx::Bitmap> readPicture(std::string_view bytes) {
  // An empty file cannot be a picture, so it is turned away before the decoder sees it.
  if (bytes.empty()) return nullptr;
  return gfx::Bitmap::decode(bytes.data(), bytes.size());
}

}  // namespace

AuthorizationStatus authorizationStatus() {
  switch (setting()) {
    case Setting::Denied: return AuthorizationStatus::Denied;
    case Setting::Restricted: return AuthorizationStatus::Restricted;
    // Setting::None also lands here. A missing camera is reported by hasCamera() and
    // defaultVideoDevice(), not as a refusal.
    default: return AuthorizationStatus::Authorized;
  }
}

bool hasCamera() { return setting() != Setting::None; }

std::string_view name(CodeType type) {
  switch (type) {
    case CodeType::EAN13: return "EAN-13";
    case CodeType::EAN8: return "EAN-8";
    case CodeType::Code128: return "Code 128";
    case CodeType::QR: return "QR";
  }
  return "";
}

std::shared_ptr<CaptureDevice> CaptureDevice::defaultVideoDevice() {
  if (!hasCamera()) return nullptr;
  return std::make_shared<CaptureDevice>("Back Camera");
}

std::shared_ptr<CaptureDeviceInput> CaptureDeviceInput::make(std::shared_ptr<CaptureDevice> device, Error* error) {
  // Fills *error only when the caller passed one. Code 1 means no device and code 2 means access
  // was refused.
  auto fail = [&](int code, const char* message) -> std::shared_ptr<CaptureDeviceInput> {
    if (error) *error = {code, message};
    return nullptr;
  };
  if (!device) return fail(1, "no camera");
  auto status = authorizationStatus();
  if (status == AuthorizationStatus::Denied || status == AuthorizationStatus::Restricted)
    return fail(2, "camera access not authorised");
  return std::make_shared<CaptureDeviceInput>(std::move(device));
}

// MARK: - session

CaptureSession::CaptureSession() = default;
// The registry holds weak pointers; expired ones are swept on the next start.
CaptureSession::~CaptureSession() = default;

bool CaptureSession::canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const {
  // A session takes exactly one input; a second one is refused.
  return input && inputs_.empty();
}

void CaptureSession::addInput(std::shared_ptr<CaptureDeviceInput> input) {
  if (canAddInput(input)) inputs_.push_back(std::move(input));
}

bool CaptureSession::canAddOutput(const std::shared_ptr<MetadataOutput>& output) const {
  // The same output object cannot be added twice, though two outputs asking for the same types can
  // both be added.
  return output && std::find(outputs_.begin(), outputs_.end(), output) == outputs_.end();
}

void CaptureSession::addOutput(std::shared_ptr<MetadataOutput> output) {
  if (canAddOutput(output)) outputs_.push_back(std::move(output));
}

void CaptureSession::startRunning() {
  if (running_) return;
  running_ = true;
  // run_ changes on both start and stop. A report posted during run N is checked against run_ when
  // it is delivered; after a stop and a restart run_ is N+2, so that report is dropped.
  ++run_;
  auto& sessions = runningSessions();
  std::erase_if(sessions, [](auto& w) { return w.expired(); });
  // weak_from_this is empty unless the session is owned by a shared_ptr, and such a session can
  // never be registered.
  if (auto self = weak_from_this(); !self.expired()) sessions.push_back(self);
  else fnd::logf("camera: a session not made with make_shared never sees a picture");
}

void CaptureSession::stopRunning() {
  if (!running_) return;
  running_ = false;
  ++run_;
  std::erase_if(runningSessions(), [this](auto& w) {
    auto s = w.lock();
    // Expired entries are swept here too, not only on start.
    return !s || s.get() == this;
  });
  // Clearing the picture notifies observers, so a preview goes black when the session stops.
  setPicture(nullptr);
}

int CaptureSession::addPictureObserver(std::function<void()> observer) {
  int id = nextObserver_++;
  observers_.emplace_back(id, std::move(observer));
  return id;
}

void CaptureSession::removePictureObserver(int id) {
  std::erase_if(observers_, [id](auto& o) { return o.first == id; });
}

void CaptureSession::setPicture(std::shared_ptr<gfx::Bitmap> picture) {
  // Setting the same bitmap pointer again is a no-op and calls no observers.
  if (picture == picture_) return;
  picture_ = std::move(picture);
  auto observers = observers_;  // an observer may remove itself
  for (auto& [id, fn] : observers) fn();
}

void CaptureSession::see(const std::shared_ptr<gfx::Bitmap>& picture, const std::vector<MetadataObject>& codes) {
  // A session without an input ignores pictures entirely: no picture stored, no reports.
  if (inputs_.empty()) return;
  setPicture(picture);
  std::weak_ptr<CaptureSession> weakSelf = weak_from_this();
  const std::uint64_t run = run_;
  for (auto& output : outputs_) {
    std::vector<MetadataObject> report;
    for (auto& c : codes)
      if (std::find(output->metadataObjectTypes().begin(), output->metadataObjectTypes().end(), c.type) !=
          output->metadataObjectTypes().end())
        report.push_back(c);
    std::weak_ptr<MetadataOutput> weakOutput = output;
    // Each output gets its own posted report, possibly empty. Delivery happens later on the main
    // loop, never inside hold().
    fnd::dispatchMain([weakSelf, weakOutput, run, report = std::move(report)] {
      auto self = weakSelf.lock();
      auto output = weakOutput.lock();
      // A report of a run that has ended is stale: the picture was held to an earlier session.
      if (!self || !output || !self->running_ || self->run_ != run) return;
      if (auto d = output->delegate().lock()) d->didOutputMetadataObjects(*output, report);
    });
  }
}

// MARK: - decoding

std::vector<MetadataObject> decode(const gfx::Bitmap& picture, const std::vector<CodeType>& types) {
  std::vector<MetadataObject> out;
  // With no types requested, no scanner is built and the result is empty.
  if (types.empty()) return out;
  std::vector<std::uint8_t> pixels = grey(picture);

  zbar_image_scanner_t* scanner = zbar_image_scanner_create();
  // First every symbology is disabled, then only the requested ones are enabled, so zbar does not
  // spend time on other kinds of code.
  zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
  for (CodeType t : types) zbar_image_scanner_set_config(scanner, zbarType(t), ZBAR_CFG_ENABLE, 1);
  // QR bytes as they are: the charset guess would turn some Chinese texts into Shift-JIS.
  zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);

  zbar_image_t* image = zbar_image_create();
  zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(image, static_cast<unsigned>(picture.width()), static_cast<unsigned>(picture.height()));
  // The null cleanup handler leaves the buffer to the vector. pixels must outlive the scan, which
  // it does since it is local to this function.
  zbar_image_set_data(image, pixels.data(), pixels.size(), nullptr);

  if (zbar_scan_image(scanner, image) > 0) {
    for (const zbar_symbol_t* s = zbar_image_first_symbol(image); s; s = zbar_symbol_next(s)) {
      auto type = codeType(zbar_symbol_get_type(s));
      // Skips symbols whose type is unknown or was not requested, in case zbar reports one anyway.
      if (!type || std::find(types.begin(), types.end(), *type) == types.end()) continue;
      out.push_back({*type, std::string(zbar_symbol_get_data(s), zbar_symbol_get_data_length(s))});
    }
  }
  zbar_image_destroy(image);
  zbar_image_scanner_destroy(scanner);
  return out;
}

std::vector<MetadataObject> decode(std::string_view encodedPicture, const std::vector<CodeType>& types) {
  auto bitmap = readPicture(encodedPicture);
  if (!bitmap) return {};
  return decode(*bitmap, types);
}

bool hold(const fs::path& file) {
  auto bytes = detail::readFileBytes(file);
  // A file that cannot be read and one that does not decode as an image both fail the same way,
  // with a log line and false.
  auto picture = bytes ? readPicture(*bytes) : nullptr;
  if (!picture) {
    fnd::logf("camera: %s is not a picture", file.c_str());
    return false;
  }
  std::vector<std::shared_ptr<CaptureSession>> sessions;
  // Only sessions still alive and running get the picture; locking here keeps them alive until
  // see() returns.
  for (auto& w : runningSessions())
    if (auto s = w.lock(); s && s->isRunning()) sessions.push_back(std::move(s));

  // One decode for every session, of the types any of them asked for.
  std::vector<CodeType> wanted;
  for (auto& s : sessions)
    for (auto& output : s->outputs())
      for (CodeType t : output->metadataObjectTypes())
        if (std::find(wanted.begin(), wanted.end(), t) == wanted.end()) wanted.push_back(t);
  // With no running session nothing is decoded, yet true is still returned because the file held a
  // picture.
  std::vector<MetadataObject> codes = sessions.empty() ? std::vector<MetadataObject>{} : decode(*picture, wanted);
  for (auto& s : sessions) s->see(picture, codes);
  return true;
}

std::vector<fs::path> samplePictures() {
  std::vector<fs::path> out;
  std::error_code ec;
  // With the error_code overload, a missing or unreadable Scan folder yields an empty list instead
  // of throwing.
  for (auto& entry : fs::directory_iterator(fnd::Paths::resources() / "Scan", ec)) {
    // The extension is lowercased, so .PNG and .JPG files count too.
    const auto ext = fnd::asciiLower(entry.path().extension().string());
    if (entry.is_regular_file(ec) && (ext == ".png" || ext == ".jpg" || ext == ".jpeg")) out.push_back(entry.path());
  }
  // Sorted so the list has the same order on every call, whatever order the directory gives.
  std::sort(out.begin(), out.end());
  return out;
}

// MARK: - preview

VideoPreviewLayer::VideoPreviewLayer(std::shared_ptr<CaptureSession> session) : session_(std::move(session)) {
  // Black shows wherever the aspect-filled picture does not cover the view, and whenever there is
  // no picture.
  setBackgroundColor(ui::Color::black());
  // The session lives at least as long as this view (held above), and the view takes its
  // observer back when it goes, so the raw pointer never outlives it.
  if (session_) observer_ = session_->addPictureObserver([this] { setNeedsDisplay(); });
}

VideoPreviewLayer::~VideoPreviewLayer() {
  if (session_) session_->removePictureObserver(observer_);
}

ui::Rect VideoPreviewLayer::pictureRect() const {
  // An empty rect means nothing to draw: no session, a stopped session, or no picture yet.
  if (!session_ || !session_->isRunning() || !session_->picture()) return {};
  auto& pic = *session_->picture();
  return ui::contentModeRect(ui::ContentMode::ScaleAspectFill, ui::Size(pic.width(), pic.height()), bounds());
}

void VideoPreviewLayer::drawRect(gfx::Painter& p, const ui::Rect&) {
  ui::Rect r = pictureRect();
  // An empty rect stands for every case without a picture, which makes dereferencing picture()
  // below depend on this check.
  if (r.size.isEmpty()) return;
  p.drawBitmap(*session_->picture(), r);
}

}  // namespace svc::camera
