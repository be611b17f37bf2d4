// A picture file of any kind the build takes, read or written by its extension (in either
// case): .pic (picture_source.h), .ans (ansi_art.h), .bin and .xb (binary_art.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/pictures/ansi_art.h"
#include "tools/pictures/picture_source.h"
#include "tools/pictures/sauce.h"

namespace velmora {

// The file's contents as a picture. For the art editors' formats the notes are made from the
// SAUCE record ("TITLE, drawn by AUTHOR of GROUP.") and its comments.
ParsedPicture ReadPictureFile(std::string_view path, std::string_view bytes);

// The picture in the kind that `path` names: .pic (the notes first), .ans (with a SAUCE record
// of `credits`) or .bin.
WrittenArt WritePictureFile(std::string_view path, const PictureSource& picture,
                            const std::string& notes, const SauceRecord& credits);

// The artist the notes name ("drawn by NAME"); "" when they name none.
std::string ArtistInNotes(std::string_view notes);

}  // namespace velmora
