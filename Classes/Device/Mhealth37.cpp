/*
 * Drives one kind of blood-pressure meter over Bluetooth and decodes what it sends. When the radio
 * powers on, the manager scans. The first peripheral whose name holds "RBP" is connected, listed
 * in dataArr_ and ends the scan. Its services and characteristics are then discovered, and every
 * characteristic is subscribed to and read. Each value arrives through didUpdateValue as bytes,
 * which become lowercase hex, are cut into pieces at each marker and are decoded one frame per
 * piece. Progress replaces dataPro_, a result fills arrrrrrrr_ and sets resultPending_, and the
 * next device-info frame adds "device_no" and hands the reading to press.
 */
#include "Device/Mhealth37.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "foundation/Log.h"

namespace ble = svc::ble;

namespace {

// Heads and lengths are in hex characters, two per byte, so 26, 40 and 30 are frames of 13, 20 and
// 15 bytes.
constexpr std::string_view kMarker = "aaaa02";
constexpr std::string_view kProgressHead = "aaaa02080105";
constexpr std::string_view kResultHead = "aaaa020f0106";
constexpr std::string_view kDeviceInfoHead = "aaaa020a0403";
constexpr std::size_t kProgressChars = 26;
constexpr std::size_t kResultChars = 40;
constexpr std::size_t kDeviceInfoChars = 30;

// Commands are kept as hex text and turned into bytes by stringFromHex just before writing.
const std::string kStartFirst = "CCCC020301010001";
const std::string kStartSecond = "CCCC020301020002";
const std::string kResultAcknowledge = "CCCC020304030006";

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One byte from two characters, read as a number parser would: leading hex digits count, the
// first other character ends the number ("1g" is 1, "g1" is 0).
unsigned pairValue(char hi, char lo) {
  int h = hexDigit(hi);
  if (h < 0) return 0;
  int l = hexDigit(lo);
  if (l < 0) return static_cast<unsigned>(h);
  return static_cast<unsigned>(h * 16 + l);
}

// Byte `i` of hex text that holds at least 2 * (i + 1) characters.
unsigned byteAt(std::string_view hex, std::size_t i) { return pairValue(hex[2 * i], hex[2 * i + 1]); }
// Big-endian 16-bit value from bytes i and i+1: "0078" gives 0x00 << 8 | 0x78 = 120.
unsigned wordAt(std::string_view hex, std::size_t i) { return byteAt(hex, i) << 8 | byteAt(hex, i + 1); }

// `needle` in `hex` at an even offset (a byte boundary) from `from` (even) on.
std::size_t findOnByte(std::string_view hex, std::string_view needle, std::size_t from = 0) {
  // A hit at an odd offset straddles two bytes and is skipped by searching again one character
  // later: in "0aaaa02" the only hit is at 1, so nothing is found.
  for (std::size_t pos = hex.find(needle, from); pos != std::string_view::npos; pos = hex.find(needle, pos + 1)) {
    if (pos % 2 == 0) return pos;
  }
  return std::string_view::npos;
}

// A byte these tables do not list gives empty text, so the device number comes out shorter rather
// than failing.
const char* makerText(unsigned char b) {
  switch (b) {
    case 0x01: return "0001";
    case 0x02: return "0002";
    default: return "";
  }
}

const char* typeText(unsigned char b) {
  switch (b) {
    case 0x01: return "0001";
    case 0x02: return "0002";
    case 0x03: return "0003";
    default: return "";
  }
}

const char* modelText(unsigned char b) {
  switch (b) {
    case 0x50: return "0080";
    case 0x51: return "0081";
    case 0x52: return "0082";
    case 0x53: return "0083";
    default: return "";
  }
}

}  // namespace

// Both JSON holders start as empty objects, so dataPro() and arrrrrrrr() can always dereference
// them.
Mhealth37::Mhealth37()
    : manger_(std::make_unique<ble::CentralManager>(ui::DelegateRef<ble::CentralManagerDelegate>(this))),
      dataPro_(std::make_unique<fnd::Json>(fnd::Json::object())),
      arrrrrrrr_(std::make_unique<fnd::Json>(fnd::Json::object())) {}

