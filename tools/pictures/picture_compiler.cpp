// Build step: one picture source to the C++ definition of its stored form. Fails, naming the
// picture, when the picture does not come out at its byte count or writes where it must not.
//
//   picture_compiler --name JoinIntroImage --source intro.pic --label joinform/art/intro.pic
//                    --form crunched|rows --bytes 1138 [--trailing-row-codes 78]
//                    --rows 3-19 [--free 16-30:19 ...] --include joinform/art/join_art.h
//                    --output JoinIntroImage.cpp
#include <cstdio>
#include <string>

#include "tools/pictures/generated_source.h"
#include "tools/pictures/picture_encoder.h"
#include "tools/pictures/picture_rules.h"
#include "tools/pictures/picture_source.h"

namespace velmora {
namespace {

int Fail(const std::string& name, const std::string& why) {
  std::fprintf(stderr, "picture %s: %s\n", name.c_str(), why.c_str());
  return 1;
}

int Run(const CommandLine& args) {
  const std::string name = args.One("name");
  const std::string form = args.One("form");
  const std::optional<std::string> text = ReadWholeFile(args.One("source"));
  if (!text) {
    return Fail(name, "cannot read " + args.One("source"));
  }
  const ParsedPicture parsed = ParsePictureSource(*text);
  if (!parsed.error.empty()) {
    return Fail(name, args.One("label") + ": " + parsed.error);
  }
  const std::size_t bytes = std::stoul(args.One("bytes"));
  PictureRules rules{};
  if (std::sscanf(args.One("rows").c_str(), "%d-%d", &rules.firstRow, &rules.lastRow) != 2) {
    return Fail(name, "--rows wants first-last");
  }
  for (const std::string& freeText : args.All("free")) {
    CellArea area{};
    if (!ParseCellArea(freeText, area)) {
      return Fail(name, "--free " + freeText + " is not columns:rows");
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
      return Fail(name, encoded.error);
    }
    stored = encoded.bytes;
    type = "CrunchedImage";
    cells = WrittenCells(CrunchedImage{stored});
  } else if (form == "rows") {
    if (bytes % kScreenRowBytes != 0 || bytes / kScreenRowBytes > kScreenRows) {
      return Fail(name, "screen rows take 160 bytes each, up to 25 rows");
    }
    stored = EncodeScreenRows(parsed.picture, static_cast<int>(bytes / kScreenRowBytes));
    for (int row = static_cast<int>(bytes / kScreenRowBytes) + 1; row <= kScreenRows; ++row) {
      if (parsed.picture.rowLength[row - 1] > 0) {
        return Fail(name, "draws on row " + std::to_string(row) + " past its " +
                              std::to_string(bytes / kScreenRowBytes) + " rows");
      }
    }
    type = "ScreenImage";
    cells = FilledCells(ScreenImage{stored});
  } else {
    return Fail(name, "--form must be crunched or rows");
  }
  if (stored.size() != bytes) {
    return Fail(name, "came out at " + std::to_string(stored.size()) + " bytes, not " +
                          std::to_string(bytes));
  }
  const std::string broken = CheckRules(cells, rules);
  if (!broken.empty()) {
    return Fail(name, broken);
  }

  const std::string code = "// Made by the build from " + args.One("label") +
                           "; edit that file, not this one.\n"
                           "#include \"" +
                           args.One("include") +
                           "\"\n\n"
                           "namespace velmora {\n"
                           "namespace {\n"
                           "const std::uint8_t kBytes[" +
                           std::to_string(stored.size()) + "] = {" + ByteListText(stored) +
                           "};\n"
                           "}  // namespace\n\n"
                           "const " +
                           type + " " + name + "{kBytes};\n\n}  // namespace velmora\n";
  if (!WriteIfChanged(args.One("output"), code)) {
    return Fail(name, "cannot write " + args.One("output"));
  }
  return 0;
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) { return velmora::Run(velmora::ParseCommandLine(argc, argv)); }
