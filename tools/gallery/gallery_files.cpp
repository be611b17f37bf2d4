// Writing and comparing the gallery's files.
#include "tools/gallery/gallery_files.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include "tools/pictures/png_image.h"
#include "tools/pictures/screen_dump.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a write that fails only then, as on a full disk, still makes
  // the result false; a failed open does too.
  out.close();
  return static_cast<bool>(out);
}

// The gallery's own files in a directory: everything but hidden files.
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  // With the error code, a directory that cannot be opened gives an empty set instead of an
  // exception, and CompareGallery then reports each file of the other side.
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && !name.starts_with(".")) {
      names.insert(name);
    }
  }
  return names;
}

// Where two pictures of the screen differ: nothing when their pixels agree.
std::optional<std::string> PictureDifference(const std::string& name, const fs::path& fresh,
                                             const fs::path& committed) {
  const std::optional<PngPixels> made = ReadPngFile(fresh.string());
  const std::optional<PngPixels> kept = ReadPngFile(committed.string());
  // Equal width and height let the loop below use one index for both pixel arrays.
  if (!kept || !made || kept->width != made->width || kept->height != made->height) {
    return name + ": not a PNG of the screen's size";
  }
  int count = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < made->pixels.size(); ++i) {
    if (made->pixels[i] != kept->pixels[i]) {
      // The index is kept only while the count is still zero, so later differences raise the count
      // but leave the first position.
      first = count++ == 0 ? i : first;
    }
  }
  if (count == 0) {
    return std::nullopt;
  }
  // Pixels run row after row and positions count from 0: in a picture 640 wide, index 1285 is x 5,
  // y 2.
  const std::size_t width = static_cast<std::size_t>(made->width);
  return name + ": the picture differs in " + std::to_string(count) +
         (count == 1 ? " pixel, at x " : " pixels, first at x ") + std::to_string(first % width) +
         ", y " + std::to_string(first / width);
}

// Called only for dumps already known to differ. Sizes are compared first, so the cell loop stays
// within both strings.
std::string ScreenDifference(const std::string& name, const std::string& fresh,
                             const std::string& committed) {
  if (fresh.size() != committed.size()) {
    return name + ": " + std::to_string(committed.size()) + " bytes, the screen has " +
           std::to_string(fresh.size());
  }
  int cells = 0;
  std::size_t first = 0;
  // Two bytes make a cell, character and attribute, and a change in either or both counts once.
  for (std::size_t i = 0; i + 1 < fresh.size(); i += 2) {
    if (fresh.compare(i, 2, committed, i, 2) != 0) {
      first = cells++ == 0 ? i / 2 : first;
    }
  }
  // Columns and rows count from 1, as the cursor does: byte 162 belongs to cell 81, which is
  // column 2, row 2.
  return name + ": the screen differs in " + std::to_string(cells) +
         (cells == 1 ? " cell, at column " : " cells, first at column ") +
         std::to_string(first % kScreenColumns + 1) + ", row " +
         std::to_string(first / kScreenColumns + 1);
}

}  // namespace

// Stops at the first failure and leaves what was already written in place.
std::string WriteGallery(const std::vector<SceneResult>& results, std::string_view contactAddress,
                         const fs::path& dir) {
  for (const SceneResult& result : results) {
    for (const Shot& shot : result.shots) {
      const std::string error = DumpFrame(shot.frame.screen, shot.frame.dac, shot.frame.cursor,
                                          (dir / (shot.name + ".png")).string());
      if (!error.empty()) {
        return shot.name + ": " + error;
      }
    }
    for (const auto& [name, bytes] : result.files) {
      if (!WriteFile(dir / name, bytes)) {
        return "cannot write " + (dir / name).string();
      }
    }
  }
  // The newline ends the line that the --check run reads back to decide whether the galleries can
  // be compared.
  if (!WriteFile(dir / kContactAddressFile, std::string(contactAddress) + "\n")) {
    return "cannot write " + (dir / kContactAddressFile).string();
  }
  return "";
}

std::vector<std::string> CompareGallery(const fs::path& fresh, const fs::path& committed) {
  std::vector<std::string> problems;
  const std::set<std::string> committedNames = Names(committed);
  const std::set<std::string> freshNames = Names(fresh);
  // Fresh names show missing and changed files; the loop after this one finds committed files with
  // no fresh counterpart.
  for (const std::string& name : freshNames) {
    if (!committedNames.contains(name)) {
      problems.push_back(name + ": missing");
      continue;
    }
    if (name.ends_with(".png")) {
      // Pixels, not bytes: the file's bytes depend on the PNG library's version.
      if (auto difference = PictureDifference(name, fresh / name, committed / name)) {
        problems.push_back(*difference);
      }
      continue;
    }
    // An unreadable file counts as empty, so a committed .bin that cannot be read is reported by
    // its size of 0 bytes.
    const std::string made = ReadFile(fresh / name).value_or("");
    const std::string kept = ReadFile(committed / name).value_or("");
    if (made != kept) {
      problems.push_back(name.ends_with(".bin") ? ScreenDifference(name, made, kept)
                                                : name + ": differs from what the program saves");
    }
  }
  for (const std::string& name : committedNames) {
    if (!freshNames.contains(name)) {
      problems.push_back(name + ": no longer made by the gallery");
    }
  }
  return problems;
}

}  // namespace velmora
