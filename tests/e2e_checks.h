// What the end-to-end test programs share: each failed check named as it happens and counted,
// a file read whole, and a scratch folder that is kept only when the run failed.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace velmora {

inline int& Failures() {
  static int failures = 0;
  return failures;
}

inline void Check(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
    ++Failures();
  }
}

inline std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `run` in a fresh folder NAME_XXXXXX of the system's temporary directory; the folder is
// removed when it returns 0 and named on stderr otherwise. 1 when no folder can be made.
inline int InScratchFolder(const std::string& name,
                           const std::function<int(const std::filesystem::path&)>& run) {
  std::string pattern = (std::filesystem::temp_directory_path() / (name + "_XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path scratch = pattern;
  const int result = run(scratch);
  if (result == 0) {
    std::filesystem::remove_all(scratch);
  } else {
    std::fprintf(stderr, "left for a look: %s\n", scratch.c_str());
  }
  return result;
}

}  // namespace velmora
