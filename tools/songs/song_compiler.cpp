// Build step: a song in the text notation (or an HSC file made in a tracker, by its ".hsc"
// name) to the C++ definition of the stored song. Fails, naming the song, when it does not come
// out at the size of its pattern count or its order list reaches a pattern that is not there.
//
//   song_compiler --name JoinSong --source join.song --label joinform/art/join.song
//                 --patterns 9 --include joinform/art/join_art.h --output JoinSong.cpp
#include <cstdio>
#include <string>

#include "tools/pictures/generated_source.h"
#include "tools/songs/song_notation.h"

namespace velmora {
namespace {

int Fail(const std::string& name, const std::string& why) {
  std::fprintf(stderr, "song %s: %s\n", name.c_str(), why.c_str());
  return 1;
}

int Run(const CommandLine& args) {
  const std::string name = args.One("name");
  const std::string path = args.One("source");
  const std::optional<std::string> text = ReadWholeFile(path);
  if (!text) {
    return Fail(name, "cannot read " + path);
  }
  const int patterns = std::stoi(args.One("patterns"));
  std::vector<std::uint8_t> song;
  std::string error;
  if (path.size() > 4 && path.substr(path.size() - 4) == ".hsc") {
    song.assign(text->begin(), text->end());
    error = CheckHscSong(song, patterns);
  } else {
    CompiledSong compiled = CompileSong(*text, patterns);
    song = std::move(compiled.bytes);
    error = compiled.error;
  }
  if (!error.empty()) {
    return Fail(name, args.One("label") + ": " + error);
  }
  const std::string code = "// Made by the build from " + args.One("label") +
                           "; edit that file, not this one.\n#include \"" + args.One("include") +
                           "\"\n\nnamespace velmora {\nnamespace {\nconst std::uint8_t kBytes[" +
                           std::to_string(song.size()) + "] = {" + ByteListText(song) +
                           "};\n}  // namespace\n\nconst std::span<const std::uint8_t> " + name +
                           "{kBytes};\n\n}  // namespace velmora\n";
  if (!WriteIfChanged(args.One("output"), code)) {
    return Fail(name, "cannot write " + args.One("output"));
  }
  return 0;
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) { return velmora::Run(velmora::ParseCommandLine(argc, argv)); }
