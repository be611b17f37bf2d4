// Build step: a song in the text notation (or an HSC file made in a tracker, by its ".hsc"
// name) to the C++ definition of the stored song. Fails, naming the song, when it does not come
// out at the size of its pattern count or its order list reaches a pattern that is not there.
//
//   song_compiler --name JoinSong --source join.song --label joinform/art/join.song
//                 --patterns 9 --include joinform/art/join_art.h --output JoinSong.cpp
#include <string>

#include "tools/pictures/generated_source.h"
#include "tools/songs/song_notation.h"

namespace velmora {
namespace {

Compiled CompileSongSource(const CommandLine& args, const std::string& text) {
  const std::string path = args.One("source");
  const int patterns = std::stoi(args.One("patterns"));
  std::vector<std::uint8_t> song;
  std::string error;
  if (path.size() > 4 && path.substr(path.size() - 4) == ".hsc") {
    song.assign(text.begin(), text.end());
    error = CheckHscSong(song, patterns);
  } else {
    CompiledSong compiled = CompileSong(text, patterns);
    song = std::move(compiled.bytes);
    error = compiled.error;
  }
  if (!error.empty()) {
    return CompileFailure(args.One("label") + ": " + error);
  }
  return {
      .definitions = ByteArrayDefinitions("std::span<const std::uint8_t>", args.One("name"), song),
      .error = ""};
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  return velmora::RunCompiler("song", argc, argv, velmora::CompileSongSource);
}
