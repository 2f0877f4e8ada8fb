// The demo world's pictures and texts as the app shows them.
#include "Images.h"
#include "ServerHarness.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace bexo::server::testing {
namespace {

class DemoArt : public ServerHarness {
 protected:
  void SetUp() override { startServer(true); }

  template <typename F>
  void eachRow(const std::string& sql, F&& f) {
    server_->store().transact([&](Db& db) {
      auto st = db.query(sql);
      while (st.step()) f(st);
      return 0;
    });
  }
};

struct DrawnPicture {
  std::string format;  // gdk-pixbuf's name of it: "png", "jpeg", ...; "" when it does not decode
  int width = 0, height = 0;
  std::size_t colours = 0;  // distinct colours, counted up to the `enough` asked for
};

// A drawn picture has many colours, a disc on a flat ground a few (its edge's blends included).
DrawnPicture readDrawing(const std::string& bytes, std::size_t enough) {
  DrawnPicture out;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  const bool read = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* pixbuf = read && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (pixbuf) {
    if (GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader)) {
      gchar* name = gdk_pixbuf_format_get_name(format);
      out.format = name;
      g_free(name);
    }
    out.width = gdk_pixbuf_get_width(pixbuf);
    out.height = gdk_pixbuf_get_height(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf), channels = gdk_pixbuf_get_n_channels(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    std::set<std::uint32_t> colours;
    for (int y = 0; y < out.height && colours.size() < enough; ++y) {
      for (int x = 0; x < out.width; ++x) {
        const guchar* p = pixels + y * stride + x * channels;
        colours.insert(std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]);
      }
    }
    out.colours = colours.size();
  }
  g_object_unref(loader);
  return out;
}

TEST_F(DemoArt, EveryPictureIsADrawingOfTheSizeItsPlaceShows) {
  // Points on screen times the screen's scale of 2, for the largest place each kind is shown.
  const struct {
    std::string prefix;
    int width, height;
  } places[] = {
      {"/u/task/", 100, 100},           // the tasks home's 50-point icon
      {"/u/banner/", 750, 278},         // the carousel, screen wide, 139 points high
      {"/u/demo/photo/", 750, 750},     // the photo browser, screen wide
      {"/u/demo/circle.png", 200, 120}, // a circle's 100 x 60 tab
      {"/u/circle/", 200, 120},
      {"/u/demo/", 132, 132},           // the me tab's 66-point portrait
      {"/u/notice/", 660, 300},         // a health-assistant card's 330 x 150 picture
      {"/u/partner/scene/", 750, 300},  // a diet list's 150-point header
      {"/u/partner/dish/", 750, 300},   // a dish page's 150-point header
      {"/u/partner/food/", 750, 400},   // a food page's 200-point header
      {"/u/discovery/q", 134, 120},     // the discovery header's tiles
      {"/u/discovery/s", 72, 72},       // a service's 36-point icon
      {"/u/device/", 144, 144},         // the device page's 72-point logo
      {"/u/message/", 80, 80},          // the message list's 40-point icon
  };
  std::map<std::string, int> perPlace;
  std::set<std::string> portraits;
  int rows = 0;
  eachRow("SELECT path, data FROM images WHERE owner IS NULL", [&](Stmt& st) {
    const std::string path = st.text(0), data = st.blob(1);
    SCOPED_TRACE(path);
    ++rows;
    auto place = std::find_if(std::begin(places), std::end(places),
                              [&](const auto& p) { return path.rfind(p.prefix, 0) == 0; });
    ASSERT_NE(place, std::end(places)) << "a picture of no known place";
    ++perPlace[place->prefix];
    const DrawnPicture picture = readDrawing(data, 300);
    EXPECT_EQ(picture.format, "png");
    EXPECT_EQ(picture.width, place->width);
    EXPECT_EQ(picture.height, place->height);
    EXPECT_GE(picture.colours, 300u) << "a flat picture";
    if (place->prefix == "/u/demo/") portraits.insert(data);
  });
  EXPECT_GT(rows, 200);
  for (const auto& p : places) EXPECT_GT(perPlace[p.prefix], 0) << p.prefix;
  // Thirteen people, thirteen faces.
  EXPECT_EQ(portraits.size(), 13u);
  EXPECT_EQ(perPlace["/u/demo/"], 13);
}

// WCAG's relative luminance of an sRGB colour.
double luminance(int r, int g, int b) {
  auto linear = [](int c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

double contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// The luminance below which `share` of the pixels of a box of a picture lie.
double luminanceShare(const std::string& png, int x0, int y0, int x1, int y1, double share) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr);
  gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  std::vector<double> values;
  if (pixbuf) {
    const int stride = gdk_pixbuf_get_rowstride(pixbuf), channels = gdk_pixbuf_get_n_channels(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const guchar* p = pixels + y * stride + x * channels;
        values.push_back(luminance(p[0], p[1], p[2]));
      }
    }
  }
  g_object_unref(loader);
  if (values.empty()) return 1;
  std::sort(values.begin(), values.end());
  return values[std::size_t(share * double(values.size() - 1))];
}

