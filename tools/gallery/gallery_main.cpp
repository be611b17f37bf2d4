// gallery DIR: runs joinform and orderform through every screen on the headless machine and
// writes each screen as NAME.png and NAME.bin into DIR, with the files the runs saved.
// gallery --check DIR: makes the gallery afresh in a temporary directory and fails, naming each
// screen, when DIR's differs (status 1). A gallery made with another contact address is not
// compared (status 3).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "contact_address.h"
#include "tools/gallery/gallery_files.h"
#include "tools/gallery/scenes.h"

namespace {

namespace fs = std::filesystem;
using velmora::ContactAddress;

std::string Make(const fs::path& dir) {
  std::vector<velmora::SceneResult> results;
  try {
    for (const velmora::Scene& scene : velmora::GalleryScenes()) {
      results.push_back(velmora::RunScene(scene));
    }
  } catch (const velmora::SceneError& error) {
    return error.what();
  }
  return velmora::WriteGallery(results, ContactAddress, dir);
}

int Check(const fs::path& committed) {
  std::ifstream addressFile(committed / velmora::kContactAddressFile);
  std::string address;
  if (std::getline(addressFile, address) && address != ContactAddress) {
    std::printf(
        "gallery: %s was made with the contact address %s, this build has %.*s; "
        "not compared\n",
        committed.c_str(), address.c_str(), static_cast<int>(ContactAddress.size()),
        ContactAddress.data());
    return 3;
  }
  std::string pattern = (fs::temp_directory_path() / "gallery-check-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("gallery: mkdtemp");
    return 2;
  }
  const fs::path fresh = pattern;
  const std::string error = Make(fresh);
  const std::vector<std::string> problems =
      error.empty() ? velmora::CompareGallery(fresh, committed) : std::vector<std::string>{};
  fs::remove_all(fresh);
  if (!error.empty()) {
    std::fprintf(stderr, "gallery: %s\n", error.c_str());
    return 2;
  }
  for (const std::string& problem : problems) {
    std::fprintf(stderr, "gallery: %s/%s\n", committed.c_str(), problem.c_str());
  }
  return problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "--check") {
    return Check(args[1]);
  }
  if (args.size() != 1 || args[0].starts_with("-")) {
    std::fprintf(stderr, "usage: gallery DIR | gallery --check DIR\n");
    return 2;
  }
  const fs::path dir = args[0];
  std::error_code ignored;
  fs::create_directories(dir, ignored);
  const std::string error = Make(dir);
  if (!error.empty()) {
    std::fprintf(stderr, "gallery: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
