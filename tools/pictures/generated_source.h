// Helpers of the build-time compilers: reading a source file whole and writing C++ data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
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

}  // namespace velmora
