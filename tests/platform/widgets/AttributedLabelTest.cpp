#include "widgets/AttributedLabel.h"

#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "foundation/Text.h"
#include "ui/TextAttachment.h"

using namespace ui;

namespace {

// The attributes in effect at a location: every run over it, later ones winning.
TextAttributes at(const AttributedString& s, std::size_t location) {
  TextAttributes eff;
  for (const auto& run : s.runs())
    if (location >= run.range.location && location < run.range.location + run.range.length)
      eff = eff.overlaid(run.attributes);
  return eff;
}

}  // namespace

class AttributedLabelTest : public WidgetTest {
 protected:
  std::shared_ptr<AttributedLabel> shown(std::string_view text, Rect frame = {20, 100, 335, 30}) {
    auto label = std::make_shared<AttributedLabel>(frame);
    label->setFont(Font::system(15));
    label->setTextColor(Color::darkGray());
    label->setText(text, nullptr);
    window->addSubview(label);
    return label;
  }
  // A screen point on the character at `location` (searched along the label's middle line).
  Point pointOn(const AttributedLabel& label, std::size_t location) {
    double y = label.bounds().height() / 2;
    for (double x = 0.5; x < label.bounds().width(); x += 1)
      if (label.characterIndexAt({x, y}) == location) return label.convertToScreen({x + 1, y});
    ADD_FAILURE() << "no character " << location;
    return {};
  }
};

// The label's own font and colour go over the whole text before the adjustment, which sees them
// and whose settings win.
TEST_F(AttributedLabelTest, OwnFontAndColourFirstThenTheAdjustmentWins) {
  auto label = std::make_shared<AttributedLabel>();
  label->setFont(Font::system(13));
  label->setTextColor(Color::gray());
  std::vector<AttributedString::Run> seen;
  Font bold = Font::system(13, FontWeight::Bold);
  label->setText("#跑步 - 5公里 #", [&](AttributedString& s) {
    seen = s.runs();
    s.addAttributes({0, 1}, {.font = bold, .color = Color::red()});
    s.addAttributes({10, 1}, {.font = bold, .color = Color::red()});
  });
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].range, (TextRange{0, 11}));
  EXPECT_EQ(seen[0].attributes.font, Font::system(13));
  EXPECT_EQ(seen[0].attributes.color, Color::gray());
  const auto& s = *label->attributedText();
  EXPECT_EQ(s.string(), "#跑步 - 5公里 #");
  for (std::size_t i = 0; i < 11; ++i) {
    bool hash = i == 0 || i == 10;
    EXPECT_EQ(at(s, i).font, hash ? bold : Font::system(13)) << i;
    EXPECT_EQ(at(s, i).color, hash ? Color::red() : Color::gray()) << i;
  }
  // A new text starts over with the label's settings; an empty one shows nothing.
  label->setText("", [](AttributedString&) {});
  EXPECT_EQ(label->text(), "");
  EXPECT_EQ(label->sizeThatFits({300, 100}), (Size{0, 0}));
}

