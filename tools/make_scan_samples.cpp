// Writes the sample pictures held to the camera stand-in (Resources/Scan): a QR code for each
// way the scanner routes a code, a marked code too short to cut, and an EAN-13 bar code.
// Usage: make_scan_samples [folder]   (default: the bundle's Scan folder)
#include "services/Camera.h"
#include "services/CodeImages.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Sample {
  const char* file;
  std::string text;  // a QR code's text, or the EAN-13 digits
};

}  // namespace

int main(int argc, char** argv) {
  fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::path(BEXO_RESOURCE_DIR) / "Scan";
  const std::string server = "http://127.0.0.1:8360";
  const Sample samples[] = {
      {"qr_text.png", "你好！今天跑步了吗？记得按时测量高压和低压。"},
      {"qr_text_markup.png", "<b>粗体</b><script>alert(1)</script>"},
      {"qr_http.png", server + "/page/device/hand.html"},
      {"qr_link.png", "<quovia>" + server + "/page/device/hand.html"},
      {"qr_link_query.png", "<quovia>" + server + "/page/device/hand.html?from=scan"},
      {"qr_aio.png", "<quovia>aio011001#v120&m=3"},
      {"qr_device.png", "<quovia>bp#x37#y2041&m=1"},
      {"qr_malformed.png", "<quovia>aio"},
      {"ean13.png", "690123456789"},
  };
  std::error_code ec;
  fs::create_directories(folder, ec);
  int failures = 0;
  for (auto& s : samples) {
    bool ean = std::string(s.file).rfind("ean13", 0) == 0;
    std::string png = ean ? svc::camera::ean13Png(s.text) : svc::camera::qrCodePng(s.text);
    // Only a picture the camera reads back as written is worth keeping.
    auto read = svc::camera::decode(png, {ean ? svc::camera::CodeType::EAN13 : svc::camera::CodeType::QR});
    std::ofstream out(folder / s.file, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    if (png.empty() || !out || read.size() != 1 || (!ean && read[0].stringValue != s.text)) {
      std::fprintf(stderr, "%s: not written or not read back\n", s.file);
      ++failures;
      continue;
    }
    std::printf("%-20s %s\n", s.file, read[0].stringValue.c_str());
  }
  return failures ? 1 : 0;
}
