/*
 * Tests the camera service's code reading: pictures of QR, EAN-13, EAN-8 and Code 128 codes are
 * generated or loaded, then decoded directly with decode() or handed to capture sessions with
 * hold(), and their reports are collected after drain(). Rig builds a session with the default
 * camera input and one metadata output whose MetadataRecorder delegate keeps every report, so a
 * test can tell no report from an empty one. The tests check which types each output receives and
 * that reports arrive only on drain(), and only for sessions running both when the picture is held
 * and when it is delivered. They also cover refused files, camera availability and authorisation
 * set by an environment variable, and how the preview layer fills its frame.
 */
#include "ServicesTestSupport.h"

#include "foundation/FileUtil.h"
#include "render/Bitmap.h"
#include "services/Camera.h"
#include "services/CodeImages.h"

#include <vector>

using namespace svctest;

// A namespace of its own keeps the using-directive in this file when the folder is compiled
// as one unit.
namespace camera_test {

using namespace svc::camera;

namespace {

// Every code type the service reads; used wherever a test means "read anything".
const std::vector<CodeType> kAllTypes = {CodeType::EAN13, CodeType::EAN8, CodeType::Code128, CodeType::QR};

class MetadataRecorder : public MetadataOutputDelegate {
 public:
  // Each delivery becomes its own entry, even when empty, so one empty vector means "a picture
  // with no codes was reported", while an empty reports list means nothing was delivered.
  void didOutputMetadataObjects(MetadataOutput&, const std::vector<MetadataObject>& objects) override {
    reports.push_back(objects);
  }
  std::vector<std::vector<MetadataObject>> reports;
};

// A running-ready session with the camera's input and one metadata output.
struct Rig {
  // The body uses session, output and recorder, which are already built by their default member
  // initializers. The input is added only if the session accepts it; with no camera the session
  // simply has no input.
  explicit Rig(std::vector<CodeType> types = kAllTypes) {
    session->setPresetHigh();
    auto input = CaptureDeviceInput::make(CaptureDevice::defaultVideoDevice());
    if (session->canAddInput(input)) session->addInput(input);
    output->setDelegate(recorder);
    output->setMetadataObjectTypes(std::move(types));
    if (session->canAddOutput(output)) session->addOutput(output);
  }
  std::shared_ptr<CaptureSession> session = std::make_shared<CaptureSession>();
  std::shared_ptr<MetadataOutput> output = std::make_shared<MetadataOutput>();
  std::shared_ptr<MetadataRecorder> recorder = std::make_shared<MetadataRecorder>();
};

// The bytes are handed over as a pointer and size.
std::shared_ptr<gfx::Bitmap> bitmapOf(const std::string& png) { return gfx::Bitmap::decode(png.data(), png.size()); }

// The pictures next to each other on white, a gap between them, as PNG bytes.
std::string sideBySide(const std::vector<std::string>& pngs) {
  // The gap sits before, between and after the pictures horizontally, and above and below them.
  // For example, two 100×80 pictures give a 40+140+140 = 280 wide, 80+80 = 160 high canvas.
  const int gap = 40;
  std::vector<std::shared_ptr<gfx::Bitmap>> parts;
  int width = gap, height = 0;
  for (auto& png : pngs) {
    parts.push_back(bitmapOf(png));
    width += parts.back()->width() + gap;
    height = std::max(height, parts.back()->height());
  }
  auto canvas = gfx::Bitmap::create(width, height + 2 * gap);
  canvas->fill({255, 255, 255, 255});
  int x0 = gap;
  for (auto& part : parts) {
    // Rows are copied as raw bytes at 4 bytes per pixel, starting gap rows down and x0 pixels in.
    // Shorter pictures keep white below them.
    for (int y = 0; y < part->height(); ++y)
      std::memcpy(canvas->data() + static_cast<std::size_t>(y + gap) * canvas->stride() + x0 * 4,
                  part->data() + static_cast<std::size_t>(y) * part->stride(), static_cast<std::size_t>(part->width()) * 4);
    x0 += part->width() + gap;
  }
  // The canvas was changed through data() directly, so it is marked changed before encoding, as
  // the preview test also does.
  canvas->markDirty();
  auto bytes = canvas->encodePNG();
  return std::string(bytes.begin(), bytes.end());
}

std::string solidPng(int w, int h, gfx::Pixel colour) {
  auto b = gfx::Bitmap::create(w, h);
  b->fill(colour);
  auto bytes = b->encodePNG();
  return std::string(bytes.begin(), bytes.end());
}

class CameraTest : public ServicesTest {
 protected:
  // A failed write is only flagged with EXPECT. The path is returned anyway, so the caller's
  // hold() then fails on a missing file.
  fs::path write(const std::string& name, const std::string& bytes) {
    fs::path p = home / name;
    EXPECT_TRUE(fnd::writeFileAtomically(p, bytes));
    return p;
  }
};

// Generated EAN inputs without a check digit come back with one appended. A full 13-digit input
// whose digit is already right reads back unchanged.
TEST_F(CameraTest, EachCodeTypeIsReadFromAGeneratedPicture) {
  struct Case {
    std::string png;
    CodeType type;
    std::string text;
  } cases[] = {
      {qrCodePng("http://127.0.0.1:8360/page/device/hand.html"), CodeType::QR,
       "http://127.0.0.1:8360/page/device/hand.html"},
      {ean13Png("590123412345"), CodeType::EAN13, "5901234123457"},
      {ean13Png("4006381333931"), CodeType::EAN13, "4006381333931"},
      {ean13Png("000000000000"), CodeType::EAN13, "0000000000000"},
      {ean8Png("9638507"), CodeType::EAN8, "96385074"},
      {code128Png("Bexo-128 ok!"), CodeType::Code128, "Bexo-128 ok!"},
      {code128Png("~{|}` 0"), CodeType::Code128, "~{|}` 0"},
  };
  // An empty PNG means the encoder refused the input. That is asserted first so the failure names
  // the case instead of a decode mismatch.
  for (auto& c : cases) {
    ASSERT_FALSE(c.png.empty()) << c.text;
    EXPECT_EQ(decode(c.png, kAllTypes), (std::vector<MetadataObject>{{c.type, c.text}})) << c.text;
  }
}

TEST_F(CameraTest, BarCodeEncodersRefuseWhatTheyCannotDraw) {
  // Standard EAN weighting: for 590123412345 the odd positions sum to 17 and the even ones to 22×3
  // = 66, a total of 83, so the check digit is 10−3 = 7. For EAN-8 the weights start at 3: 9638507
  // sums to 86, giving 4.
  EXPECT_EQ(ean13CheckDigit("590123412345"), 7);
  EXPECT_EQ(ean13CheckDigit("400638133393"), 1);
  EXPECT_EQ(ean8CheckDigit("9638507"), 4);
  // Refused: empty, 11 digits, 13 digits with a wrong check digit (8 instead of 7), a non-digit,
  // and 14 digits.
  for (const char* bad : {"", "59012341234", "5901234123458", "59012341234a", "59012341234567"})
    EXPECT_EQ(ean13Png(bad), "") << bad;
  // Eight digits whose last digit is not the check digit 4.
  EXPECT_EQ(ean8Png("96385075"), "");
  EXPECT_EQ(code128Png(""), "");
  // A control character and non-ASCII text are both refused by the Code 128 encoder.
  EXPECT_EQ(code128Png("tab\there"), "");
  EXPECT_EQ(code128Png("粗体"), "");
}

// Without reading QR bytes as they are, the decoder's charset guess turns these into Shift-JIS.
TEST_F(CameraTest, ChineseQrTextIsReadAsUtf8) {
  for (const char* text : {"你好", "高压", "步数", "跑步，血压管理 <b>粗体</b>"}) {
    auto objects = decode(qrCodePng(text), {CodeType::QR});
    ASSERT_EQ(objects.size(), 1u) << text;
    EXPECT_EQ(objects[0].stringValue, text);
  }
}

// Both codes are in one picture, so any code missing from a result was filtered by type, not
// absent.
TEST_F(CameraTest, OnlyTheTypesAskedForAreRead) {
  std::string both = sideBySide({qrCodePng("qr text"), ean13Png("590123412345")});
  const MetadataObject qr{CodeType::QR, "qr text"}, ean{CodeType::EAN13, "5901234123457"};
  EXPECT_EQ(decode(both, {CodeType::QR}), std::vector<MetadataObject>{qr});
  EXPECT_EQ(decode(both, {CodeType::EAN13}), std::vector<MetadataObject>{ean});
  EXPECT_EQ(decode(both, {CodeType::EAN8, CodeType::Code128}), std::vector<MetadataObject>{});
  EXPECT_EQ(decode(both, {}), std::vector<MetadataObject>{});
  auto all = decode(both, kAllTypes);
  EXPECT_EQ(all.size(), 2u);

  // Through sessions: each output gets the types it asked for from the same picture.
  Rig qrOnly({CodeType::QR}), eanOnly({CodeType::EAN13, CodeType::EAN8}), none(std::vector<CodeType>{});
  qrOnly.session->startRunning();
  eanOnly.session->startRunning();
  none.session->startRunning();
  ASSERT_TRUE(hold(write("both.png", both)));
  drain();
  EXPECT_EQ(qrOnly.recorder->reports, std::vector<std::vector<MetadataObject>>{{qr}});
  EXPECT_EQ(eanOnly.recorder->reports, std::vector<std::vector<MetadataObject>>{{ean}});
  EXPECT_EQ(none.recorder->reports, std::vector<std::vector<MetadataObject>>{{}});
}

TEST_F(CameraTest, ReportsComeOnTheMainLoopAndAPictureWithoutCodesGivesAnEmptyOne) {
  Rig rig;
  rig.session->startRunning();
  ASSERT_TRUE(hold(write("white.png", solidPng(320, 240, {255, 255, 255, 255}))));
  EXPECT_TRUE(rig.recorder->reports.empty()) << "reported inside hold()";
  drain();
  EXPECT_EQ(rig.recorder->reports, std::vector<std::vector<MetadataObject>>{{}});

  ASSERT_TRUE(hold(write("qr.png", qrCodePng("second"))));
  drain();
  ASSERT_EQ(rig.recorder->reports.size(), 2u);
  EXPECT_EQ(rig.recorder->reports[1], (std::vector<MetadataObject>{{CodeType::QR, "second"}}));
}

// Each rig covers one state at hold() time: running, never started, stopped, stopped between
// hold() and drain(), and running with an output but no input.
TEST_F(CameraTest, OnlySessionsRunningWhenThePictureIsHeldReport) {
  fs::path qr = write("qr.png", qrCodePng("code"));
  const std::vector<std::vector<MetadataObject>> one = {{{CodeType::QR, "code"}}};

  Rig running, notStarted, stopped, stoppedBeforeDelivery, noInput;
  running.session->startRunning();
  stopped.session->startRunning();
  stopped.session->stopRunning();
  stoppedBeforeDelivery.session->startRunning();
  // The rig's own session is replaced by a fresh one that gets only the output, so it can run
  // without an input.
  noInput.session = std::make_shared<CaptureSession>();
  noInput.session->addOutput(noInput.output);
  noInput.session->startRunning();

  ASSERT_TRUE(hold(qr));
  stoppedBeforeDelivery.session->stopRunning();
  drain();
  EXPECT_EQ(running.recorder->reports, one);
  EXPECT_TRUE(notStarted.recorder->reports.empty());
  EXPECT_TRUE(stopped.recorder->reports.empty());
  EXPECT_TRUE(stoppedBeforeDelivery.recorder->reports.empty());
  EXPECT_TRUE(noInput.recorder->reports.empty());
  // Having no input does not stop the session running; it just never reports.
  EXPECT_TRUE(noInput.session->isRunning());

  // Stopped and started again before the report arrives: the report belonged to the old run.
  stoppedBeforeDelivery.session->startRunning();
  // Stopping and restarting between hold() and drain() must also drop the pending report, because
  // it was made for the earlier run.
  ASSERT_TRUE(hold(qr));
  stoppedBeforeDelivery.session->stopRunning();
  stoppedBeforeDelivery.session->startRunning();
  drain();
  EXPECT_TRUE(stoppedBeforeDelivery.recorder->reports.empty());

  // A session dropped with a report on its way, and a delegate gone: nothing, no crash.
  Rig dropped;
  dropped.session->startRunning();
  ASSERT_TRUE(hold(qr));
  // The session and one delegate are released while a report is pending. drain() must then finish
  // without any expectation failing and without crashing.
  dropped.session.reset();
  running.recorder.reset();
  drain();
}

TEST_F(CameraTest, ASessionStartedLaterDoesNotSeeAnEarlierPicture) {
  Rig first;
  first.session->startRunning();
  ASSERT_TRUE(hold(write("a.png", qrCodePng("earlier"))));
  Rig later;
  later.session->startRunning();
  drain();
  EXPECT_EQ(first.recorder->reports.size(), 1u);
  EXPECT_TRUE(later.recorder->reports.empty());
  // picture() shows whether a session holds a picture; it is only set for sessions already running
  // at hold().
  EXPECT_FALSE(later.session->picture());
  EXPECT_TRUE(first.session->picture());

  // Stopping forgets the picture; running again waits for a new one.
  first.session->stopRunning();
  EXPECT_FALSE(first.session->picture());
  // Restarting alone delivers nothing new: the report count stays at one until the next hold().
  first.session->startRunning();
  drain();
  EXPECT_EQ(first.recorder->reports.size(), 1u);

  ASSERT_TRUE(hold(write("b.png", qrCodePng("now"))));
  drain();
  // A later hold() reaches every running session, including one that missed the earlier picture.
  EXPECT_EQ(later.recorder->reports, (std::vector<std::vector<MetadataObject>>{{{CodeType::QR, "now"}}}));
  EXPECT_EQ(first.recorder->reports.size(), 2u);
}

TEST_F(CameraTest, WhatIsNoReadablePictureIsRefused) {
  Rig rig;
  rig.session->startRunning();
  // Refused inputs: a missing file, an empty file, plain text, a bare PNG signature with no
  // chunks, and a directory.
  fs::path files[] = {home / "missing.png", write("empty.png", ""), write("text.png", "just some text"),
                      write("header.png", std::string("\x89PNG\r\n\x1a\n", 8) + "no chunks"), home};
  for (auto& f : files) EXPECT_FALSE(hold(f)) << f;
  drain();
  EXPECT_TRUE(rig.recorder->reports.empty());
  EXPECT_FALSE(rig.session->picture());
  EXPECT_TRUE(decode(std::string_view("just some text"), kAllTypes).empty());

  // A JPEG is a picture like any other.
  auto jpeg = bitmapOf(qrCodePng("as jpeg"))->encodeJPEG(90);
  EXPECT_TRUE(hold(write("qr.jpg", std::string(jpeg.begin(), jpeg.end()))));
  drain();
  EXPECT_EQ(rig.recorder->reports, (std::vector<std::vector<MetadataObject>>{{{CodeType::QR, "as jpeg"}}}));
}

TEST_F(CameraTest, BexoCameraSetsAvailabilityAndAuthorisation) {
  using S = AuthorizationStatus;
  struct Case {
    const char* env;
    bool camera;
    S status;
    bool input;
  } cases[] = {
      {nullptr, true, S::Authorized, true},    {"1", true, S::Authorized, true},
      {"", true, S::Authorized, true},         {"none", false, S::Authorized, false},
      {"0", false, S::Authorized, false},      {"off", false, S::Authorized, false},
      {"denied", true, S::Denied, false},      {"restricted", true, S::Restricted, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.env ? c.env : "(unset)");
    EnvGuard env("BEXO_CAMERA", c.env);
    EXPECT_EQ(hasCamera(), c.camera);
    EXPECT_EQ(svc::Photos::isSourceTypeAvailable(svc::Photos::Source::Camera), c.camera);
    EXPECT_EQ(authorizationStatus(), c.status);
    auto device = CaptureDevice::defaultVideoDevice();
    EXPECT_EQ(device != nullptr, c.camera);
    Error error;
    auto input = CaptureDeviceInput::make(device, &error);
    EXPECT_EQ(input != nullptr, c.input);
    // An error code is set exactly when no input is made.
    EXPECT_EQ(error.code != 0, !c.input);
  }
}

TEST_F(CameraTest, ThePreviewFillsItselfWithThePictureWhileTheSessionRuns) {
  // Left half red, right half blue, twice as wide as high.
  auto picture = gfx::Bitmap::create(200, 100);
  // The whole picture is blue first, then the left 100 columns are overwritten with one 32-bit
  // word per pixel, which the test expects to read back as red.
  picture->fill({0, 0, 255, 255});
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      reinterpret_cast<std::uint32_t*>(picture->data() + static_cast<std::size_t>(y) * picture->stride())[x] = 0xffff0000u;
  picture->markDirty();
  auto png = picture->encodePNG();
  fs::path file = write("halves.png", std::string(png.begin(), png.end()));

  Rig rig;
  auto preview = std::make_shared<VideoPreviewLayer>(rig.session);
  preview->setFrame({0, 0, 100, 100});
  auto pixel = [&](int x, int y) { return preview->snapshotImage(1)->bitmap()->pixel(x, y); };
  const gfx::Pixel black{0, 0, 0, 255}, red{255, 0, 0, 255}, blue{0, 0, 255, 255};

  // Before the session runs, the preview shows black.
  EXPECT_EQ(pixel(50, 50), black);
  rig.session->startRunning();
  ASSERT_TRUE(hold(file));
  // Aspect fill: the picture's height fills the square, its sides are cut off.
  EXPECT_EQ(preview->pictureRect(), ui::Rect(-50, 0, 200, 100));
  EXPECT_EQ(pixel(10, 5), red);
  EXPECT_EQ(pixel(90, 95), blue);

  rig.session->stopRunning();
  // Stopping the session clears the preview back to black and empties its picture rect.
  EXPECT_EQ(pixel(10, 5), black);
  EXPECT_TRUE(preview->pictureRect().size.isEmpty());
}

TEST_F(CameraTest, SamplePicturesHoldTheCodeTheirNameSays) {
  struct Sample {
    const char* file;
    CodeType type;
    const char* text;
  } expected[] = {
      {"ean13.png", CodeType::EAN13, "6901234567892"},
      {"qr_aio.png", CodeType::QR, "<quovia>aio011001#v120&m=3"},
      {"qr_device.png", CodeType::QR, "<quovia>bp#x37#y2041&m=1"},
      {"qr_http.png", CodeType::QR, "http://127.0.0.1:8360/page/device/hand.html"},
      {"qr_link.png", CodeType::QR, "<quovia>http://127.0.0.1:8360/page/device/hand.html"},
      {"qr_link_query.png", CodeType::QR, "<quovia>http://127.0.0.1:8360/page/device/hand.html?from=scan"},
      {"qr_malformed.png", CodeType::QR, "<quovia>aio"},
      {"qr_text.png", CodeType::QR, "你好！今天跑步了吗？记得按时测量高压和低压。"},
      {"qr_text_markup.png", CodeType::QR, "<b>粗体</b><script>alert(1)</script>"},
  };
  // Samples are matched by position, so samplePictures() has to list them in this order.
  auto samples = samplePictures();
  ASSERT_EQ(samples.size(), std::size(expected));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    EXPECT_EQ(samples[i].filename(), expected[i].file);
    // The bytes go through Photos::pick rather than being read directly; a failed pick stops the
    // loop and names the file.
    auto bytes = svc::Photos::pick(samples[i]);
    ASSERT_TRUE(bytes) << samples[i];
    EXPECT_EQ(decode(*bytes, kAllTypes), (std::vector<MetadataObject>{{expected[i].type, expected[i].text}}))
        << samples[i];
  }
}

}  // namespace

}  // namespace camera_test