Mhealth37::~Mhealth37() {
  // The meter must advertise again for the page's next visit: end the scan and every link now
  // rather than rely on whoever else might still hold on to them.
  if (manger_) {
    manger_->stopScan();
    for (auto& p : dataArr_) manger_->cancelConnection(*p);
    manger_.reset();
  }
}

void Mhealth37::setDataPro(fnd::Json dataPro) { *dataPro_ = std::move(dataPro); }
void Mhealth37::setArrrrrrrr(fnd::Json reading) { *arrrrrrrr_ = std::move(reading); }

void Mhealth37::setConnectState(std::string text) { connectState_ = std::move(text); }

// ---- operations ----

void Mhealth37::startMessure() {
  // The scan has no filter and does not report duplicates. Writes reach only meters already in
  // dataArr_ whose services are discovered; with none, only the scan happens. Looping over a copy
  // keeps each meter alive for its writes even if the list changes meanwhile.
  manger_->scanForPeripherals({}, false);
  const std::string first = stringFromHex(kStartFirst);
  const std::string second = stringFromHex(kStartSecond);
  auto meters = dataArr_;
  for (auto& p : meters) {
    writeCharacteristic(*p, first);
    writeCharacteristic(*p, second);
  }
}

void Mhealth37::StartBuletooth() { startMessure(); }

void Mhealth37::btnDown(ui::View*) { startMessure(); }

void Mhealth37::startConecte() {
  if (manger_) manger_->scanForPeripherals({}, false);
}

// Writes to every characteristic rather than a chosen one; before service discovery the lists are
// empty and nothing is sent.
void Mhealth37::writeCharacteristic(ble::Peripheral& peripheral, const std::string& data) {
  for (const auto& service : peripheral.services()) {
    for (const auto& c : service->characteristics()) peripheral.writeValueWithoutResponse(data, *c);
  }
}

void Mhealth37::writeToEveryMeter(const std::string& hexCommand) {
  const std::string bytes = stringFromHex(hexCommand);
  auto meters = dataArr_;
  for (auto& p : meters) writeCharacteristic(*p, bytes);
}

fnd::Json Mhealth37::returnResult() {
  if (press) {
    auto callback = press;  // the page may replace press from inside
    callback(*arrrrrrrr_);
  }
  // A one-element array holding a copy of the stored reading.
  return fnd::Json::array({*arrrrrrrr_});
}

// ---- frames ----

std::string Mhealth37::stringFromHex(std::string_view hex) {
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  // The test i + 1 < size drops an odd last character: "abc" gives the single byte 0xab.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(pairValue(hex[i], hex[i + 1])));
  return bytes;
}

std::string Mhealth37::hexStringForData(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  // Lowercase digits matter: explainOrder and decodePiece search for lowercase heads only.
  std::string hex(bytes.size() * 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    hex[2 * i] = digits[b >> 4];
    hex[2 * i + 1] = digits[b & 0x0f];
  }
  return hex;
}

std::vector<std::string_view> Mhealth37::explainOrder(std::string_view hex) {
  std::vector<std::string_view> pieces;
  std::size_t start = findOnByte(hex, kMarker);
  if (start == std::string_view::npos) return pieces;
  pieces.reserve((hex.size() - start) / kProgressChars + 1);  // the shortest frame: one allocation
  while (start != std::string_view::npos) {
    // Searching from start + 2 passes the current marker. Each piece runs to the next marker or
    // the end: "aaaa02xxaaaa02yy" gives "aaaa02xx" and "aaaa02yy".
    std::size_t next = findOnByte(hex, kMarker, start + 2);
    pieces.push_back(hex.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start));
    start = next;
  }
  return pieces;
}

