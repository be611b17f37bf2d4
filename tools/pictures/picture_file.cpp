// Choosing a picture file's reader or writer by its extension.
#include "tools/pictures/picture_file.h"

#include <algorithm>
#include <cctype>
#include <span>

#include "tools/pictures/binary_art.h"

namespace velmora {
namespace {

// Gives the extension in lower case with its dot, so "art/x.ANS" becomes ".ans".
std::string Extension(std::string_view path) {
  // Searching for a slash as well keeps a dot in a folder name from counting: "art.d/x" stops at
  // the slash and has no extension.
  const std::size_t dot = path.find_last_of("./");
  if (dot == std::string_view::npos || path[dot] != '.') {
    return "";
  }
  std::string extension(path.substr(dot));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// A view, not a copy: it is valid only as long as the text behind it.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Builds the sentence that ArtistInNotes takes apart again; changing "drawn by" or " of " here
// loses the artist on the way back.
std::string NotesOf(const SplitFile& split) {
  if (!split.sauce) {
    return "";
  }
  const SauceRecord& sauce = *split.sauce;
  std::string line = sauce.title.empty() ? "picture" : sauce.title;
  if (!sauce.author.empty()) {
    line += ", drawn by " + sauce.author;
  }
  if (!sauce.group.empty()) {
    line += " of " + sauce.group;
  }
  std::string notes = line + ".\n";
  for (const std::string& comment : sauce.comments) {
    notes += comment + "\n";
  }
  return notes;
}

}  // namespace

// A .pic brings its own notes. The other readers get the whole file, record included, and the
// notes are then made from a second split of the same bytes.
ParsedPicture ReadPictureFile(std::string_view path, std::string_view bytes) {
  const std::string extension = Extension(path);
  ParsedPicture parsed;
  if (extension == ".pic") {
    return ParsePictureSource(bytes);
  }
  if (extension == ".ans") {
    parsed = ReadAnsiArt(Bytes(bytes));
  } else if (extension == ".bin") {
    parsed = ReadBinaryText(Bytes(bytes));
  } else if (extension == ".xb") {
    parsed = ReadXbin(Bytes(bytes));
  } else {
    parsed.error = "a picture must be a .pic, .ans, .bin or .xb file";
    return parsed;
  }
  parsed.notes = NotesOf(SplitSauce(Bytes(bytes)));
  return parsed;
}

// Notes go only into a .pic and credits only into .ans and .bin. An .xb can be read but not
// written.
WrittenArt WritePictureFile(std::string_view path, const PictureSource& picture,
                            const std::string& notes, const SauceRecord& credits) {
  const std::string extension = Extension(path);
  if (extension == ".pic") {
    const std::string text = notes + WritePictureSource(picture);
    return {.bytes = {text.begin(), text.end()}, .error = ""};
  }
  if (extension == ".ans") {
    return WriteAnsiArt(picture, credits);
  }
  if (extension == ".bin") {
    return {.bytes = WriteBinaryText(picture, credits), .error = ""};
  }
  return {.bytes = {}, .error = "pictures are written as .pic, .ans or .bin"};
}

std::string ArtistInNotes(std::string_view notes) {
  constexpr std::string_view kDrawnBy = "drawn by ";
  const std::size_t at = notes.find(kDrawnBy);
  if (at == std::string_view::npos) {
    return "";
  }
  std::string_view rest = notes.substr(at + kDrawnBy.size());
  // A mark that is missing gives npos, the largest value, so the nearer mark wins, and with
  // neither the rest is the name. "an artist of a group." gives "an artist".
  rest = rest.substr(0, std::min(rest.find_first_of(".,;\n\r"), rest.find(" of ")));
  return std::string(rest);
}

}  // namespace velmora
