// A look at a finished video file's container framing, to tell a complete
// file from one whose end never reached the disk.
#pragma once

#include <string>

namespace mirax {

// Checks the file at `path` as the container `extension` (".mp4" or
// ".webm"): for MP4, top-level boxes that cover the file exactly, with
// "ftyp" first and a "moov" among them; for WebM, an EBML header followed
// by one Segment of known size that ends where the file ends. Returns ""
// or what is wrong.
[[nodiscard]] std::string video_container_error(const std::string& path, const std::string& extension);

}  // namespace mirax