std::string Mhealth37::deviceNumber(std::string_view b) {
  // Byte 13 is the last one read (the serial's low byte), so 14 bytes are the minimum.
  if (b.size() < 14) return {};
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
  const char* maker = makerText(at(6));
  const char* model = modelText(at(8));
  unsigned serial = static_cast<unsigned>(at(12)) << 8 | at(13);
  char tail[32];
  // %02u and %04u pad but never cut: a byte of 123 prints three digits and a serial up to 65535
  // prints five, at most 14 characters in all, well inside tail.
  std::snprintf(tail, sizeof tail, "%u%02u%02u%04u", static_cast<unsigned>(at(9)), static_cast<unsigned>(at(10)),
                static_cast<unsigned>(at(11)), serial);
  std::string no = "0037";
  // Maker and model texts each appear twice, around the fixed "02" and the type text.
  no.append(maker).append(model).append("02").append(maker).append(typeText(at(7))).append(model).append(tail);
  return no;
}

Mhealth37::Frame Mhealth37::decodePiece(std::string_view piece) {
  Frame f;
  // The heads are tried in order, and a wrong length returns at once, so a bad progress frame
  // hides any later head in the same piece. The frame runs from its head to the piece's end, so
  // trailing bytes make its length wrong.
  if (std::size_t p = findOnByte(piece, kProgressHead); p != std::string_view::npos) {
    auto frame = piece.substr(p);
    if (frame.size() != kProgressChars) return f;
    // Byte 10 is hex characters 20 and 21 of the frame.
    f.progress = static_cast<int>(byteAt(frame, 10));
  }
  if (std::size_t p = findOnByte(piece, kResultHead); p != std::string_view::npos) {
    auto frame = piece.substr(p);
    if (frame.size() != kResultChars) return f;
    // Systolic, diastolic and pulse are the 16-bit words starting at bytes 13, 15 and 17.
    f.result = Frame::Result{static_cast<int>(wordAt(frame, 13)), static_cast<int>(wordAt(frame, 15)),
                             static_cast<int>(wordAt(frame, 17))};
  }
  if (std::size_t p = findOnByte(piece, kDeviceInfoHead); p != std::string_view::npos) {
    auto frame = piece.substr(p);
    if (frame.size() != kDeviceInfoChars) return f;
    // deviceNumber indexes raw bytes, so the 30 hex characters go back to 15 bytes first.
    f.deviceNo = deviceNumber(stringFromHex(frame));
  }
  return f;
}

void Mhealth37::handleHex(const std::string& hex) {
  auto pieces = explainOrder(hex);
  // Ends as the offset, in hex characters from the first marker, of the notification's last piece:
  // pieces of 26 and 40 characters leave 26.
  bufferIndex_ = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    getExplainOrderShowLaber(pieces[i]);
    if (i + 1 < pieces.size()) bufferIndex_ += static_cast<int32_t>(pieces[i].size());
  }
}

void Mhealth37::getExplainOrderShowLaber(std::string_view piece) {
  Frame f = decodePiece(piece);
  // The whole object is replaced, so only the latest progress survives.
  if (f.progress) *dataPro_ = fnd::Json{{"Progress", std::to_string(*f.progress)}};
  if (f.result) {
    // The acknowledgement goes to every listed meter before the reading is stored.
    writeToEveryMeter(kResultAcknowledge);
    *arrrrrrrr_ = fnd::Json{{"high", std::to_string(f.result->high)},
                            {"low", std::to_string(f.result->low)},
                            {"herad", std::to_string(f.result->herad)}};
    resultPending_ = true;
  }
  // The meter may repeat its device info; only the first one after a result completes a reading.
  if (f.deviceNo && resultPending_) {
    resultPending_ = false;
    (*arrrrrrrr_)["device_no"] = *f.deviceNo;
    returnResult();
  }
}

// ---- events ----

