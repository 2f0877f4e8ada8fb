#pragma once
// The camera, stood in by pictures held to it: a capture session with a device input and a
// metadata output reads machine codes (EAN-13, EAN-8, Code 128, QR) from each picture held while
// it runs. Scripts hold a picture with `camera FILE` (hold()); every session running at that
// moment decodes it and reports the codes of the types its output asked for, on the main loop
// and never inside hold(). A picture without such codes gives an empty report. A session started
// later does not see an earlier picture.
//
// BEXO_CAMERA: "none", "0" or "off": no camera; "denied" or "restricted": a camera the app may
// not use; anything else, or unset: an authorised camera. svc::Photos reads it the same way.
// Main thread only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/DelegateRef.h"
#include "ui/View.h"

namespace gfx {
class Bitmap;
}

namespace svc::camera {

enum class AuthorizationStatus { NotDetermined, Restricted, Denied, Authorized };
AuthorizationStatus authorizationStatus();
bool hasCamera();

struct Error {
  int code = 0;
  std::string message;
};

enum class CodeType { EAN13, EAN8, Code128, QR };

struct MetadataObject {
  CodeType type = CodeType::QR;
  std::string stringValue;  // the code's text; QR bytes read as UTF-8
  bool operator==(const MetadataObject&) const = default;
};

class CaptureDevice {
 public:
  // The camera, or null when the machine has none.
  static std::shared_ptr<CaptureDevice> defaultVideoDevice();
  const std::string& localizedName() const { return name_; }

  explicit CaptureDevice(std::string name) : name_(std::move(name)) {}

 private:
  std::string name_;
};

class CaptureDeviceInput {
 public:
  // Null, with the reason in *error, for no device or a camera the app may not use.
  static std::shared_ptr<CaptureDeviceInput> make(std::shared_ptr<CaptureDevice> device, Error* error = nullptr);
  const std::shared_ptr<CaptureDevice>& device() const { return device_; }

  explicit CaptureDeviceInput(std::shared_ptr<CaptureDevice> device) : device_(std::move(device)) {}

 private:
  std::shared_ptr<CaptureDevice> device_;
};

class MetadataOutput;

class MetadataOutputDelegate {
 public:
  virtual ~MetadataOutputDelegate() = default;
  virtual void didOutputMetadataObjects(MetadataOutput& output, const std::vector<MetadataObject>& objects) = 0;
};

class MetadataOutput {
 public:
  const ui::DelegateRef<MetadataOutputDelegate>& delegate() const { return delegate_; }
  void setDelegate(ui::DelegateRef<MetadataOutputDelegate> d) { delegate_ = std::move(d); }
  // Only codes of these types are reported; none set: every report is empty.
  const std::vector<CodeType>& metadataObjectTypes() const { return types_; }
  void setMetadataObjectTypes(std::vector<CodeType> types) { types_ = std::move(types); }

 private:
  ui::DelegateRef<MetadataOutputDelegate> delegate_;
  std::vector<CodeType> types_;
};

class CaptureSession : public std::enable_shared_from_this<CaptureSession> {
 public:
  CaptureSession();
  ~CaptureSession();
  CaptureSession(const CaptureSession&) = delete;
  CaptureSession& operator=(const CaptureSession&) = delete;

  void setPresetHigh() { presetHigh_ = true; }
  bool isPresetHigh() const { return presetHigh_; }

  // One input; an input already added is refused.
  bool canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const;
  void addInput(std::shared_ptr<CaptureDeviceInput> input);
  bool canAddOutput(const std::shared_ptr<MetadataOutput>& output) const;
  void addOutput(std::shared_ptr<MetadataOutput> output);
  const std::vector<std::shared_ptr<CaptureDeviceInput>>& inputs() const { return inputs_; }
  const std::vector<std::shared_ptr<MetadataOutput>>& outputs() const { return outputs_; }

  // A session without an input runs but sees nothing. Stopping forgets the picture it saw.
  void startRunning();
  void stopRunning();
  bool isRunning() const { return running_; }

  // The picture held to the camera during this run (null before one, and when stopped).
  const std::shared_ptr<gfx::Bitmap>& picture() const { return picture_; }

  // Called (main loop) whenever picture() changes; the preview redraws from it. The id undoes it.
  int addPictureObserver(std::function<void()> observer);
  void removePictureObserver(int id);

 private:
  friend bool hold(const std::filesystem::path& picture);
  void see(const std::shared_ptr<gfx::Bitmap>& picture, const std::vector<MetadataObject>& codes);
  void setPicture(std::shared_ptr<gfx::Bitmap> picture);

  bool presetHigh_ = false;
  bool running_ = false;
  std::uint64_t run_ = 0;  // which run a queued report belongs to
  std::vector<std::shared_ptr<CaptureDeviceInput>> inputs_;
  std::vector<std::shared_ptr<MetadataOutput>> outputs_;
  std::shared_ptr<gfx::Bitmap> picture_;
  std::vector<std::pair<int, std::function<void()>>> observers_;
  int nextObserver_ = 1;
};

// Draws the picture held to its session's camera, filling its bounds at the picture's aspect
// (cropping the overflow), while the session runs; dark otherwise.
class VideoPreviewLayer : public ui::View {
 public:
  explicit VideoPreviewLayer(std::shared_ptr<CaptureSession> session);
  ~VideoPreviewLayer() override;
  const std::shared_ptr<CaptureSession>& session() const { return session_; }
  // Where the picture is drawn in the view's coordinates (empty with no picture).
  ui::Rect pictureRect() const;
  void drawRect(gfx::Painter& p, const ui::Rect& rect) override;

 private:
  std::shared_ptr<CaptureSession> session_;
  int observer_ = 0;
};

// Holds a picture file (PNG, JPEG, …) to the camera; false when it is no readable picture.
bool hold(const std::filesystem::path& picture);

// The codes of the given types in a picture, in the decoder's order. The bytes form: none for
// data that is no readable picture.
std::vector<MetadataObject> decode(const gfx::Bitmap& picture, const std::vector<CodeType>& types);
std::vector<MetadataObject> decode(std::string_view encodedPicture, const std::vector<CodeType>& types);

// Resources/Scan's pictures, sorted by name.
std::vector<std::filesystem::path> samplePictures();

// "EAN-13", "EAN-8", "Code 128", "QR".
std::string_view name(CodeType type);

}  // namespace svc::camera
