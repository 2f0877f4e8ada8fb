/*
 * Tests fnd::parsePropertyList. It turns property-list XML into Json: dict to object, array to
 * array, and string, integer, real, true and false to scalars. Any malformed or unsupported input
 * yields nothing rather than a partial value. The tests cover named and numeric character
 * references, CDATA, whitespace and line-end handling, duplicate keys, a long list of rejected
 * documents, every truncation, a nesting limit, and readPropertyList reading from a file.
 */
#include "foundation/PropertyList.h"

#include "foundation/FileUtil.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using fnd::Json;

namespace {

// The second entry uses all five named entities, and both a decimal and a hex reference, which
// read as "face_11".
const char* kFaces = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<!-- emoticons, in the order of the keyboard -->
<array>
	<dict>
		<key>face_name</key>
		<string>[微笑]</string>
		<key>face_image_name</key>
		<string>face_0</string>
	</dict>
	<dict>
		<key>face_name</key><string>[&lt;哈&gt; &amp; &quot;呵&quot; &apos;]</string>
		<key>face_image_name</key><string>face_&#49;&#x31;</string>
	</dict>
</array>
</plist>
)";

TEST(PropertyList, ReadsTheEmoticonTable) {
  auto v = fnd::parsePropertyList(kFaces);
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, Json::array({
                    {{"face_name", "[微笑]"}, {"face_image_name", "face_0"}},
                    {{"face_name", "[<哈> & \"呵\" ']"}, {"face_image_name", "face_11"}},
                }));
}

TEST(PropertyList, EveryValueKind) {
  // String text keeps its whitespace while integer text is trimmed. The lowest int64 is accepted.
  // The later of two duplicate keys wins. CDATA is kept literally and joined with the text after
  // it. &#13; survives as a carriage return.
  auto v = fnd::parsePropertyList(R"(<plist><dict>
    <key>s</key><string> two  spaces </string>
    <key>empty</key><string/>
    <key>i</key><integer> 42 </integer>
    <key>neg</key><integer>-9223372036854775808</integer>
    <key>r</key><real>62.5</real>
    <key>e</key><real>-1e3</real>
    <key>t</key><true/>
    <key>f</key><false></false>
    <key>a</key><array/>
    <key>d</key><dict></dict>
    <key>emoji</key><string>&#x1F600;</string>
    <key>cdata</key><string><![CDATA[<b>&amp;</b>]]>!</string>
    <key>lines</key><string>a&#13;b
c</string>
    <key>dup</key><integer>1</integer><key>dup</key><integer>2</integer>
  </dict></plist>)");
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)["s"], " two  spaces ");
  EXPECT_EQ((*v)["empty"], "");
  EXPECT_EQ((*v)["i"], 42);
  EXPECT_EQ((*v)["neg"], std::numeric_limits<int64_t>::min());
  EXPECT_TRUE((*v)["r"].is_number_float());
  EXPECT_EQ((*v)["r"], 62.5);
  EXPECT_EQ((*v)["e"], -1000.0);
  EXPECT_EQ((*v)["t"], true);
  EXPECT_EQ((*v)["f"], false);
  EXPECT_EQ((*v)["a"], Json::array());
  EXPECT_EQ((*v)["d"], Json::object());
  EXPECT_EQ((*v)["emoji"], "😀");
  EXPECT_EQ((*v)["cdata"], "<b>&amp;</b>!");
  EXPECT_EQ((*v)["lines"], "a\rb\nc");
  EXPECT_EQ((*v)["dup"], 2);
}

TEST(PropertyList, LineEndsAreNormalisedAndABareRootIsAccepted) {
  // A literal CR LF or lone CR becomes LF, unlike the &#13; reference in the previous test.
  auto v = fnd::parsePropertyList("\xEF\xBB\xBF<array><string>a\r\nb\rc</string></array>");
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, Json::array({"a\nb\nc"}));
}