// The circle tab writes a circle's name over its picture, white, and the selected one in
// "ffba00": both read on every circle's picture where the name stands.
TEST_F(DemoArt, CircleNamesReadOnTheirPictures) {
  const double white = luminance(255, 255, 255), selected = luminance(0xFF, 0xBA, 0x00);
  int circles = 0;
  eachRow("SELECT c.name, i.data FROM circles c JOIN images i ON i.path = c.icon", [&](Stmt& st) {
    SCOPED_TRACE(st.text(0));
    ++circles;
    // A name of up to four characters of 15 points, centred on the 100 x 60 point tab (pixels at 2x).
    const double ground = luminanceShare(st.blob(1), 40, 42, 160, 78, 0.9);
    EXPECT_GE(contrast(white, ground), 4.5);
    EXPECT_GE(contrast(selected, ground), 3.0);
  });
  EXPECT_GE(circles, 5);
}

// What names a month or a season fits the server's clock in China time when seeded, and a
// seeding in another season brings it up to date.
TEST_F(DemoArt, TheTimeOfYearItSpeaksOfIsTheClocks) {
  const struct {
    const char* name;
    std::int64_t now;
    int month;
    const char *season, *picture;
  } cases[] = {
      {"2026-12-13 12:00", 1797134400, 12, "冬季", "winter"},
      {"2026-03-01 00:30, still February in UTC", 1772296200, 3, "春季", "spring"},
      {"2026-08-31 23:30", 1788190200, 8, "夏季", "summer"},
      {"2026-10-10 09:00", 1791594000, 10, "秋季", "autumn"},
  };
  auto text = [&](const std::string& sql) {
    return server_->store().transact([&](Db& db) {
      auto st = db.query(sql);
      return st.step() ? st.text(0) : std::string();
    });
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    now_ = c.now;
    startServer(true);
    const std::string banner = "/u/banner/walk-" + std::to_string(c.month) + ".png";
    EXPECT_EQ(text("SELECT image FROM banners WHERE id = 1"), banner);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM images WHERE path = ?", banner), 1);
    EXPECT_EQ(text("SELECT title FROM banners WHERE id = 2"), std::string(c.season) + "养生季");
    EXPECT_EQ(text("SELECT title FROM notices WHERE id = 1"), std::string(c.season) + "养生小贴士");
    EXPECT_EQ(text("SELECT image FROM notices WHERE id = 1"), std::string("/u/notice/tip-") + c.picture + ".png");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM system_messages WHERE content LIKE ?", std::string(c.season) + "养生季开启%"),
              1);
    auto recipe = client()->Get("/open/scene/recipe");
    ASSERT_TRUE(recipe);
    EXPECT_EQ(nlohmann::json::parse(recipe->body)["lists"][0]["listTitle"], std::string(c.season) + "推荐");
  }
}

// A picture's pixels as RGB rows; empty when it does not decode.
struct Pixels {
  int width = 0, height = 0;
  std::vector<std::array<int, 3>> rgb;
  const std::array<int, 3>& at(int x, int y) const { return rgb[std::size_t(y * width + x)]; }
};

Pixels decode(const std::string& png) {
  Pixels out;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr);
  gdk_pixbuf_loader_close(loader, nullptr);
  if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) {
    out.width = gdk_pixbuf_get_width(pixbuf);
    out.height = gdk_pixbuf_get_height(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf), channels = gdk_pixbuf_get_n_channels(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) {
        const guchar* p = pixels + y * stride + x * channels;
        out.rgb.push_back({p[0], p[1], p[2]});
      }
  }
  g_object_unref(loader);
  return out;
}

// Hills, skies and grounds run to a scene's right edge: its last two columns look like the one
// beside them, with no sliver of the sky or of the unpainted canvas where a hill ends.
TEST_F(DemoArt, ScenesRunToTheirRightEdge) {
  int pictures = 0;
  eachRow("SELECT path, data FROM images WHERE owner IS NULL AND (path LIKE '/u/demo/photo/%' OR path LIKE "
          "'/u/banner/%' OR path LIKE '/u/notice/%' OR path LIKE '/u/partner/%')",
          [&](Stmt& st) {
    const std::string path = st.text(0);
    const Pixels picture = decode(st.blob(1));
    ASSERT_GT(picture.width, 3) << path;
    ++pictures;
    std::vector<int> rows;
    for (int y = 0; y < picture.height; ++y) {
      const auto& inside = picture.at(picture.width - 3, y);
      for (int x : {picture.width - 2, picture.width - 1}) {
        const auto& edge = picture.at(x, y);
        int apart = 0;
        for (int c = 0; c < 3; ++c) apart = std::max(apart, std::abs(edge[std::size_t(c)] - inside[std::size_t(c)]));
        if (apart > 48) {
          rows.push_back(y);
          break;
        }
      }
    }
    // A streak of rain, a star or a sloping ridge may cross the edge on a few rows; a sliver runs
    // down a stretch of it.
    EXPECT_LE(rows.size(), std::size_t(picture.height / 50))
        << path << ": " << rows.size() << " rows from y " << (rows.empty() ? 0 : rows.front());
  });
  EXPECT_GT(pictures, 100);
}

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

