/*
 * Checks the photo service's lists and files. The samples are small JPEGs, and pickable() lists
 * them unchanged until something is offered. offer() takes only existing files whose bytes are a
 * picture and puts them ahead of the samples. saveToAlbum() writes numbered files under home's
 * Pictures folder, and the numbering carries on after a restart. Camera availability is decided by
 * a setting or the BEXO_CAMERA variable.
 */
#include "ServicesTestSupport.h"

#include "foundation/FileUtil.h"

#include <vector>

using namespace svctest;
using namespace svc;

class PhotosTest : public ServicesTest {};

TEST_F(PhotosTest, SamplePhotosAreSmallPicturesThePickersOffer) {
  auto samples = Photos::samplePhotos();
  ASSERT_GE(samples.size(), 3u);
  for (auto& p : samples) {
    auto data = Photos::pick(p);
    ASSERT_TRUE(data) << p;
    EXPECT_EQ(Photos::imageType(*data), "jpg") << p;
    EXPECT_LT(data->size(), 60u * 1024) << p;
  }
  EXPECT_EQ(Photos::pickable(), samples);
}

TEST_F(PhotosTest, ScriptNamedFilesAreOfferedFirstWhenTheyArePictures) {
  auto samples = Photos::samplePhotos();
  fs::path mine = home / "mine.png";
  // Only the eight-byte PNG signature is needed, followed here by arbitrary bytes. notes.png has a
  // picture's name but text content, so offer() refuses it and pick() returns nothing for it.
  std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";
  ASSERT_TRUE(fnd::writeFileAtomically(mine, png));
  fs::path text = home / "notes.png";
  ASSERT_TRUE(fnd::writeFileAtomically(text, "just text"));

  EXPECT_TRUE(Photos::offer(mine));
  EXPECT_FALSE(Photos::offer(text));
  EXPECT_FALSE(Photos::offer(home / "missing.jpg"));
  auto offered = Photos::pickable();
  ASSERT_EQ(offered.size(), samples.size() + 1);
  EXPECT_EQ(offered.front(), mine);
  EXPECT_EQ(Photos::pick(mine), png);
  EXPECT_FALSE(Photos::pick(text));
}

TEST_F(PhotosTest, SavingToTheAlbumAddsNumberedFilesUnderPictures) {
  auto jpeg = *Photos::pick(Photos::samplePhotos().front());
  auto first = Photos::saveToAlbum(jpeg);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->parent_path(), home / "Pictures");
  EXPECT_EQ(first->filename(), "IMG_0001.jpg");
  EXPECT_EQ(fnd::readFile(*first), jpeg);

  // The GIF89a prefix makes the file type gif. The numbering is shared across types, so this file
  // gets 0002 after the first JPEG.
  std::string gif = "GIF89a-data";
  auto second = Photos::saveToAlbum(gif);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->filename(), "IMG_0002.gif");
  // Unrecognised data and empty data both save nothing, and neither uses up a number.
  EXPECT_FALSE(Photos::saveToAlbum("not a picture"));
  EXPECT_FALSE(Photos::saveToAlbum(""));

  // The next number comes from what is already on disk rather than from memory, so 0003 follows
  // even after the restart.
  restart();
  auto third = Photos::saveToAlbum(jpeg);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->filename(), "IMG_0003.jpg");
  EXPECT_EQ(Photos::albumPhotos(), (std::vector<fs::path>{*first, *second, *third}));
}

TEST_F(PhotosTest, CameraAvailabilityIsASetting) {
  struct Case {
    const char* env;
    std::optional<bool> setting;
    bool camera;
  } cases[] = {{nullptr, std::nullopt, true}, {"off", std::nullopt, false}, {"none", std::nullopt, false},
               {"1", std::nullopt, true},     {"0", true, true},           {nullptr, false, false}};
  // A present setting wins over the variable, so "0" with true still gives a camera. "off" and
  // "none" turn the camera off, and no variable and no setting leave it on. EnvGuard restores the
  // variable at the end of each pass.
  for (auto& c : cases) {
    EnvGuard env("BEXO_CAMERA", c.env);
    Photos::setCameraAvailable(c.setting);
    EXPECT_EQ(Photos::isSourceTypeAvailable(Photos::Source::Camera), c.camera);
    EXPECT_TRUE(Photos::isSourceTypeAvailable(Photos::Source::PhotoLibrary));
    EXPECT_TRUE(Photos::isSourceTypeAvailable(Photos::Source::SavedPhotosAlbum));
  }
}
