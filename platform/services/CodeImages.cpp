/*
 * Builds PNG pictures of QR, EAN-13, EAN-8 and Code 128 codes. Each public function first checks
 * its input and turns it into a string of modules ('1' for a bar) or, for QR, a libqrencode
 * matrix. barsPng adds a quiet zone and a bar height to a one-row module string. modulesPng then
 * paints each pixel black or white by asking a predicate about the module the pixel falls in, and
 * encodes the bitmap. Input that is not valid gives an empty string instead of an error.
 */
#include "services/CodeImages.h"

#include "render/Bitmap.h"

#include <qrencode.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace svc::camera {

namespace {

constexpr std::uint32_t kBlack = 0xff000000u, kWhite = 0xffffffffu;

// A picture of `width` × `height` modules, module (x, y) dark when dark(x, y), blown up
// `scale` pixels a module.
template <class Dark>
std::string modulesPng(int width, int height, int scale, Dark dark) {
  // A scale below one is raised to one, and each module becomes a scale×scale block, so the
  // picture is width*scale by height*scale pixels.
  scale = std::max(1, scale);
  auto bitmap = gfx::Bitmap::create(width * scale, height * scale);
  const int stride = bitmap->stride();
  std::uint8_t* data = bitmap->data();
  for (int y = 0; y < height * scale; ++y) {
    // Rows are reached through stride, which can be larger than the row's pixel bytes; each pixel
    // is written as one 32-bit value.
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    // Integer division maps a pixel to its module: with scale 3, pixels 0 to 2 fall in module 0
    // and pixels 3 to 5 in module 1.
    for (int x = 0; x < width * scale; ++x) row[x] = dark(x / scale, y / scale) ? kBlack : kWhite;
  }
  bitmap->markDirty();
  auto png = bitmap->encodePNG();
  return std::string(png.begin(), png.end());
}

bool allDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Weights 3 and 1 from the digit next to the check digit leftwards.
int checkDigit(std::string_view digits) {
  // Worked: for "1234567", counting from the right, 7·3 + 6 + 5·3 + 4 + 3·3 + 2 + 1·3 = 60, so the
  // check digit is 0.
  int sum = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    int d = digits[digits.size() - 1 - i] - '0';
    sum += (i % 2 == 0) ? 3 * d : d;
  }
  // The outer % 10 turns a sum that ends in 0 into a check digit of 0 instead of 10.
  return (10 - sum % 10) % 10;
}

// Modules of the left-hand odd-parity (L) set, 7 per digit, 1 = bar.
constexpr std::array<const char*, 10> kL = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                            "0110001", "0101111", "0111011", "0110111", "0001011"};
// Which of the first six digits use the even-parity (G) set, by the leading digit.
constexpr std::array<const char*, 10> kParity = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                                 "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};

// L comes straight from the table, R flips every module and G is R read backwards, so one table
// serves all three sets.
std::string digitModules(int d, char set) {
  std::string l = kL[d];
  if (set == 'L') return l;
  std::string r = l;  // R: the complement of L
  for (char& c : r) c = c == '1' ? '0' : '1';
  if (set == 'R') return r;
  return std::string(r.rbegin(), r.rend());  // G: R reversed
}

// Bars as a module string with a quiet zone, drawn `height` modules high.
std::string barsPng(const std::string& modules, int quiet, int height, int scale) {
  const int width = static_cast<int>(modules.size()) + 2 * quiet;
  // 2 * quiet / 2 comes to quiet, so the picture is height + quiet modules high, with the bars
  // starting quiet/2 rows down. For EAN-13 (quiet 11, height 70) that is 81 rows, with bars on
  // rows 5 to 74. The width is the modules plus quiet on each side.
  return modulesPng(width, height + 2 * quiet / 2, scale, [&](int x, int y) {
    int i = x - quiet;
    return y >= quiet / 2 && y < quiet / 2 + height && i >= 0 && i < static_cast<int>(modules.size()) &&
           modules[static_cast<std::size_t>(i)] == '1';
  });
}

