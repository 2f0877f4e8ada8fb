/*
 * Checks UITableViewTLCategory. cellClass describes a cell type by its unqualified name and a
 * factory. registerCellsWithClasses registers each class on a table under that name, using an
 * interface file of the same name when one is registered and the class's factory otherwise. The
 * fixture registers a builder for DietFileCell so both paths can be observed.
 */
#include "Core/UITableViewTLCategory.h"

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/Nib.h"
#include "ui/TableView.h"

using namespace UITableViewTLCategory;

namespace {

// Laid out by an interface file of its name (registered by the test).
class DietFileCell : public ui::TableViewCell {
 public:
  // Set only by the interface-file builder, so it shows which path made the cell.
  bool fromFile = false;
};

// Made in code; takes the style and identifier like the platform's own cells.
class DietCodeCell : public ui::TableViewCell {
 public:
  DietCodeCell(ui::TableViewCellStyle style, std::string id) : ui::TableViewCell(style, std::move(id)) {}
};

// Made in code with a plain constructor.
class DietPlainCell : public ui::TableViewCell {};

}  // namespace

class UITableViewTLCategoryTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The builder is registered globally, so TearDown removes it to keep it out of other tests.
    ui::Nib::registerBuilder("DietFileCell", [](ui::Responder*) -> std::vector<ui::NibObject> {
      auto cell = std::make_shared<DietFileCell>();
      cell->fromFile = true;
      return {cell};
    });
  }
  void TearDown() override {
    ui::Nib::unregisterBuilder("DietFileCell");
    UiTest::TearDown();
  }
};

TEST_F(UITableViewTLCategoryTest, ClassesAreNamedAfterThemselves) {
  EXPECT_EQ(cellClass<DietFileCell>().name, "DietFileCell");
  // The namespace is not part of the name: "TableViewCell", not "ui::TableViewCell".
  EXPECT_EQ(cellClass<ui::TableViewCell>().name, "TableViewCell");
}

TEST_F(UITableViewTLCategoryTest, AnInterfaceFileWinsOverTheClassAndTheNameIsTheIdentifier) {
  auto table = std::make_shared<ui::TableView>(ui::Rect{0, 0, 375, 600});
  // Covers three paths at once: the file for DietFileCell, the style-and-identifier constructor
  // for DietCodeCell, and the plain constructor for DietPlainCell.
  registerCellsWithClasses(*table, {cellClass<DietFileCell>(), cellClass<DietCodeCell>(), cellClass<DietPlainCell>()});

  auto fromFile = std::dynamic_pointer_cast<DietFileCell>(table->dequeueReusableCell("DietFileCell"));
  ASSERT_TRUE(fromFile);
  EXPECT_TRUE(fromFile->fromFile);  // built by the file, not by the class's factory
  EXPECT_EQ(fromFile->reuseIdentifier(), "DietFileCell");

  auto code = std::dynamic_pointer_cast<DietCodeCell>(table->dequeueReusableCell("DietCodeCell"));
  ASSERT_TRUE(code);
  EXPECT_EQ(code->reuseIdentifier(), "DietCodeCell");

  auto plain = std::dynamic_pointer_cast<DietPlainCell>(table->dequeueReusableCell("DietPlainCell"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->reuseIdentifier(), "DietPlainCell");

  // A name that was never registered dequeues as nullptr.
  EXPECT_EQ(table->dequeueReusableCell("DietMissingCell"), nullptr);
}

TEST_F(UITableViewTLCategoryTest, AClassWithoutAFileIsRegisteredItself) {
  auto table = std::make_shared<ui::TableView>(ui::Rect{0, 0, 375, 600});
  // With the builder removed, DietFileCell has no file, so the class itself is registered and
  // fromFile stays false.
  ui::Nib::unregisterBuilder("DietFileCell");
  // {"", nullptr} is an entry with no name and no factory; it is skipped, so dequeuing "" yields
  // nullptr.
  registerCellsWithClasses(*table, {cellClass<DietFileCell>(), {"", nullptr}});
  auto cell = std::dynamic_pointer_cast<DietFileCell>(table->dequeueReusableCell("DietFileCell"));
  ASSERT_TRUE(cell);
  EXPECT_FALSE(cell->fromFile);
  EXPECT_EQ(table->dequeueReusableCell(""), nullptr);  // a nameless class is skipped
}
