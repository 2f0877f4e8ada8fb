#pragma once
// Camera, photo library and photo album, at the level of data (the picker screens belong to the
// widgets layer). Both pickers offer the sample photos of the bundle (Resources/SamplePhotos) and
// any image file a script named with offer(); picking a photo gives its encoded bytes. Saving to
// the album writes the bytes under <home>/Pictures, never replacing a picture already there.
// Only PNG, JPEG and GIF data count as pictures.
//
// The camera is available when svc::camera::hasCamera() (BEXO_CAMERA), unless setCameraAvailable
// says otherwise; the photo library and the album always are.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace svc::Photos {

enum class Source { Camera, PhotoLibrary, SavedPhotosAlbum };

bool isSourceTypeAvailable(Source source);
void setCameraAvailable(std::optional<bool> available);

// The bundle's sample photos, sorted by name.
std::vector<std::filesystem::path> samplePhotos();
// Adds a picture file to what the pickers offer (scripts); false when it is not a picture.
bool offer(const std::filesystem::path& file);
// What the pickers offer: offered files first (most recent first), then the samples.
std::vector<std::filesystem::path> pickable();
// The file's bytes when it is a picture.
std::optional<std::string> pick(const std::filesystem::path& file);

// "png", "jpg" or "gif" for picture data, else "".
std::string imageType(std::string_view data);
// Writes the picture into the album; the new file's path, or none when `data` is not a picture or
// cannot be written.
std::optional<std::filesystem::path> saveToAlbum(std::string_view data);
// The album's pictures, oldest first.
std::vector<std::filesystem::path> albumPhotos();
std::filesystem::path albumFolder();  // <home>/Pictures

// Tests: forget offered files and settings.
void reset();

}  // namespace svc::Photos
