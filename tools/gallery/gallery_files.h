// The gallery on disk: for each screen NAME.bin (its 4,000 bytes as shown, colours through the
// palette) and NAME.png (the frame's pixels as the window draws them), the files the scenes
// saved, and the contact address the programs were built with. A check compares the .bin dumps
// byte for byte and the pictures pixel for pixel (their bytes depend on the PNG library).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/gallery/scenes.h"

namespace velmora {

inline constexpr char kContactAddressFile[] = "contact_address.txt";

// Writes every shot and saved file of the results into `dir`, which must exist; "" on success,
// otherwise what went wrong.
std::string WriteGallery(const std::vector<SceneResult>& results, std::string_view contactAddress,
                         const std::filesystem::path& dir);

// What differs between a freshly written gallery and the committed one, a line per screen or
// file, naming it (and, for a screen, the first cell or pixel that differs). Empty when they agree.
std::vector<std::string> CompareGallery(const std::filesystem::path& fresh,
                                        const std::filesystem::path& committed);

}  // namespace velmora