std::string eanModules(std::string_view digits) {
  // Guard patterns are 101 at both ends and 01010 in the middle. EAN-13 comes to 3 + 42 + 5 + 42 +
  // 3 = 95 modules and EAN-8 to 3 + 28 + 5 + 28 + 3 = 67. Any length other than 13 is drawn as
  // EAN-8, so callers pass exactly 8 digits.
  std::string m = "101";
  if (digits.size() == 13) {
    // The leading digit gets no bars of its own; it only chooses which of the next six digits use
    // L and which use G.
    const char* parity = kParity[digits[0] - '0'];
    for (int i = 1; i <= 6; ++i) m += digitModules(digits[i] - '0', parity[i - 1]);
    m += "01010";
    for (int i = 7; i <= 12; ++i) m += digitModules(digits[i] - '0', 'R');
  } else {
    for (int i = 0; i < 4; ++i) m += digitModules(digits[i] - '0', 'L');
    m += "01010";
    for (int i = 4; i < 8; ++i) m += digitModules(digits[i] - '0', 'R');
  }
  return m + "101";
}

// Bar and space widths of each Code 128 symbol value (0…105) and the stop.
constexpr std::array<const char*, 106> kCode128 = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232"};
constexpr const char* kCode128Stop = "2331112";
constexpr int kCode128StartB = 104;

void appendWidths(std::string& modules, const char* widths) {
  // Widths alternate bar, space, bar, and so on, starting again with a bar for every symbol; a
  // width digit of 2 appends two modules.
  bool bar = true;
  for (const char* w = widths; *w; ++w, bar = !bar) modules.append(static_cast<std::size_t>(*w - '0'), bar ? '1' : '0');
}

}  // namespace

std::string qrCodePng(std::string_view text, int moduleSize) {
  // Version 0 lets the library pick the smallest version that fits at error-correction level M.
  // Null means the text does not fit or encoding failed, and that becomes the empty string.
  QRcode* code = QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()),
                                   0, QR_ECLEVEL_M);
  if (!code) return "";
  const int quiet = 4, n = code->width;
  std::string png = modulesPng(n + 2 * quiet, n + 2 * quiet, moduleSize, [&](int x, int y) {
    x -= quiet;
    y -= quiet;
    // The low bit of each matrix byte marks a dark module. Coordinates shifted by the 4-module
    // quiet zone fall outside the matrix near the edges and stay white.
    return x >= 0 && y >= 0 && x < n && y < n && (code->data[y * n + x] & 1);
  });
  QRcode_free(code);
  return png;
}

int ean13CheckDigit(std::string_view twelveDigits) {
  if (twelveDigits.size() != 12 || !allDigits(twelveDigits)) return -1;
  return checkDigit(twelveDigits);
}

int ean8CheckDigit(std::string_view sevenDigits) {
  if (sevenDigits.size() != 7 || !allDigits(sevenDigits)) return -1;
  return checkDigit(sevenDigits);
}

std::string ean13Png(std::string_view digits, int moduleSize) {
  if ((digits.size() != 12 && digits.size() != 13) || !allDigits(digits)) return "";
  // The check digit is always recomputed from the first 12 digits; a 13th digit supplied by the
  // caller only has to match it, or the result is empty.
  std::string full(digits.substr(0, 12));
  full += static_cast<char>('0' + checkDigit(full));
  if (digits.size() == 13 && digits != full) return "";
  // Quiet zone of 11 modules and bars 70 high: 117 × 81 modules, which is 351 × 243 pixels at the
  // default module size of 3.
  return barsPng(eanModules(full), 11, 70, moduleSize);
}

std::string ean8Png(std::string_view digits, int moduleSize) {
  if ((digits.size() != 7 && digits.size() != 8) || !allDigits(digits)) return "";
  std::string full(digits.substr(0, 7));
  full += static_cast<char>('0' + checkDigit(full));
  if (digits.size() == 8 && digits != full) return "";
  // Quiet zone of 8 and bars 55 high: 83 × 63 modules.
  return barsPng(eanModules(full), 8, 55, moduleSize);
}

std::string code128Png(std::string_view text, int moduleSize) {
  // Code set B covers characters 32 to 126 only, and each one maps to symbol value c − 32.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= 32 && c <= 126; })) return "";
  std::string modules;
  appendWidths(modules, kCode128[kCode128StartB]);
  // The checksum starts from the start symbol's value and adds each character's value times its
  // 1-based position, then takes mod 103. For "A" (value 33) that is 104 + 33 = 137, and 137 % 103
  // = 34 selects the check symbol.
  int sum = kCode128StartB;
  for (std::size_t i = 0; i < text.size(); ++i) {
    int value = text[i] - 32;
    sum += value * static_cast<int>(i + 1);
    appendWidths(modules, kCode128[static_cast<std::size_t>(value)]);
  }
  appendWidths(modules, kCode128[static_cast<std::size_t>(sum % 103)]);
  appendWidths(modules, kCode128Stop);
  return barsPng(modules, 10, 50, moduleSize);
}

}  // namespace svc::camera
