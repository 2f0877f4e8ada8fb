#pragma once
// TableViewCell: one row of a table view, and TableViewHeaderFooterView, a reusable section
// header or footer.
//
// A cell holds its content in contentView(); the built-in styles lay out textLabel(),
// detailTextLabel() and imageView() there (all made on first use, so a custom cell that never
// asks for them has none): Default (image, one text), Value1 (text left, grey detail right),
// Subtitle (text over a smaller detail). Default has no detail label (null). The accessory
// (none, disclosure chevron, checkmark, or a custom accessoryView) sits at the right, outside
// the content view. The separator is a thin line along the bottom edge (a layer), inset by
// separatorInset (the table's unless the cell sets its own), shown when the table draws
// separators.
//
// Selection: setHighlighted while a finger is down, setSelected when chosen; with a selection
// style other than None the selectedBackgroundView (a light grey one by default) shows behind
// the content and the labels take their highlighted colour. Override both to restyle.
//
// Reuse: a table keeps cells that scroll out of view by reuseIdentifier and hands them back
// from dequeueReusableCell after prepareForReuse(), which clears selection, highlight and
// a revealed delete button (subclasses reset their own content and call the base).
//
// Swipe-to-delete: the table reveals a red "删除" button at the right edge, sliding the content
// left by its width (showDeleteConfirmation).
#include <memory>
#include <string>

#include "ui/View.h"

namespace ui {

class Label;
class ImageView;
class Button;
class Layer;

enum class TableViewCellStyle { Default, Value1, Subtitle };
enum class TableViewCellAccessoryType { None, DisclosureIndicator, Checkmark };
enum class TableViewCellSelectionStyle { None, Default, Gray, Blue };
enum class TableViewCellEditingStyle { None, Delete, Insert };

class TableViewCell : public View {
 public:
  TableViewCell();
  explicit TableViewCell(const Rect& frame);
  explicit TableViewCell(TableViewCellStyle style, std::string reuseIdentifier = {});
  ~TableViewCell() override;

  TableViewCellStyle style() const { return style_; }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(std::string id) { reuseIdentifier_ = std::move(id); }

  const std::shared_ptr<View>& contentView() const { return contentView_; }
  const std::shared_ptr<Label>& textLabel();
  // Null in the Default style.
  const std::shared_ptr<Label>& detailTextLabel();
  const std::shared_ptr<ImageView>& imageView();

  TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
  void setAccessoryType(TableViewCellAccessoryType t);
  const std::shared_ptr<View>& accessoryView() const { return accessoryView_; }
  // A custom accessory replaces the accessory type's.
  void setAccessoryView(std::shared_ptr<View> v);

  TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(TableViewCellSelectionStyle s);
  const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> v);
  // Made on first use: light grey.
  const std::shared_ptr<View>& selectedBackgroundView();
  void setSelectedBackgroundView(std::shared_ptr<View> v);

  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected, bool animated = false);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated = false);

  EdgeInsets separatorInset() const { return separatorInset_; }
  void setSeparatorInset(const EdgeInsets& e);

  virtual void prepareForReuse();

  bool isShowingDeleteConfirmation() const { return deleteButton_ != nullptr; }
  // The red button while it shows, else null.
  const std::shared_ptr<Button>& deleteConfirmationButton() const { return deleteButton_; }
  static constexpr double kDeleteButtonWidth = 74;

  void layoutSubviews() override;
  // Built-in styles: the labels' height plus margins, at least 44. Custom content: the lowest
  // bottom edge of the content view's subviews (laid out at size.width). At least 44 when
  // there is neither.
  Size sizeThatFits(Size size) const override;

  static constexpr double kDefaultHeight = 44;
  static constexpr double kMargin = 15;

 private:
  friend class TableView;
  void init();
  void refreshSelectionLook();
  void updateAccessory();
  // Table-driven state.
  void setSeparatorVisible(bool visible, const Color& color, const EdgeInsets& tableInset);
  void showDeleteConfirmation(bool show, bool animated);
  double accessoryAreaWidth() const;
  double separatorHeight() const;

  TableViewCellStyle style_ = TableViewCellStyle::Default;
  std::string reuseIdentifier_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<Label> textLabel_, detailTextLabel_;
  std::shared_ptr<ImageView> imageView_;
  TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
  std::shared_ptr<View> accessoryView_;     // custom
  std::shared_ptr<View> accessoryBuiltIn_;  // chevron or checkmark
  TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
  std::shared_ptr<View> backgroundView_, selectedBackgroundView_;
  bool selected_ = false, highlighted_ = false;
  EdgeInsets separatorInset_{0, kMargin, 0, 0};
  bool ownSeparatorInset_ = false;
  EdgeInsets tableSeparatorInset_{0, kMargin, 0, 0};
  bool separatorVisible_ = false;
  std::shared_ptr<Layer> separator_;
  std::shared_ptr<Button> deleteButton_;
};

// A section header or footer: a content view and a label made on first use.
class TableViewHeaderFooterView : public View {
 public:
  TableViewHeaderFooterView();
  explicit TableViewHeaderFooterView(std::string reuseIdentifier);
  explicit TableViewHeaderFooterView(const Rect& frame);
  ~TableViewHeaderFooterView() override;

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(std::string id) { reuseIdentifier_ = std::move(id); }
  const std::shared_ptr<View>& contentView() const { return contentView_; }
  const std::shared_ptr<Label>& textLabel();
  virtual void prepareForReuse() {}
  void layoutSubviews() override;

 private:
  void init();
  std::string reuseIdentifier_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<Label> textLabel_;
};

}  // namespace ui
