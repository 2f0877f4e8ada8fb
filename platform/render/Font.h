#pragma once
// Fonts and the text-layout choices shared by labels, buttons and the painter. Header-only.
// Here in render, which lays text out; ui/Font.h gives the view tree the same types.
//
// The system font is Noto Sans CJK SC (CJK and Latin): it has real Regular and Bold faces, so
// bold titles keep their strokes apart (Semibold takes the Bold face, Light and Medium the
// Regular one). Where it is not installed, WenQuanYi Micro Hei stands in; its one face gets a
// synthetic bold. A font asked for by a name the phone knows ("PingFangSC-Medium",
// "Helvetica-Bold") falls back to the system font; the weight in the name's suffix is kept. A
// family in the folders the bundle's font configuration lists (Resources/fonts.conf) can be
// named with Font::family(); text it cannot show falls back to the system font.
#include <string>
#include <string_view>

namespace gfx {

enum class FontWeight { Light, Regular, Medium, Semibold, Bold };

struct Font {
  static constexpr const char* kSystemFamily = "Noto Sans CJK SC";
  static constexpr const char* kFallbackFamily = "WenQuanYi Micro Hei";

  std::string familyName;  // empty: the system font
  std::string name;        // the name the font was asked for, for reports only
  double pointSize = 17;
  FontWeight weight = FontWeight::Regular;

  bool operator==(const Font&) const = default;

  static Font system(double size) { return make({}, size, FontWeight::Regular); }
  static Font boldSystem(double size) { return make({}, size, FontWeight::Bold); }
  static Font system(double size, FontWeight w) { return make({}, size, w); }
  static Font named(std::string_view fontName, double size) {
    Font f = make({}, size, weightFromName(fontName));
    f.name = std::string(fontName);
    return f;
  }
  // A font family by its fontconfig name, used as given.
  static Font family(std::string_view familyName, double size, FontWeight w = FontWeight::Regular) {
    return make(std::string(familyName), size, w);
  }

  Font withSize(double size) const {
    Font f = *this;
    f.pointSize = size;
    return f;
  }
  bool isBold() const { return weight == FontWeight::Bold || weight == FontWeight::Semibold; }
  const char* resolvedFamily() const { return familyName.empty() ? kSystemFamily : familyName.c_str(); }

 private:
  static Font make(std::string fam, double size, FontWeight w) {
    Font f;
    f.familyName = std::move(fam);
    f.pointSize = size;
    f.weight = w;
    return f;
  }
  static FontWeight weightFromName(std::string_view n) {
    auto dash = n.rfind('-');
    std::string_view style = dash == std::string_view::npos ? std::string_view{} : n.substr(dash + 1);
    if (style == "Bold" || style == "Heavy" || style == "Black" || style == "BoldMT") return FontWeight::Bold;
    if (style == "Semibold" || style == "SemiBold" || style == "Demibold") return FontWeight::Semibold;
    if (style == "Medium") return FontWeight::Medium;
    if (style == "Light" || style == "Thin" || style == "Ultralight") return FontWeight::Light;
    return FontWeight::Regular;
  }
};

enum class TextAlignment { Left, Center, Right, Justified, Natural };

enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

}  // namespace gfx
