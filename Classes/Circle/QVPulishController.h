#pragma once
// The circle's compose screen ("发布"). For now the least a sharing page needs: it takes the
// circle, the task-info tag line, where it was opened from and the pictures, and shows them.
// Posting comes with the circle.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Json.h"
#include "ui/Image.h"
#include "ui/ViewController.h"

class QVPulishController : public ui::ViewController {
 public:
  QVPulishController();
  ~QVPulishController() override;

  void setCircle_id(int64_t circleID) { circle_id_ = circleID; }
  int64_t circle_id() const { return circle_id_; }
  // The array holding one task-info record {"tid", "tn", "tgid", "tgd"}.
  void setTi(const fnd::Json& ti);
  const fnd::Json& ti() const;
  // 0: a photo check-in; any other value: another entry.
  void setPublishFrom(int from) { publishFrom_ = from; }
  int publishFrom() const { return publishFrom_; }
  void setSelectedPhotos(std::vector<ui::ImagePtr> photos) { selectedPhotos_ = std::move(photos); }
  const std::vector<ui::ImagePtr>& selectedPhotos() const { return selectedPhotos_; }

  void viewDidLoad() override;

 private:
  int64_t circle_id_ = 0;
  std::unique_ptr<fnd::Json> ti_;
  int publishFrom_ = 0;
  std::vector<ui::ImagePtr> selectedPhotos_;
};
