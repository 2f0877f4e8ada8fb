/*
 * Maps a circle post from JSON and derives what its row needs: the rich text, the photo list, the
 * grid size, the tags' height and the row height. Rich texts are shared by their text through a
 * process-wide cache of at most 500 entries in least-recently-used order. Each entry holds its
 * measured heights by width, so posts with equal text reuse one build and one measurement.
 * cellHeight builds and measures lazily on the calling thread. prepareRows instead builds the
 * missing texts on the text thread, keeps them in the cache, then settles each post's height
 * before calling back.
 */
#include "Circle/Model/QVCircleMessage.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

#include "Circle/Emotion/QVEmotionTools.h"
#include "Circle/Model/QVCircleTime.h"
#include "Circle/Model/QVRichText.h"
#include "Circle/Views/RBAttributeLabel.h"
#include "Core/QVCircleRecord.h"
#include "render/TextThread.h"
#include "ui/Application.h"
#include "ui/Label.h"

std::shared_ptr<QVCircleMessage> QVCircleMessage::fromJson(const fnd::Json& dict) {
  return circleRecordFromJson<QVCircleMessage>(dict);
}

std::vector<std::shared_ptr<QVCircleMessage>> QVCircleMessage::arrayFromJson(const fnd::Json& array) {
  return circleRecordsFromJson<QVCircleMessage>(array);
}

// The stored digits are turned into a relative time at every call, so the text keeps pace with the
// clock.
std::string QVCircleMessage::pt() const { return QVCircleTime::relativeText(pt_); }

void QVCircleMessage::setPt(std::string digits) { pt_ = std::move(digits); }

// A post's rich text and its measured height at each width, kept for the posts seen last: a
// refresh or the next page brings most of them again, and a text's parts and lines need not be
// found twice. The same rich text (its pictures the same objects) also finds the same laid-out
// text that its row draws.
struct QVCircleMessage::SharedText {
  ui::AttributedString rich;
  std::vector<std::pair<double, double>> heights;  // (width, height)
};

namespace {

using PostText = QVCircleMessage::SharedText;

// The list holds entries most recent first, and the index maps each text to its list node; find,
// seen and keep keep both holding the same keys.
class PostTexts {
 public:
  // The text's entry, built here when it is not kept.
  std::shared_ptr<PostText> find(std::string_view text) {
    if (auto kept = seen(text)) return kept;
    auto made = std::make_shared<PostText>();
    // A miss builds the rich text right away, on the calling thread, in the post style.
    made->rich = QVRichText::attributedTextWithText(text, QVRichTextStyle::post());
    return keep(std::string(text), std::move(made));
  }
  // The text's entry if it is kept, now the most recent.
  std::shared_ptr<PostText> seen(std::string_view text) {
    auto found = index_.find(std::string(text));
    if (found == index_.end()) return nullptr;
    // The splice moves the node to the front without invalidating the iterator that index_ stores.
    lru_.splice(lru_.begin(), lru_, found->second);
    return found->second->second;
  }
  std::shared_ptr<PostText> keep(std::string text, std::shared_ptr<PostText> made) {
    // A text that is already kept, e.g. one built by a batch that ran meanwhile, has its entry
    // replaced and moved to the front; posts that already hold the old entry keep it.
    if (auto found = index_.find(text); found != index_.end()) {
      lru_.splice(lru_.begin(), lru_, found->second);
      found->second->second = made;
      return made;
    }
    lru_.emplace_front(std::move(text), made);
    // The index keys on a copy of the node's string; splicing never moves the node, so the stored
    // iterator stays valid.
    index_.emplace(lru_.front().first, lru_.begin());
    // Keeping a 501st text evicts the least recently used one; posts that still hold an evicted
    // entry keep it alive through their shared_ptr.
    while (lru_.size() > kKept) {
      index_.erase(lru_.back().first);
      lru_.pop_back();
    }
    return made;
  }

 private:
  static constexpr std::size_t kKept = 500;
  std::list<std::pair<std::string, std::shared_ptr<PostText>>> lru_;  // most recent first
  std::unordered_map<std::string, std::list<std::pair<std::string, std::shared_ptr<PostText>>>::iterator> index_;
};

PostTexts& postTexts() {
  // The cache is built on first use and has no lock; prepareRows reaches it only before and after
  // its text-thread work, never during it.
  static PostTexts texts;
  return texts;
}

// The row text's width is the screen width less 22 points; e.g. a 375-point screen gives 353.
double rowTextWidth() { return ui::Application::screenSize().width - 22; }

// Only an exact width matches, so any other width gives nullopt and is measured anew.
std::optional<double> heightAt(const PostText& text, double width) {
  for (const auto& [w, measured] : text.heights)
    if (w == width) return measured;
  return std::nullopt;
}

}  // namespace

