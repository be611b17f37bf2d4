// Helpers of the build-time compilers: reading a source file whole, writing C++ data, and the
// run every compiler shares (read the source, compile, write the generated file, or fail).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

std::optional<std::string> ReadWholeFile(const std::string& path);

// Writes `text` to `path` only when it differs, so an unchanged picture rebuilds nothing.
bool WriteIfChanged(const std::string& path, const std::string& text);

// "0x12, 0x34, ..." in lines of sixteen.
std::string ByteListText(const std::vector<std::uint8_t>& bytes);

// A C++ string literal of the bytes, with octal escapes outside printable ASCII.
std::string StringLiteralText(const std::vector<std::uint8_t>& bytes);

// The command line as name -> values ("--free a --free b" gives two values).
struct CommandLine {
  std::vector<std::pair<std::string, std::string>> options;
  std::string One(const std::string& name) const;  // "" when absent
  std::vector<std::string> All(const std::string& name) const;
};
CommandLine ParseCommandLine(int argc, char** argv);

// What a compiler makes of its source: the definitions that go inside namespace velmora, or why
// it could not.
struct Compiled {
  std::string definitions;
  std::string error;  // empty on success
};
inline Compiled CompileFailure(std::string why) { return {.definitions = "", .error = why}; }

// "namespace { const std::uint8_t kBytes[N] = {...}; }" and `const <type> <name>{kBytes};`.
std::string ByteArrayDefinitions(const std::string& type, const std::string& name,
                                 const std::vector<std::uint8_t>& bytes);

// One compiler's whole run: reads --source, compiles it, and writes --output (only if it
// changed) as a file that names --label as its origin and includes --include. Any failure is
// printed as "<kind> <name>: <why>" and gives exit status 1.
using CompileStep = std::function<Compiled(const CommandLine& args, const std::string& source)>;
int RunCompiler(std::string_view kind, int argc, char** argv, const CompileStep& compile);

}  // namespace velmora
