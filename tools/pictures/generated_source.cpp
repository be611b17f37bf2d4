// File reading, change-aware writing, C++ data text and the shared run of the build-time
// compilers.
#include "tools/pictures/generated_source.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace velmora {

// Carries a build step from command line to generated file. RunCompiler reads the source, passes
// its text to the given compile step, wraps the returned definitions in a header and namespace,
// and writes the result. The text helpers turn bytes into C++ source for such steps. Nothing is
// written when reading or compiling fails.
std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WriteIfChanged(const std::string& path, const std::string& text) {
  // A missing file reads as nullopt, which equals no string, so it gets written. An equal file is
  // left untouched and keeps its modification time, which spares a timestamp-based build from
  // recompiling it.
  if (ReadWholeFile(path) == text) {
    return true;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

std::string ByteListText(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  char item[8];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(item, sizeof item, "0x%02x,", bytes[i]);
    text += (i % 16 == 0 ? "\n    " : " ") + std::string(item);
  }
  return text + "\n";
}

std::string StringLiteralText(const std::vector<std::uint8_t>& bytes) {
  std::string text = "\"";
  char escape[8];
  for (std::uint8_t byte : bytes) {
    // Question marks are escaped too, so that no pair of them can begin a trigraph.
    if (byte >= 32 && byte < 127 && byte != '"' && byte != '\\' && byte != '?') {
      text += static_cast<char>(byte);
    } else {
      // An octal escape ends after three digits, so a digit that follows stays a character of its
      // own: byte 171 and then "1" give \2531.
      std::snprintf(escape, sizeof escape, "\\%03o", byte);
      text += escape;
    }
  }
  return text + "\"";
}

// The first match wins, and an absent option reads the same as an empty one.
std::string CommandLine::One(const std::string& name) const {
  for (const auto& [key, value] : options) {
    if (key == name) {
      return value;
    }
  }
  return "";
}

std::vector<std::string> CommandLine::All(const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : options) {
    if (key == name) {
      values.push_back(value);
    }
  }
  return values;
}

CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  // Arguments are taken strictly in pairs of name and value; a last one without a partner is
  // dropped.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string name = argv[i];
    if (name.rfind("--", 0) == 0) {
      name = name.substr(2);
    }
    line.options.emplace_back(name, argv[i + 1]);
  }
  return line;
}

std::string ByteArrayDefinitions(const std::string& type, const std::string& name,
                                 const std::vector<std::uint8_t>& bytes) {
  return "namespace {\nconst std::uint8_t kBytes[" + std::to_string(bytes.size()) + "] = {" +
         ByteListText(bytes) + "};\n}  // namespace\n\nconst " + type + " " + name + "{kBytes};\n";
}

// Returns the process exit code, 0 or 1; messages go to stderr with the kind and the name option
// in front.
int RunCompiler(std::string_view kind, int argc, char** argv, const CompileStep& compile) {
  const CommandLine args = ParseCommandLine(argc, argv);
  const auto fail = [&](const std::string& why) {
    std::fprintf(stderr, "%.*s %s: %s\n", static_cast<int>(kind.size()), kind.data(),
                 args.One("name").c_str(), why.c_str());
    return 1;
  };
  const std::optional<std::string> source = ReadWholeFile(args.One("source"));
  if (!source) {
    return fail("cannot read " + args.One("source"));
  }
  const Compiled compiled = compile(args, *source);
  if (!compiled.error.empty()) {
    return fail(compiled.error);
  }
  const std::string text = "// Made by the build from " + args.One("label") +
                           "; edit that file, not this one.\n#include \"" + args.One("include") +
                           "\"\n\nnamespace velmora {\n" + compiled.definitions +
                           "\n}  // namespace velmora\n";
  if (!WriteIfChanged(args.One("output"), text)) {
    return fail("cannot write " + args.One("output"));
  }
  return 0;
}

}  // namespace velmora