TEST_F(DemoArt, SeedingAgainReplacesAnOlderDrawingButNoUsersPicture) {
  const std::string older = discPng(100, 0x7C59C4, 0xFFFFFF);
  server_->store().transact([&](Db& db) {
    db.query("UPDATE images SET data = ? WHERE path = '/u/task/3000.png'", Blob{older}).run();
    db.query("UPDATE images SET data = ?, owner = 1 WHERE path = '/u/task/3001.png'", Blob{older}).run();
    return 0;
  });
  startServer(true);
  const std::string olderHex = hex(older);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM images WHERE path = '/u/task/3000.png' AND hex(data) = ?", olderHex), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM images WHERE path = '/u/task/3001.png' AND hex(data) = ?", olderHex), 1);
}

// Where a ',' or ':' of ASCII touches a Chinese character or full-width sign.
std::vector<std::string> asciiPunctuationInChinese(const std::string& text) {
  auto chineseAt = [&](std::size_t i, bool before) {
    // The UTF-8 sequence ending just before i, or starting at i: three bytes from U+3000 up.
    std::size_t start = before ? (i >= 3 ? i - 3 : std::string::npos) : i + 1;
    if (start == std::string::npos || start + 3 > text.size()) return false;
    const auto b0 = static_cast<unsigned char>(text[start]);
    const auto b1 = static_cast<unsigned char>(text[start + 1]);
    if ((b0 & 0xF0) != 0xE0) return false;
    const unsigned code = (b0 & 0x0Fu) << 12 | (b1 & 0x3Fu) << 6 | (static_cast<unsigned char>(text[start + 2]) & 0x3Fu);
    return (code >= 0x3000 && code <= 0x303F) || (code >= 0x4E00 && code <= 0x9FFF) ||
           (code >= 0xFF00 && code <= 0xFFEF);
  };
  std::vector<std::string> found;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((text[i] == ',' || text[i] == ':') && (chineseAt(i, true) || chineseAt(i, false))) {
      found.push_back(text.substr(i >= 9 ? i - 9 : 0, 19));
    }
  }
  return found;
}

TEST(DemoTexts, TheCheckFindsAsciiCommasAndColonsBesideChinese) {
  EXPECT_EQ(asciiPunctuationInChinese("健脾,低脂").size(), 1u);
  EXPECT_EQ(asciiPunctuationInChinese("烹饪技巧:").size(), 1u);
  EXPECT_EQ(asciiPunctuationInChinese("好的。,").size(), 1u);
  for (const char* fine : {"健脾，低脂", "烹饪技巧：", "22:40就睡了", "{\"tn\":\"健走\",\"tid\":3000}", "B,E"}) {
    EXPECT_TRUE(asciiPunctuationInChinese(fine).empty()) << fine;
  }
}

TEST_F(DemoArt, TextsUseFullWidthCommasAndColonsInChinese) {
  std::vector<std::string> tables;
  eachRow("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'",
          [&](Stmt& st) { tables.push_back(st.text(0)); });
  int texts = 0;
  for (const std::string& table : tables) {
    std::vector<std::string> columns;
    eachRow("SELECT name FROM pragma_table_info('" + table + "')", [&](Stmt& st) { columns.push_back(st.text(0)); });
    for (const std::string& column : columns) {
      eachRow("SELECT " + column + " FROM " + table + " WHERE typeof(" + column + ") = 'text'", [&](Stmt& st) {
        ++texts;
        for (const std::string& at : asciiPunctuationInChinese(st.text(0))) ADD_FAILURE() << table << "." << column << ": " << at;
      });
    }
  }
  EXPECT_GT(texts, 1000);
  // The diet partner's documents are the demo world's too.
  for (const char* document : {"/open/scene/recipe", "/open/scene/recipe?tizhi=B,E", "/open/scene/soup",
                               "/open/scene/soup?tizhi=B,E", "/open/scene/shuiguo", "/open/scene/rou"}) {
    auto res = client()->Get(document);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << document;
    for (const std::string& at : asciiPunctuationInChinese(res->body)) ADD_FAILURE() << document << ": " << at;
  }
}

}  // namespace
}  // namespace bexo::server::testing
