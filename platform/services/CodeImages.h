#pragma once
// Pictures of machine codes, as PNG bytes: for the sample pictures held to the camera stand-in
// and for tests that need a code of a run-time text. Black on white with a quiet zone.
#include <string>
#include <string_view>

namespace svc::camera {

// A QR code of the text's bytes (8-bit mode, so UTF-8 stays as it is), `moduleSize` pixels a
// module. Empty when the text does not fit in a QR code.
std::string qrCodePng(std::string_view text, int moduleSize = 8);

// An EAN-13 bar code: 13 digits, or 12 and the check digit is computed. Empty for anything else
// (a wrong check digit included).
std::string ean13Png(std::string_view twelveOrThirteenDigits, int moduleSize = 3);

// An EAN-8 bar code: 8 digits, or 7 and the check digit is computed. Empty for anything else.
std::string ean8Png(std::string_view sevenOrEightDigits, int moduleSize = 3);

// A Code 128 bar code of printable ASCII (code set B). Empty for other characters or no text.
std::string code128Png(std::string_view text, int moduleSize = 3);

// The EAN-13 check digit of 12 digits ('0'…'9'), or -1 when they are not 12 digits; the same for EAN-8
// and its 7 digits.
int ean13CheckDigit(std::string_view twelveDigits);
int ean8CheckDigit(std::string_view sevenDigits);

}  // namespace svc::camera