void QVCircleMessage::setM(std::string_view text) {
  // A new text drops the shared entry and the cached rich text, so the next read looks the text up
  // again.
  m_ = text;
  text_.reset();
  attributedText_ = {};
}

const ui::AttributedString& QVCircleMessage::attributedText() const {
  if (!text_) {
    // The mutable members let this const read fill the cache entry and the rich text on first use.
    text_ = postTexts().find(m_);
    attributedText_ = text_->rich;
  }
  return attributedText_;
}

void QVCircleMessage::setI(std::string paths) {
  // hasI_ records that `i` arrived, even as an empty string, which photoArray uses to tell "no
  // photos" from "one empty part".
  i = std::move(paths);
  hasI_ = true;
}

void QVCircleMessage::setTi(fnd::Json value) { ti = value.is_array() ? std::move(value) : fnd::Json::array(); }

std::vector<std::string>& QVCircleMessage::photoArray() {
  if (photosMade_) return photoArray_;
  photosMade_ = true;
  // For example, "a,b" splits into {"a","b"} and "a," into {"a",""}; an `i` that never arrived
  // gives no parts.
  if (!hasI_ && i.empty()) return photoArray_;  // a post that came without photos at all
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = i.find(',', from);
    photoArray_.push_back(i.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return photoArray_;
}

void QVCircleMessage::setPhotoArray(std::vector<std::string> photos) {
  photoArray_ = std::move(photos);
  // Marking the list as made keeps photoArray from splitting `i` again over the list that was set.
  photosMade_ = true;
}

ui::Size QVCircleMessage::CollectionSize() const {
  // Worked example for five paths: 3 columns and (5+2)/3 = 2 rows give 290 × 190; two paths give
  // 190 × 90; four are fixed at 250 × 250.
  if (i.empty()) return {0, 0};
  const auto n = static_cast<int>(std::count(i.begin(), i.end(), ',')) + 1;
  if (n == 1) return {150, 150};
  if (n == 4) return {250, 250};
  const int columns = std::min(n, 3);
  const int rows = (n + 2) / 3;
  return {columns * 90.0 + (columns - 1) * 10.0, rows * 90.0 + (rows - 1) * 10.0};
}

std::string QVCircleMessage::tagsText() const {
  std::string tags;
  // For example, one record {"tn":"Walk","tgd":"5km"} gives "#Walk - 5km ", with the trailing
  // space between records.
  if (ti.is_array())
    for (const auto& info : ti) tags += "#" + fnd::textValue(info, "tn") + " - " + fnd::textValue(info, "tgd") + " ";
  return tags;
}

double QVCircleMessage::tagsHeight() {
  if (tagsHeight_) return *tagsHeight_;
  const std::string tags = tagsText();
  double h = 0;
  if (!tags.empty()) {
    // Posts of one task share their tags: each text is measured once at a width.
    static std::map<std::pair<std::string, double>, double> measured;
    const double width = ui::Application::screenSize().width - 22;
    // try_emplace inserts a placeholder 0 only when this tag text and width are new.
    auto [kept, added] = measured.try_emplace({tags, width}, 0.0);
    if (added) {
      // Measured as the cell's label lays them out, highlighted "#" included.
      auto label = std::make_shared<RBAttributeLabel>();
      label->setFont(ui::Font::system(kTagsFontSize));
      label->setNumberOfLines(0);
      label->configWithText(tags, {"#"});
      // The fitted height is rounded up and is never less than one 20-point line; e.g. a line
      // measuring 14.3 gives 20.
      kept->second = std::max(kTagsLineHeight, std::ceil(label->sizeThatFits({width, 1e9}).height));
      // Past 500 entries the map is emptied except for the entry just measured, so the lookup
      // below still finds it.
      if (measured.size() > 500) {
        const double keep = kept->second;
        measured.clear();
        measured.emplace(std::pair{tags, width}, keep);
      }
    }
    h = measured.at({tags, width});
  }
  tagsHeight_ = h;
  return h;
}

double QVCircleMessage::cellHeight() {
  // 0 means not yet measured, so a height set to 0 is measured again.
  if (cellHeight_ != 0) return cellHeight_;
  // The height is built up as 53, then text + 15, then grid height + 25 (or 5 without photos),
  // then tags + 5, then 45. E.g. a 36-point text with four photos and no tags gives 53 + 51 + 275
  // + 45 = 424.
  double h = 53;
  if (!attributedText().empty()) {
    const double width = rowTextWidth();
    // The attributedText() call above has already set text_. A -1 marks that no height is kept for
    // this width.
    double text = heightAt(*text_, width).value_or(-1);
    if (text < 0) {
      text = ui::textSize(attributedText_, {width, 1e9}, ui::Font::system(13)).height;
      // The height is stored on the shared entry, so other posts with the same text skip this
      // measurement.
      text_->heights.emplace_back(width, text);
    }
    h += text + 15;
  }
  h += i.empty() ? 5 : CollectionSize().height + 25;
  if (!ti.empty()) h += tagsHeight() + 5;
  h += 45;
  cellHeight_ = h;
  return h;
}

void QVCircleMessage::prepareRows(std::vector<std::shared_ptr<QVCircleMessage>> posts, std::function<void()> done) {
  const double width = rowTextWidth();
  // Each new text once, however many posts bring it.
  struct Made {
    std::string text;
    ui::AttributedString rich;
    double height = 0;
  };
  auto made = std::make_shared<std::vector<Made>>();
  std::unordered_map<std::string_view, std::size_t> slots;
  for (const auto& post : posts) {
    // Posts with a known height or without text need nothing from the text thread.
    if (!post || post->cellHeight_ != 0 || post->m_.empty()) continue;
    // The lookup here never builds; on a hit, seen also moves the text to the front.
    if (!post->text_) post->text_ = postTexts().seen(post->m_);
    if (post->text_) {
      post->attributedText_ = post->text_->rich;
      // A kept entry without a height at this width is dropped from the post, so the batch builds
      // a fresh one that carries the height.
      if (heightAt(*post->text_, width)) continue;
      post->text_.reset();
    }
    // Posts with equal text share one slot, so the text is built once per batch.
    if (slots.emplace(post->m_, made->size()).second) made->push_back({post->m_, {}, 0});
  }
  // When nothing new needs building, every height is settled at once and done runs before
  // prepareRows returns.
  if (made->empty()) {
    for (const auto& post : posts)
      if (post) post->cellHeight();
    return done();
  }
  gfx::onTextThread(
      [made, width, emotions = QVEmotionTools::sharedEmotions(), style = QVRichTextStyle::post()] {
        for (Made& m : *made) {
          m.rich = QVRichText::attributedTextWithText(m.text, style, *emotions);
          m.height = ui::textSize(m.rich, {width, 1e9}, ui::Font::system(13)).height;
        }
      },
      [made, width, posts = std::move(posts), done = std::move(done)] {
        std::unordered_map<std::string_view, std::shared_ptr<PostText>> texts;
        for (Made& m : *made) {
          auto text = std::make_shared<PostText>();
          text->rich = std::move(m.rich);
          text->heights.emplace_back(width, m.height);
          // keep may replace an entry that another batch kept meanwhile; the posts here receive
          // the one from this batch.
          texts.emplace(m.text, postTexts().keep(m.text, std::move(text)));
        }
        for (const auto& post : posts) {
          if (!post) continue;
          // Posts that already had an entry, or whose text changed to one this batch did not
          // build, are left to cellHeight, which builds and measures them on the main thread.
          if (!post->text_ && post->cellHeight_ == 0 && !post->m_.empty()) {
            if (auto found = texts.find(post->m_); found != texts.end()) {
              post->text_ = found->second;
              post->attributedText_ = post->text_->rich;
            }
          }
          // Every post has its height before done runs, so the frame that shows the rows only
          // reads.
          post->cellHeight();
        }
        done();
      });
}

const fnd::Fields<QVCircleMessage>& QVCircleMessage::mapping() {
  using M = QVCircleMessage;
  // "m", "pt", "i" and "ti" go through setters, so the derived text state is reset, `i` is flagged
  // as present and a non-array "ti" becomes empty.
  static const fnd::Fields<M> fields{
      {"pp", &M::pp},   {"pn", &M::pn},     {"pt", &M::setPt}, {"pid", &M::pid}, {"m", &M::mapText},
      {"cid", &M::cid}, {"psex", &M::psex}, {"cc", &M::cc},    {"mseq", &M::mseq}, {"hp", &M::hp},
      {"de", &M::de},   {"pc", &M::pc},     {"i", &M::setI},   {"mid", &M::mid}, {"ti", &M::setTi},
  };
  return fields;
}
