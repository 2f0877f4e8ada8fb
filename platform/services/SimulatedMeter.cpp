/*
 * Plays the simulated blood-pressure meter's side of the Bluetooth conversation. received moves a
 * phase machine on each command written to the device, and a run-loop timer drives tick to send
 * framed progress and result notifications. Every frame is built by frame, which appends a
 * one-byte sum. abortMeasurement and the destructor stop the timer, so no callback outlives the
 * device.
 */
#include "services/SimulatedMeter.h"

#include <algorithm>
#include <cstdio>

#include "foundation/Date.h"
#include "foundation/RunLoop.h"
#include "services/Bluetooth.h"

namespace svc::ble {

namespace {

// Rise and fall lengths together fix how many ticks send progress frames before tick switches to
// the result.
constexpr int kRiseFrames = 12;
constexpr int kFallFrames = 10;

const std::string kStartFirst("\xCC\xCC\x02\x03\x01\x01\x00\x01", 8);
const std::string kStartSecond("\xCC\xCC\x02\x03\x01\x02\x00\x02", 8);
const std::string kAcknowledge("\xCC\xCC\x02\x03\x04\x03\x00\x06", 8);

const char* kMeasureService = "0000FFF0-0000-1000-8000-00805F9B34FB";
const char* kMeasureNotify = "0000FFF1-0000-1000-8000-00805F9B34FB";
const char* kMeasureWrite = "0000FFF2-0000-1000-8000-00805F9B34FB";
const char* kStatusService = "0000FFE0-0000-1000-8000-00805F9B34FB";
const char* kStatusNotify = "0000FFE1-0000-1000-8000-00805F9B34FB";
const char* kStatusWrite = "0000FFE2-0000-1000-8000-00805F9B34FB";

// A frame: the head, the body bytes, then a sum of everything after the marker as its last byte.
std::string frame(std::initializer_list<int> head, std::vector<int> body) {
  std::string f;
  for (int b : head) f += static_cast<char>(b);
  for (int b : body) f += static_cast<char>(b & 0xFF);
  unsigned sum = 0;
  // The sum starts at index 2, after the two marker bytes, and keeps only its low 8 bits: a byte
  // sum of 300 is sent as 44.
  for (size_t i = 2; i < f.size(); ++i) sum += static_cast<unsigned char>(f[i]);
  f += static_cast<char>(sum & 0xFF);
  return f;
}

// The pressure is clamped to 0..255 because the frame carries it in a single byte.
std::string progressFrame(int pressure) {
  // Bytes 6..11, byte 10 the pressure.
  return frame({0xAA, 0xAA, 0x02, 0x08, 0x01, 0x05}, {0, 0, 0, 0, std::clamp(pressure, 0, 255), 0});
}

std::string resultFrame(const sim::Reading& r) {
  // Each value is split high byte first: a systolic of 118 is sent as 0, then 118.
  auto hi = [](int v) { return (v >> 8) & 0xFF; };
  auto lo = [](int v) { return v & 0xFF; };
  // Bytes 6..18: 13-14 systolic, 15-16 diastolic, 17-18 pulse.
  return frame({0xAA, 0xAA, 0x02, 0x0F, 0x01, 0x06},
               {0, 0, 0, 0, 0, 0, 0, hi(r.sys), lo(r.sys), hi(r.dia), lo(r.dia), hi(r.pulse), lo(r.pulse)});
}

std::string deviceInfoFrame(int serial) {
  // The year is sent as its last two digits, and the serial is sent high byte first.
  auto today = fnd::dateComponents(fnd::now());
  // Maker 01, type 01, model 50, the date, the serial.
  return frame({0xAA, 0xAA, 0x02, 0x0A, 0x04, 0x03},
               {0x01, 0x01, 0x50, today.year % 100, today.month, today.day, (serial >> 8) & 0xFF, serial & 0xFF});
}

// The cuff's pressure at progress frame `step` (1-based): up to a little above systolic, then down.
int cuffPressure(const sim::Reading& r, int step) {
  // With the default 118/76 reading the peak is 148 and the low is 56. Step 6 gives 148*6/12 = 74,
  // step 12 reaches 148, step 17 gives 148 - 92*5/10 = 102, and step 22 ends at 56. Integer
  // division rounds down.
  int peak = std::min(255, std::max(r.sys, 0) + 30);
  int low = std::max(0, r.dia - 20);
  if (step <= kRiseFrames) return peak * step / kRiseFrames;
  int j = step - kRiseFrames;
  return peak - (peak - low) * j / kFallFrames;
}

}  // namespace

std::shared_ptr<SimDevice> SimDevice::makeMeter(std::string name, int index) {
  auto d = std::make_shared<SimDevice>();
  d->name = std::move(name);
  char id[64];
  // Index 0 gives an identifier ending in 000000000001, RSSI -58 and serial 1057. Index 1 gives
  // one ending in 000000000002, RSSI -62 and serial 1058.
  std::snprintf(id, sizeof id, "A37E0000-0000-4000-8000-%012d", index + 1);
  d->identifier = id;
  d->rssi = -58 - 4 * index;
  d->serial = 1057 + index;
  unsigned notify = PropertyNotify | PropertyRead;
  d->services = {{kMeasureService, {{kMeasureNotify, notify}, {kMeasureWrite, PropertyWriteWithoutResponse}}},
                 {kStatusService, {{kStatusNotify, notify}, {kStatusWrite, PropertyWriteWithoutResponse}}}};
  d->advertisedServices = {kMeasureService};
  d->notifyCharacteristic = kMeasureNotify;
  return d;
}

SimDevice::~SimDevice() { abortMeasurement(); }

void SimDevice::received(const std::string& bytes) {
  if (bytes == kStartFirst) {
    // A first start is accepted when idle or after a result. Repeating it while armed or measuring
    // changes nothing.
    if (phase == Phase::Idle || phase == Phase::AwaitingAck) phase = Phase::Armed;
  } else if (bytes == kStartSecond) {
    if (phase != Phase::Armed) return;
    phase = Phase::Measuring;
    step = 0;
    reading = sim::nextReading();
    // The device lives as long as the world holds it; the timer must not keep it alive.
    SimDevice* self = this;
    // The raw pointer is only called while the timer lives, and the destructor's abortMeasurement
    // invalidates the timer before the device goes.
    timer = fnd::Timer::scheduled(
        sim::kFrameInterval, true, [self](fnd::Timer&) { self->tick(); }, fnd::RunLoopMode::Common);
  } else if (bytes == kAcknowledge) {
    // An acknowledge counts only after a result. It returns the device to idle and sends the
    // device-info frame once, one interval later, on a non-repeating timer.
    if (phase != Phase::AwaitingAck) return;
    phase = Phase::Idle;
    SimDevice* self = this;
    timer = fnd::Timer::scheduled(
        sim::kFrameInterval, false, [self](fnd::Timer&) { self->notify(deviceInfoFrame(self->serial)); },
        fnd::RunLoopMode::Common);
  }
}

void SimDevice::tick() {
  ++step;
  // Ticks 1 to 22 send progress. Tick 23 stops the timer, moves to awaiting the acknowledge and
  // sends the result.
  if (step <= kRiseFrames + kFallFrames) {
    notify(progressFrame(cuffPressure(reading, step)));
    return;
  }
  if (timer) timer->invalidate();
  phase = Phase::AwaitingAck;
  notify(resultFrame(reading));
}

void SimDevice::abortMeasurement() {
  if (timer) timer->invalidate();
  timer.reset();
  phase = Phase::Idle;
}

std::string SimDevice::readValue(const std::string& characteristicUuid) const {
  // Battery level on the status characteristic; the measurement one holds nothing to replay.
  if (characteristicUuid == kStatusNotify) return std::string(1, '\x64');
  return {};
}

}  // namespace svc::ble
