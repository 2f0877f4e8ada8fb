#pragma once
// Whole-file reads and crash-safe whole-file writes.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fnd {

// Replaces `path` with `bytes` so that a reader, even after a crash or power loss, sees either the
// old file or the new one, never a mix: a temporary file in the same folder is written, flushed to
// disk, renamed over `path`, and the folder is flushed. The folder must exist. The file is private
// to the user (mode 0600). A folder standing at `path` is removed to make way. Returns false (and
// leaves `path` as it was) on any failure.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Stands in for a full or read-only disk under `folder` (empty: none): every write of
// writeFileAtomically there fails as such a disk refuses it, leaving the old file in place, and,
// read only, every removeFile too. For tests, where root writes through any permission; the
// process reset clears it.
void failWritesUnder(const std::filesystem::path& folder, bool readOnly = false);

// Removes the file at `path`; false when it is still there afterwards (a read-only disk).
bool removeFile(const std::filesystem::path& path);

// The whole content of a regular file; none when it is missing, not a regular file or unreadable.
std::optional<std::string> readFile(const std::filesystem::path& path);

// A cache's folder, made when missing. Anything else in its place (a file) is removed first: what
// a cache holds can always be made again. False when the folder cannot be had.
bool makeCacheFolder(const std::filesystem::path& folder);

}  // namespace fnd