TEST(PropertyList, MalformedOrUnsupportedInputGivesNone) {
  // Rejected kinds include: no root value, unclosed or crossed tags, and a key without a value.
  // Also rejected: stray text in an array, date and data elements, unknown or unterminated
  // entities, and references to code point 0, a surrogate or one past the Unicode maximum.
  // Malformed or overflowing numbers, nan, content inside true, two roots, trailing content,
  // unquoted or unseparated attributes, unclosed comments, DOCTYPE or CDATA, and a DOCTYPE after
  // the root fail too.
  const std::vector<std::string> bad = {
      "",
      "   ",
      "<plist></plist>",
      "<plist/>",
      "<plist><string>a</string>",
      "<plist><string>a</plist></string>",
      "<plist><array><string>a</string></plist>",
      "<plist><dict><key>k</key></dict></plist>",
      "<plist><dict><string>v</string></dict></plist>",
      "<plist><dict><key>k</key><key>v</key></dict></plist>",
      "<plist><array>text<string>a</string></array></plist>",
      "<plist><date>2026-01-01T00:00:00Z</date></plist>",
      "<plist><data>AAAA</data></plist>",
      "<plist><string>&foo;</string></plist>",
      "<plist><string>&amp</string></plist>",
      "<plist><string>&#0;</string></plist>",
      "<plist><string>&#xD800;</string></plist>",
      "<plist><string>&#x110000;</string></plist>",
      "<plist><string>&#12a;</string></plist>",
      "<plist><string><b/></string></plist>",
      "<plist><integer>12abc</integer></plist>",
      "<plist><integer></integer></plist>",
      "<plist><integer>99999999999999999999</integer></plist>",
      "<plist><integer>-9223372036854775809</integer></plist>",
      "<plist><real>abc</real></plist>",
      "<plist><real>nan</real></plist>",
      "<plist><true>x</true></plist>",
      "<plist><string>a</string><string>b</string></plist>",
      "<plist><string>a</string></plist><plist/>",
      "<plist><string>a</string></plist>trailing",
      "<plist version=1.0><string>a</string></plist>",
      "<plist version=\"1.0\"version=\"2\"><string>a</string></plist>",
      "<plist><!-- unclosed <string>a</string></plist>",
      "<!DOCTYPE plist [ <plist><string>a</string></plist>",
      "<plist><string><![CDATA[a</string></plist>",
      "<plist><string>a</strin></plist>",
      "<plist><array></dict></plist>",
      "<array><string>a</string></array><!DOCTYPE x>",
  };
  for (const auto& xml : bad) EXPECT_FALSE(fnd::parsePropertyList(xml)) << xml;
}

TEST(PropertyList, EveryTruncationOfAValidListGivesNone) {
  std::string xml = kFaces;
  // Prefixes run up to but not including the last '>', so each one cuts into markup; only the
  // trailing newline is left out of the loop.
  size_t lastClose = xml.rfind('>');
  for (size_t n = 0; n <= lastClose; ++n) EXPECT_FALSE(fnd::parsePropertyList(xml.substr(0, n))) << n;
}

TEST(PropertyList, DeepNestingIsRefusedNotACrash) {
  std::string deep;
  // 100000 unclosed levels must fail without exhausting the stack, while 100 properly closed
  // levels still parse.
  for (int i = 0; i < 100000; ++i) deep += "<array>";
  EXPECT_FALSE(fnd::parsePropertyList(deep));
  std::string fine;
  for (int i = 0; i < 100; ++i) fine += "<array>";
  for (int i = 0; i < 100; ++i) fine += "</array>";
  EXPECT_TRUE(fnd::parsePropertyList(fine));
}

TEST(PropertyList, ReadsFromAFile) {
  std::string pattern = (fs::temp_directory_path() / "bexo-plist-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  fs::path dir = pattern;
  ASSERT_TRUE(fnd::writeFileAtomically(dir / "face.plist", kFaces));
  auto v = fnd::readPropertyList(dir / "face.plist");
  EXPECT_FALSE(fnd::readPropertyList(dir / "missing.plist"));
  // The directory is removed before the asserts so that a failing assert does not leave it behind.
  fs::remove_all(dir);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->size(), 2u);
}

}  // namespace
