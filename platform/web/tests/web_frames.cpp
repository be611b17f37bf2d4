// web_frames joinform|orderform SCRIPT OUTDIR: what the web page's session test expects to see.
// Runs the program on the headless machine with the key script the browser types: each line
// of SCRIPT is typed at one rest (the program waiting for a key with none queued); a line
// "KEYS | LATER" types LATER three seconds after KEYS instead of at a rest (for a screen that
// never rests, such as the information screen). Writes, for every rest and for the last frame,
// the native renderer's pixels in each of the four blink and cursor phases (frames 0, 8, 16
// and 24) as OUTDIR/shot-N-P.rgba (720x400, RGBA), and every saved file as OUTDIR/files/NAME.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/pixels/built_in_vga_font.h"
#include "platform/pixels/pixel_renderer.h"
#include "tools/gallery/scenes.h"

namespace {

constexpr velmora::Micros kLaterMs = 3000;

std::vector<velmora::SceneStep> StepsOf(std::istream& script) {
  std::vector<velmora::SceneStep> steps;
  std::string line;
  int rest = 0;
  while (std::getline(script, line)) {
    steps.push_back(velmora::ShotAtRest("shot-" + std::to_string(rest++)));
    const std::size_t bar = line.find(" | ");
    steps.push_back(velmora::Keys(line.substr(0, bar)));
    if (bar != std::string::npos) {
      steps.push_back(velmora::KeysLater(kLaterMs, line.substr(bar + 3)));
    }
  }
  steps.push_back(velmora::Final("shot-" + std::to_string(rest)));
  return steps;
}

void WriteBytes(const std::filesystem::path& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: web_frames joinform|orderform SCRIPT OUTDIR\n";
    return 2;
  }
  const std::string program = argv[1];
  std::ifstream script(argv[2]);
  if ((program != "joinform" && program != "orderform") || !script) {
    std::cerr << "web_frames: no such program or script\n";
    return 2;
  }
  try {
    const velmora::Scene scene{program == "joinform" ? velmora::GalleryProgram::kJoinForm
                                                     : velmora::GalleryProgram::kOrderForm,
                               StepsOf(script)};
    const velmora::SceneResult result = velmora::RunScene(scene);
    const std::filesystem::path out = argv[3];
    std::filesystem::create_directories(out / "files");
    std::vector<velmora::Pixel> pixels(velmora::kScreenWidthPixels * velmora::kScreenHeightPixels);
    std::vector<std::uint8_t> rgba(pixels.size() * 4);
    for (const velmora::Shot& shot : result.shots) {
      for (int phase = 0; phase < 4; ++phase) {
        velmora::RenderScreen(shot.frame.screen, shot.frame.dac, shot.frame.cursor, phase * 8,
                              velmora::BuiltInVgaFont(), pixels);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
          rgba[i * 4] = static_cast<std::uint8_t>(pixels[i] >> 16);
          rgba[i * 4 + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
          rgba[i * 4 + 2] = static_cast<std::uint8_t>(pixels[i]);
          rgba[i * 4 + 3] = 0xFF;
        }
        WriteBytes(out / (shot.name + "-" + std::to_string(phase) + ".rgba"), rgba.data(),
                   rgba.size());
      }
    }
    for (const auto& [name, bytes] : result.files) {
      WriteBytes(out / "files" / name, bytes.data(), bytes.size());
    }
  } catch (const std::exception& error) {
    std::cerr << "web_frames: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
