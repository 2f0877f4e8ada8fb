#pragma once
// One post of a circle feed. The text is kept only as rich text (post style), the time only as
// digits read back as a relative time text; the photo list, the photo grid's size and the row
// height are derived here so that screens never compute them.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/Mapper.h"
#include "ui/AttributedString.h"
#include "ui/Geometry.h"

class QVCircleMessage {
 public:
  static constexpr double kTagsFontSize = 12;
  static constexpr double kTagsLineHeight = 20;

  std::string pp;  // poster's portrait path
  std::string pn;  // poster's name
  int64_t pid = 0;  // poster's user id
  int cid = 0;
  int psex = 0;  // 0 woman, 1 man
  int cc = 0;    // comments
  int64_t mseq = 0;  // feed sequence, half of the paging cursor
  int hp = 0;    // 1: praised by the signed-in user
  int de = 0;
  int pc = 0;    // praises
  std::string i;  // photo paths joined by ","
  int64_t mid = 0;
  fnd::Json ti = fnd::Json::array();  // task-info dictionaries {tid, tn, tgid, tgd}

  static std::shared_ptr<QVCircleMessage> fromJson(const fnd::Json& dict);
  static std::vector<std::shared_ptr<QVCircleMessage>> arrayFromJson(const fnd::Json& array);

  // Relative time text, anew at every read.
  std::string pt() const;
  void setPt(std::string digits);
  void setM(std::string_view text);
  void setI(std::string paths);
  void setTi(fnd::Json ti);
  // Built on the first read unless prepareRows() brought it.
  const ui::AttributedString& attributedText() const;

  // The parts of `i` split at ",", made on the first read (an empty `i` gives one empty part, a
  // post without `i` none).
  std::vector<std::string>& photoArray();
  void setPhotoArray(std::vector<std::string> photos);
  // The photo grid for `i`: 0 × 0 without photos, 150 × 150 for one, 250 × 250 for four, else
  // rows and columns of 90-point cells 10 apart, at most three across.
  ui::Size CollectionSize() const;
  void setCollectionSize(ui::Size) {}  // derived; a stored size is ignored
  // The task tags as the post cell shows them: "#name - target " for each record of `ti`.
  std::string tagsText() const;
  // The tag lines' height at the cell's width, wrapped as the cell shows them (at least one
  // 20-point line; 0 without tags). Measured on the first read, then kept.
  double tagsHeight();
  // Measured on the first read while 0, then kept.
  double cellHeight();
  void setCellHeight(double h) { cellHeight_ = h; }

  // Gives `posts` their rich texts and row heights, then calls `done` on the main loop: at once
  // when every text was seen before at the row width, else once the new ones have been built and
  // measured on the text thread (gfx::onTextThread). Task tags are measured on the main thread,
  // once per tag text. The frame that shows the rows only reads.
  static void prepareRows(std::vector<std::shared_ptr<QVCircleMessage>> posts, std::function<void()> done);

  static const fnd::Fields<QVCircleMessage>& mapping();

  // The rich text and measured heights that the posts with one text share.
  struct SharedText;

 private:
  void mapText(std::string text) { setM(text); }
  std::string pt_;
  std::string m_;
  bool hasI_ = false;
  bool photosMade_ = false;
  std::vector<std::string> photoArray_;
  double cellHeight_ = 0;
  std::optional<double> tagsHeight_;
  mutable ui::AttributedString attributedText_;
  mutable std::shared_ptr<SharedText> text_;  // null until the rich text is built or brought
};
