#pragma once
#include <string>

namespace tallisk {

// The mask file that may hold the transparency of a BMP or JPEG picture: the picture's path with
// "_M" before its extension ("photo.jpg" → "photo_M.jpg"; without an extension, "_M" at the end).
// The mask is a picture of the same format and size whose blue channel is the alpha.
std::string MaskFilePath(const std::string& picturePath);

// The extension that names the picture format the file's first bytes show (".jpeg", ".png",
// ".bmp" or ".gif"), so that a picture is read by what it holds whatever its name; `ext` when the
// bytes show none of these or the file cannot be read.
std::string PictureExtensionOf(const std::string& path, const std::string& ext);

}  // namespace tallisk