TEST_F(AttributedLabelTest, FindsWebAddressesAndColoursThem) {
  struct Case {
    std::string text;
    std::vector<TextLink> links;
  } cases[] = {
      {"看看http://bexo.cn/a?b=1&c=2。好", {{{2, 24}, "http://bexo.cn/a?b=1&c=2"}}},
      {"HTTPS://BEXO.CN/X, then www.bexo.cn.", {{{0, 17}, "HTTPS://BEXO.CN/X"}, {{24, 11}, "www.bexo.cn"}}},
      {"(www.a.cn/b) 😀www.c.cn", {{{1, 10}, "www.a.cn/b"}, {{15, 8}, "www.c.cn"}}},
      {"中文www.a.cn中文", {{{2, 8}, "www.a.cn"}}},
      {"awww.a.cn http:// www. 3www.b", {}},
      {"<a href='http://x.cn'>x</a>", {{{9, 11}, "http://x.cn"}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(AttributedLabel::detectLinks(c.text), c.links);
    AttributedLabel label;
    label.setLinkColor(Color::blue());
    label.setTextColor(Color::black());
    label.setText(c.text, nullptr);
    EXPECT_EQ(label.links(), c.links);
    EXPECT_EQ(label.isUserInteractionEnabled(), !c.links.empty());
    for (const auto& link : c.links) {
      EXPECT_EQ(at(*label.attributedText(), link.range.location).color, Color::blue());
      EXPECT_EQ(at(*label.attributedText(), link.range.location + link.range.length - 1).color, Color::blue());
      if (link.range.location > 0) {
        EXPECT_EQ(at(*label.attributedText(), link.range.location - 1).color, Color::black());
      }
    }
  }
}

TEST_F(AttributedLabelTest, AdjustmentWinsOverLinkColourAndRewrittenTextIsSearchedAgain) {
  AttributedLabel label;
  label.setText("www.a.cn", [](AttributedString& s) { s.setColor({0, 3}, Color::green()); });
  EXPECT_EQ(at(*label.attributedText(), 0).color, Color::green());
  EXPECT_EQ(label.links().size(), 1u);
  // An adjustment that swaps a code for a picture moves the address along.
  label.setText("[微笑]www.b.cn", [](AttributedString& s) {
    AttributedString rebuilt;
    rebuilt.appendAttachment(std::make_shared<TextAttachment>(Image::fromColor(Color::red(), {15, 15})));
    rebuilt.append("www.b.cn");
    s = rebuilt;
  });
  ASSERT_EQ(label.links().size(), 1u);
  EXPECT_EQ(label.links()[0], (TextLink{{1, 8}, "www.b.cn"}));
  EXPECT_EQ(at(*label.attributedText(), 1).color, label.linkColor());
}

TEST_F(AttributedLabelTest, ATapOnAnAddressReportsItAndOtherTapsGoToTheViewBehind) {
  // A row that counts the taps reaching it, as a cell selects itself.
  struct Row : View {
    using View::View;
    int taps = 0;
    void touchesBegan(const TouchSet&) override {}
    void touchesEnded(const TouchSet&) override { ++taps; }
  };
  auto row = std::make_shared<Row>(Rect{0, 100, 375, 30});
  window->addSubview(row);
  auto label = shown("打开 www.bexo.cn/circle 看看", {20, 0, 335, 30});
  row->addSubview(label);
  std::vector<std::string> tapped;
  label->onLinkTapped = [&](const std::string& url) { tapped.push_back(url); };
  Application::shared().tap(pointOn(*label, 5));
  EXPECT_EQ(tapped, (std::vector<std::string>{"www.bexo.cn/circle"}));
  EXPECT_EQ(row->taps, 0);
  Application::shared().tap(pointOn(*label, 0));  // on "打"
  EXPECT_EQ(tapped.size(), 1u);
  EXPECT_EQ(row->taps, 1);
  // A drag that starts on the address and ends off it is no tap.
  Application::shared().drag(pointOn(*label, 4), pointOn(*label, 22));
  EXPECT_EQ(tapped.size(), 1u);
  // Without addresses the label lets touches through to the row.
  label->setText("没有链接", nullptr);
  Application::shared().tap(label->convertToScreen({10, 15}));
  EXPECT_EQ(row->taps, 2);
}

TEST_F(AttributedLabelTest, TextIsNeverReadAsMarkup) {
  for (const char* text : {"<b>x</b>", "&amp;", "<span foreground='red'>红</span>"}) {
    auto label = shown(text);
    EXPECT_EQ(label->text(), text);
    EXPECT_EQ(label->visibleText(), text);
    EXPECT_EQ(label->characterIndexAt({1, 15}), 0u);  // the "<" or "&" is drawn first
    label->removeFromSuperview();
  }
}

// Texts that make a backtracking address pattern crawl (how long they take is
// bench_hostile_text's): every range found stays inside its text.
TEST_F(AttributedLabelTest, HostileTextsKeepEveryLinkInsideTheText) {
  auto repeat = [](std::string_view piece, std::size_t bytes) {
    std::string out;
    while (out.size() < bytes) out += piece;
    return out;
  };
  const std::size_t mb = 1u << 20;
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"schemes back to back", repeat("http://", mb)},
      {"addresses ending in punctuation", repeat("www.a.:;!?", mb)},
      {"one address, then punctuation", "www." + repeat(".", mb)},
      {"brackets", repeat("[", 100000)},
      {"broken bytes", repeat(std::string("www.\x80\xC0\xAF\xED\xA0\x80\0a", 12), mb)},
  };
  for (const auto& c : cases) {
    auto links = AttributedLabel::detectLinks(c.text);
    std::size_t length = fnd::utf16Length(c.text);
    for (const auto& link : links) ASSERT_LE(link.range.location + link.range.length, length) << c.name;
  }
}
