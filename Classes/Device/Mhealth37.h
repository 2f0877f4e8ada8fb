#pragma once
// Mhealth37: the blood-pressure meter driver. A view that draws nothing (the page adds it to its own
// view while on screen); through a central manager of its own it finds the meter by its advertised
// name ("RBP" anywhere in it), connects, subscribes to every characteristic, writes the start
// commands on startMessure() and decodes the meter's frames: progress ("Progress" in dataPro),
// result (acknowledged, held in arrrrrrrr) and device info (the device number; then the reading goes
// to press, once per result frame). The page polls connectState() and dataPro().
//
// The frame helpers are pure statics, so tests and the bench drive them without a radio:
//   hexStringForData(bytes) → explainOrder(hex) → decodePiece(piece).
// Dropping the driver ends its scan and its connections (the manager goes with it).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Json.h"
#include "services/Bluetooth.h"
#include "ui/View.h"

class Mhealth37 : public ui::View, public svc::ble::CentralManagerDelegate, public svc::ble::PeripheralDelegate {
 public:
  // What one piece of a notification holds; at most one frame for a piece the splitter cut.
  struct Frame {
    std::optional<int> progress;  // live pressure of a progress frame
    struct Result {
      int high = 0, low = 0, herad = 0;
    };
    std::optional<Result> result;         // a result frame's systolic, diastolic and pulse
    std::optional<std::string> deviceNo;  // a device-info frame's device number
  };

  Mhealth37();
  ~Mhealth37() override;

  // Set by the page: told the reading {"high","low","herad","device_no"} once per result frame.
  std::function<void(const fnd::Json& reading)> press;
  // Optional: told "连接成功", "连接失败" and "断开连接".
  std::function<void(const std::string&)> linkState;

  const std::optional<std::string>& connectState() const { return connectState_; }
  const fnd::Json& dataPro() const { return *dataPro_; }
  void setDataPro(fnd::Json dataPro);
  const fnd::Json& arrrrrrrr() const { return *arrrrrrrr_; }
  void setArrrrrrrr(fnd::Json reading);

  // Scans (no filter) and writes both start commands to every listed meter.
  void startMessure();
  // The same as startMessure (the argument of btnDown is ignored).
  void StartBuletooth();
  void btnDown(ui::View* sender = nullptr);
  // A scan only, when the manager exists.
  void startConecte();
  // Writes `data` without response to every characteristic of every discovered service.
  void writeCharacteristic(svc::ble::Peripheral& peripheral, const std::string& data);
  // Calls press with arrrrrrrr when set; returns a list holding arrrrrrrr.
  fnd::Json returnResult();

  const std::shared_ptr<svc::ble::Peripheral>& periperal() const { return periperal_; }
  const std::vector<std::shared_ptr<svc::ble::Peripheral>>& dataArr() const { return dataArr_; }
  svc::ble::CentralManager* manger() const { return manger_.get(); }
  int32_t bufferIndex() const { return bufferIndex_; }

  // Frames, pure. Two hex digits a byte; fewer than two characters give nothing, an odd last one is dropped.
  static std::string stringFromHex(std::string_view hex);
  // Two lowercase hex digits a byte, no separators.
  static std::string hexStringForData(std::string_view bytes);
  // Cuts lowercase hex text at every marker "aaaa02" on a byte boundary; text before the first
  // marker belongs to no frame and is dropped. Pieces point into `hex`.
  static std::vector<std::string_view> explainOrder(std::string_view hex);
  // Decodes one piece: the first head on a byte boundary with its exact length (progress 13, result
  // 20, device info 15 bytes); a wrong length ends the decoding. No checksum is tested.
  static Frame decodePiece(std::string_view piece);
  // The device number of a device-info frame's bytes (15 bytes, from its head).
  static std::string deviceNumber(std::string_view frameBytes);

  // Events.
  void didUpdateState(svc::ble::CentralManager& central) override;
  void didDiscover(svc::ble::CentralManager& central, std::shared_ptr<svc::ble::Peripheral> peripheral,
                   const std::string& advertisedName, int rssi) override;
  void didConnect(svc::ble::CentralManager& central, svc::ble::Peripheral& peripheral) override;
  void didFailToConnect(svc::ble::CentralManager& central, svc::ble::Peripheral& peripheral,
                        const svc::ble::Error* error) override;
  void didDisconnect(svc::ble::CentralManager& central, svc::ble::Peripheral& peripheral,
                     const svc::ble::Error* error) override;
  void didDiscoverServices(svc::ble::Peripheral& peripheral, const svc::ble::Error* error) override;
  void didDiscoverCharacteristics(svc::ble::Peripheral& peripheral, svc::ble::Service& service,
                                  const svc::ble::Error* error) override;
  void didUpdateValue(svc::ble::Peripheral& peripheral, svc::ble::Characteristic& characteristic,
                      const svc::ble::Error* error) override;
  void didUpdateNotificationState(svc::ble::Peripheral& peripheral, svc::ble::Characteristic& characteristic,
                                  const svc::ble::Error* error) override;

 private:
  void handleHex(const std::string& hex);
  void getExplainOrderShowLaber(std::string_view piece);
  void writeToEveryMeter(const std::string& hexCommand);
  void setConnectState(std::string text);

  std::unique_ptr<svc::ble::CentralManager> manger_;
  std::shared_ptr<svc::ble::Peripheral> periperal_;
  std::vector<std::shared_ptr<svc::ble::Peripheral>> dataArr_;
  std::optional<std::string> connectState_;
  std::unique_ptr<fnd::Json> dataPro_;
  std::unique_ptr<fnd::Json> arrrrrrrr_;
  int32_t bufferIndex_ = 0;
  // A result frame came since the last report: the next device-info frame reports it.
  bool resultPending_ = false;
};
