// Build step: one picture source (.pic, .ans, .bin or .xb) to the C++ definition of its stored
// form. Fails, naming the picture, when the source cannot be read, or the picture does not come
// out at its byte count or writes where it must not.
//
//   picture_compiler --name JoinIntroImage --source intro.pic --label joinform/art/intro.pic
//                    --form crunched|rows --bytes 1138 [--trailing-row-codes 78]
//                    --rows 3-19 [--free 16-30:19 ...] --include joinform/art/join_art.h
//                    --output JoinIntroImage.cpp
#include <cstdio>
#include <string>

#include "tools/pictures/generated_source.h"
#include "tools/pictures/picture_encoder.h"
#include "tools/pictures/picture_file.h"
#include "tools/pictures/picture_rules.h"
#include "tools/pictures/picture_source.h"

namespace velmora {
namespace {

Compiled CompileStoredForm(const CommandLine& args, const std::string& text) {
  const std::string form = args.One("form");
  const ParsedPicture parsed = ReadPictureFile(args.One("source"), text);
  if (!parsed.error.empty()) {
    return CompileFailure(parsed.error);
  }
  const std::size_t bytes = std::stoul(args.One("bytes"));
  PictureRules rules{};
  if (std::sscanf(args.One("rows").c_str(), "%d-%d", &rules.firstRow, &rules.lastRow) != 2) {
    return CompileFailure("--rows wants first-last");
  }
  for (const std::string& freeText : args.All("free")) {
    CellArea area{};
    if (!ParseCellArea(freeText, area)) {
      return CompileFailure("--free " + freeText + " is not columns:rows");
    }
    rules.free.push_back(area);
  }

  std::vector<std::uint8_t> stored;
  std::string type;
  CellMask cells;
  if (form == "crunched") {
    const std::string trailing = args.One("trailing-row-codes");
    const EncodedPicture encoded =
        EncodeCrunched(parsed.picture, bytes, trailing.empty() ? 0 : std::stoi(trailing));
    if (!encoded.error.empty()) {
      return CompileFailure(encoded.error);
    }
    stored = encoded.bytes;
    type = "CrunchedImage";
    cells = WrittenCells(CrunchedImage{stored});
  } else if (form == "rows") {
    if (bytes % kScreenRowBytes != 0 || bytes / kScreenRowBytes > kScreenRows) {
      return CompileFailure("screen rows take 160 bytes each, up to 25 rows");
    }
    stored = EncodeScreenRows(parsed.picture, static_cast<int>(bytes / kScreenRowBytes));
    for (int row = static_cast<int>(bytes / kScreenRowBytes) + 1; row <= kScreenRows; ++row) {
      if (parsed.picture.rowLength[row - 1] > 0) {
        return CompileFailure("draws on row " + std::to_string(row) + " past its " +
                              std::to_string(bytes / kScreenRowBytes) + " rows");
      }
    }
    type = "ScreenImage";
    cells = FilledCells(ScreenImage{stored});
  } else {
    return CompileFailure("--form must be crunched or rows");
  }
  if (stored.size() != bytes) {
    return CompileFailure("came out at " + std::to_string(stored.size()) + " bytes, not " +
                          std::to_string(bytes));
  }
  const std::string broken = CheckRules(cells, rules);
  if (!broken.empty()) {
    return CompileFailure(broken);
  }

  return {.definitions = ByteArrayDefinitions(type, args.One("name"), stored), .error = ""};
}

// Every fault names the source file first.
Compiled CompilePicture(const CommandLine& args, const std::string& text) {
  Compiled compiled = CompileStoredForm(args, text);
  if (!compiled.error.empty()) {
    compiled.error = args.One("label") + ": " + compiled.error;
  }
  return compiled;
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  return velmora::RunCompiler("picture", argc, argv, velmora::CompilePicture);
}