void Mhealth37::didUpdateState(ble::CentralManager& central) {
  // Only PoweredOn starts a scan, and that scan reports duplicates. Unauthorized leaves
  // connectState as it was.
  switch (central.state()) {
    case ble::ManagerState::Unknown:
      setConnectState("状态未知");
      fnd::log("Bluetooth: state unknown");
      break;
    case ble::ManagerState::Resetting:
      setConnectState("请重新设置蓝牙");
      fnd::log("Bluetooth: resetting");
      break;
    case ble::ManagerState::Unsupported:
      setConnectState("不支持该设备");
      fnd::log("Bluetooth: unsupported");
      break;
    case ble::ManagerState::Unauthorized:
      fnd::log("Bluetooth: unauthorized");
      break;
    case ble::ManagerState::PoweredOff:
      setConnectState("蓝牙已关闭");
      fnd::log("Bluetooth: powered off");
      break;
    case ble::ManagerState::PoweredOn:
      setConnectState("蓝牙已打开，请扫描外设");
      fnd::log("Bluetooth: powered on");
      central.scanForPeripherals({}, true);
      break;
  }
}

void Mhealth37::didDiscover(ble::CentralManager& central, std::shared_ptr<ble::Peripheral> peripheral,
                            const std::string& advertisedName, int) {
  // Advertisements already on their way when the scan stopped lose to the first meter.
  if (!peripheral || !central.isScanning()) return;
  std::string name = advertisedName;
  // An empty advertised name falls back to the peripheral's own name, or empty when it has none.
  if (name.empty()) name = peripheral->name().value_or("");
  // The match is a case-sensitive substring.
  if (name.find("RBP") == std::string::npos) return;
  // linkState hears "连接成功" here, at discovery, before didConnect runs.
  if (linkState) {
    auto callback = linkState;
    callback("连接成功");
  }
  periperal_ = peripheral;
  central.connect(peripheral);
  // One entry a meter, so a meter found again gets each command once.
  bool listed = false;
  for (auto& p : dataArr_) {
    // Matching by pointer or identifier replaces the stored object with the newest one for the
    // same meter.
    if (p == peripheral || p->identifier() == peripheral->identifier()) {
      p = peripheral;
      listed = true;
    }
  }
  if (!listed) dataArr_.push_back(peripheral);
  // Together with the isScanning check above, this makes the first matching meter the only one
  // picked in a scan.
  central.stopScan();
}

void Mhealth37::didConnect(ble::CentralManager&, ble::Peripheral& peripheral) {
  // Setting the delegate routes this meter's service, characteristic and value events to this
  // driver.
  peripheral.setDelegate(ui::DelegateRef<ble::PeripheralDelegate>(this));
  peripheral.discoverServices();
  setConnectState("已连接到设备");
}

void Mhealth37::didFailToConnect(ble::CentralManager&, ble::Peripheral&, const ble::Error*) {
  if (linkState) {
    auto callback = linkState;
    callback("连接失败");
  }
  setConnectState("连接失败");
}

void Mhealth37::didDisconnect(ble::CentralManager&, ble::Peripheral&, const ble::Error*) {
  setConnectState("已断开连接");
  if (linkState) {
    auto callback = linkState;
    callback("断开连接");
  }
}

void Mhealth37::didDiscoverServices(ble::Peripheral& peripheral, const ble::Error*) {
  auto services = peripheral.services();
  for (auto& s : services) peripheral.discoverCharacteristics(*s);
}

void Mhealth37::didDiscoverCharacteristics(ble::Peripheral& peripheral, ble::Service& service, const ble::Error*) {
  auto characteristics = service.characteristics();
  // Every characteristic is subscribed to, since the driver does not know which one carries the
  // frames.
  for (auto& c : characteristics) peripheral.setNotifyValue(true, *c);
}

void Mhealth37::didUpdateNotificationState(ble::Peripheral& peripheral, ble::Characteristic& characteristic,
                                           const ble::Error*) {
  // A read once notifying is on delivers the current value through didUpdateValue too.
  if (characteristic.isNotifying()) peripheral.readValue(characteristic);
}

void Mhealth37::didUpdateValue(ble::Peripheral&, ble::Characteristic& characteristic, const ble::Error* error) {
  // A value with an error is dropped without any report.
  if (error) return;
  // press may drop the page and with it this driver: stay alive to the end of the value.
  auto keep = weak_from_this().lock();
  handleHex(hexStringForData(characteristic.value()));
}
