// Build step: a text banner (UTF-8, lines after a "[text]" line) to a C++ array of CP437 lines.
// Fails, naming the banner, when a line has the wrong length or a character outside printable
// ASCII and the code page characters allowed.
//
//   banner_compiler --name ApplicationBanner --source banner.txt --label joinform/art/banner.txt
//                   --lengths 78,77,... [--allow 171,172,253] --include joinform/art/join_art.h
//                   --output ApplicationBanner.cpp
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/pictures/cp437.h"
#include "tools/pictures/generated_source.h"

namespace velmora {
namespace {

std::vector<int> Numbers(const std::string& list) {
  std::vector<int> numbers;
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ',')) {
    numbers.push_back(std::stoi(item));
  }
  return numbers;
}

Compiled CompileBanner(const CommandLine& args, const std::string& text) {
  const std::vector<int> lengths = Numbers(args.One("lengths"));
  std::set<int> allowed;
  for (int byte : Numbers(args.One("allow"))) {
    allowed.insert(byte);
  }

  std::vector<std::vector<std::uint8_t>> lines;
  std::istringstream in(text);
  std::string line;
  bool started = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (!started) {
      started = line == "[text]";
      continue;
    }
    const Cp437Line bytes = Cp437OfUtf8Line(line);
    if (!bytes.error.empty()) {
      return CompileFailure("line " + std::to_string(lines.size() + 1) + ": " + bytes.error);
    }
    lines.push_back(bytes.bytes);
  }
  while (!lines.empty() && lines.back().empty() && lines.size() > lengths.size()) {
    lines.pop_back();
  }
  if (lines.size() != lengths.size()) {
    return CompileFailure("has " + std::to_string(lines.size()) + " lines, not " +
                          std::to_string(lengths.size()));
  }
  std::string items;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (static_cast<int>(lines[i].size()) != lengths[i]) {
      return CompileFailure("line " + std::to_string(i + 1) + " is " +
                            std::to_string(lines[i].size()) + " characters long, not " +
                            std::to_string(lengths[i]));
    }
    for (std::uint8_t byte : lines[i]) {
      if ((byte < 32 || byte > 126) && !allowed.count(byte)) {
        return CompileFailure("line " + std::to_string(i + 1) + " holds character " +
                              std::to_string(byte) + ", which a banner may not use");
      }
    }
    items += "    std::string_view(" + StringLiteralText(lines[i]) + ", " +
             std::to_string(lines[i].size()) + "),\n";
  }
  return {.definitions = "\nconst std::array<std::string_view, " + std::to_string(lines.size()) +
                         "> " + args.One("name") + " = {\n" + items + "};\n",
          .error = ""};
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  return velmora::RunCompiler("banner", argc, argv, velmora::CompileBanner);
}
