// The meter's frames from notification value to reading: hex text, splitting at the marker,
// decoding each piece. Pure functions, no radio.
#include "Device/Mhealth37.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using Frame = Mhealth37::Frame;

// Hex texts of whole frames (lowercase, as the driver sees them).
const std::string kProgress150 = "aaaa02080105" "00000000" "96" "0000";          // 13 bytes, byte 10 = 150
const std::string kResult = "aaaa020f0106" "00000000000000" "007b0050" "0048" "00";  // 20 bytes: 123/80/72
const std::string kDeviceInfo050509 = "aaaa020a0403" "010150050509" "0007" "00";   // 15 bytes
const std::string kDeviceNo050509 = "0037" "0001" "0080" "02" "0001" "0001" "0080" "5" "05" "09" "0007";

std::string bytes(const std::string& hex) { return Mhealth37::stringFromHex(hex); }

// What a value yields, one word a decoded piece: "P150", "R123/80/72", "D<device number>".
std::string readValue(const std::string& value) {
  const std::string hex = Mhealth37::hexStringForData(value);
  std::string out;
  for (auto piece : Mhealth37::explainOrder(hex)) {
    Frame f = Mhealth37::decodePiece(piece);
    auto word = [&](const std::string& w) { out += (out.empty() ? "" : " ") + w; };
    if (f.progress) word("P" + std::to_string(*f.progress));
    if (f.result) {
      word("R" + std::to_string(f.result->high) + "/" + std::to_string(f.result->low) + "/" +
           std::to_string(f.result->herad));
    }
    if (f.deviceNo) word("D" + *f.deviceNo);
  }
  return out;
}

TEST(Mhealth37Frames, HexConversions) {
  EXPECT_EQ(Mhealth37::hexStringForData(std::string("\xCC\x00\x0f\xAB", 4)), "cc000fab");
  EXPECT_EQ(Mhealth37::hexStringForData(""), "");
  struct Case {
    std::string hex;
    std::string bytes;
  };
  const Case cases[] = {
      {"", ""},
      {"C", ""},  // fewer than two characters
      {"CCCC020304030006", std::string("\xCC\xCC\x02\x03\x04\x03\x00\x06", 8)},
      {"abc", "\xab"},  // an odd last character is dropped
      {"aAfF", "\xaa\xff"},
  };
  for (const auto& c : cases) EXPECT_EQ(Mhealth37::stringFromHex(c.hex), c.bytes) << c.hex;
}

TEST(Mhealth37Frames, ValuesToReadings) {
  auto zeros = [](std::size_t n) { return std::string(n * 2, '0'); };
  std::string garbage512;
  for (int i = 0; i < 512; ++i) garbage512 += "5c";
  struct Case {
    const char* name;
    std::string hex;  // the value's bytes as hex
    std::string expect;
  };
  const std::vector<Case> cases = {
      {"0 bytes", "", ""},
      {"1 byte", "aa", ""},
      {"the marker alone", "aaaa02", ""},
      {"progress of 12 bytes", kProgress150.substr(0, 24), ""},
      {"progress of 13 bytes", kProgress150, "P150"},
      {"result of 20 bytes (the worked example)", kResult, "R123/80/72"},
      {"result of 21 bytes", kResult + "00", ""},
      {"result of 19 bytes", kResult.substr(0, 38), ""},
      {"device info of 15 bytes", kDeviceInfo050509, "D" + kDeviceNo050509},
      {"device info of 14 bytes", kDeviceInfo050509.substr(0, 28), ""},
      {"512 bytes of garbage", garbage512, ""},
      {"512 bytes, a result frame after garbage", garbage512.substr(0, 2 * 492) + kResult, "R123/80/72"},
      {"512 bytes, a result frame and zeros", kResult + zeros(492), ""},
      {"garbage text", "68656c6c6f20776f726c64", ""},
      {"a wrong last byte (no checksum)", kResult.substr(0, 38) + "ff", "R123/80/72"},
      {"unsigned values", "aaaa020f0106" "00000000000000" "ffff" "8000" "00ff" "00", "R65535/32768/255"},
      {"progress then result, back to back", kProgress150 + kResult, "P150 R123/80/72"},
      {"result then device info", kResult + kDeviceInfo050509, "R123/80/72 D" + kDeviceNo050509},
      {"three frames", kProgress150 + kProgress150 + kResult, "P150 P150 R123/80/72"},
      {"bytes before the first marker are dropped", "0102" + kProgress150, "P150"},
      {"a lone byte before the marker", "00" + kResult, "R123/80/72"},
      // The marker in the middle of a frame on a byte boundary cuts it: both halves are too short.
      {"the marker on a byte boundary inside a frame", "aaaa020f0106" "00aaaa02000000" "007b00500048" "00", ""},
      // Off the byte boundary it is no marker: the frame stays whole.
      {"the marker at an odd offset inside a result",
       "aaaa020f0106" "0aaaa020000000" "007b00500048" "00", "R123/80/72"},
      {"the marker at an odd offset inside a progress frame", "aaaa02080105" "0aaaa020" "64" "0000", "P100"},
      {"a frame shifted by half a byte", "0" + kProgress150 + "0", ""},
      {"unknown head", "aaaa02ff0105" "00000000960000", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(readValue(bytes(c.hex)), c.expect) << c.name;
}

TEST(Mhealth37Frames, DecoderFindsHeadsOnByteBoundariesOnly) {
  struct Case {
    const char* name;
    std::string piece;
    std::optional<int> progress;
  };
  const Case cases[] = {
      {"head at the start", kProgress150, 150},
      {"head after a whole byte", "00" + kProgress150, 150},
      {"head after half a byte", "0" + kProgress150, std::nullopt},
      {"head with a wrong length", kProgress150 + "00", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Mhealth37::decodePiece(c.piece).progress, c.progress) << c.name;
}

TEST(Mhealth37Frames, SplitterCutsAtByteBoundaryMarkers) {
  const std::string hex = "01" + kProgress150 + "0aaaa0" + kResult;
  auto pieces = Mhealth37::explainOrder(hex);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0], kProgress150 + "0aaaa0");
  EXPECT_EQ(pieces[1], kResult);
  EXPECT_TRUE(Mhealth37::explainOrder("0aaaa020").empty());
}

TEST(Mhealth37Frames, DeviceNumbers) {
  struct Case {
    const char* name;
    std::string fields;  // bytes 6-13 as hex: maker, type, model, year, month, day, serial
    std::string expect;
  };
  const Case cases[] = {
      {"year 5, month 05, serial 0007", "010150050509" "0007", kDeviceNo050509},
      {"maker 02, type 02, model 51", "020251100c1f" "0010", "0037" "0002" "0081" "02" "0002" "0002" "0081" "16" "12" "31" "0016"},
      {"type 03, models 52 and 53", "010352100101" "0001", "0037000100820200010003008216" "01" "01" "0001"},
      {"model 53", "010153100101" "0001", "00370001008302000100010083160101" "0001"},
      {"maker 03 adds nothing twice", "030150050509" "0007", "0037" "0080" "02" "0001" "0080" "5" "05" "09" "0007"},
      {"unknown type and model add nothing", "010499000000" "0000", "0037" "0001" "02" "0001" "0" "00" "00" "0000"},
      {"a five-digit serial stays five digits", "010150630c1f" "3039", "003700010080020001000100809912" "31" "12345"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readValue(bytes("aaaa020a0403" + c.fields + "00")), "D" + c.expect) << c.name;
  }
}

// Random values never crash the parser and every piece it cuts is what it claims to be.
TEST(Mhealth37Frames, RandomValues) {
  // xorshift: cheap enough under the sanitizers at -O0 for a million values.
  uint32_t seed = 37;
  auto rng = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
  };
  const std::string heads[] = {bytes("aaaa02080105"), bytes("aaaa020f0106"), bytes("aaaa020a0403"), bytes("aaaa02")};
  std::string value;
  std::size_t decoded = 0;
  std::string firstBad;  // the hex of the first value that broke a rule
  for (int n = 0; n < 1000000 && firstBad.empty(); ++n) {
    value.clear();
    const std::size_t len = rng() % 48;
    while (value.size() < len) {
      // Mostly frame heads and their likely neighbours, so every branch gets its share.
      const uint32_t r = rng();
      if (r % 5 == 0) value += heads[(r >> 8) % 4];
      else value.push_back(static_cast<char>((r >> 8) % 4 == 0 ? 0xAA : r >> 16));
    }
    const std::string hex = Mhealth37::hexStringForData(value);
    bool ok = hex.size() == value.size() * 2;
    auto pieces = Mhealth37::explainOrder(hex);
    std::size_t covered = 0;
    for (auto piece : pieces) {
      ok = ok && piece.substr(0, 6) == "aaaa02" && (piece.data() - hex.data()) % 2 == 0;
      covered += piece.size();
      Frame f = Mhealth37::decodePiece(piece);
      const int kinds = f.progress.has_value() + f.result.has_value() + f.deviceNo.has_value();
      ok = ok && kinds <= 1 && (!f.progress || piece.size() == 26) && (!f.result || piece.size() == 40) &&
           (!f.deviceNo || f.deviceNo->starts_with("0037"));
      decoded += static_cast<std::size_t>(kinds);
    }
    // The pieces run without a gap from the first marker to the end.
    ok = ok && (pieces.empty() || pieces.front().data() + covered == hex.data() + hex.size());
    if (!ok) firstBad = hex;
  }
  EXPECT_EQ(firstBad, "");
  EXPECT_GT(decoded, 1000u);  // the generator does reach the decoders
}

}  // namespace
