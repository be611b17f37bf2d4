// picture_convert IN OUT [--title TEXT] [--group TEXT] [--date CCYYMMDD]
//
// Turns a picture from one kind of file into another, so an artist can take a stored picture
// into an art editor and back: IN may be .pic, .ans, .bin or .xb, OUT .ans, .bin or .pic. An
// .ans or .bin gets a SAUCE record: the title (by default IN's name without its folder and
// extension), the group (by default "velmora"), the artist that IN's notes name ("drawn by
// ...") and the date (by default today's, or that of SOURCE_DATE_EPOCH).
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <string_view>

#include "tools/pictures/generated_source.h"
#include "tools/pictures/picture_file.h"

namespace velmora {
namespace {

std::string Stem(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return std::string(name.substr(0, name.find_last_of('.')));
}

std::string Today() {
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  const std::time_t now = epoch != nullptr ? static_cast<std::time_t>(std::atoll(epoch))
                                           : std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d", &utc);
  return text;
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "picture_convert: %s\n", why.c_str());
  return 1;
}

int Run(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    std::fprintf(stderr,
                 "usage: picture_convert IN.pic|.ans|.bin|.xb OUT.ans|.bin|.pic [--title TEXT] "
                 "[--group TEXT] [--date CCYYMMDD]\n");
    return 2;
  }
  const std::string in = argv[1];
  const std::string out = argv[2];
  // The options after the two files, in the compilers' "--name value" form.
  const CommandLine options = ParseCommandLine(argc - 2, argv + 2);
  const std::optional<std::string> bytes = ReadWholeFile(in);
  if (!bytes) {
    return Fail("cannot read " + in);
  }
  const ParsedPicture parsed = ReadPictureFile(in, *bytes);
  if (!parsed.error.empty()) {
    return Fail(in + ": " + parsed.error);
  }
  SauceRecord credits;
  credits.title = options.One("title").empty() ? Stem(in) : options.One("title");
  credits.group = options.One("group").empty() ? "velmora" : options.One("group");
  credits.author = ArtistInNotes(parsed.notes);
  credits.date = options.One("date").empty() ? Today() : options.One("date");
  const WrittenArt written = WritePictureFile(out, parsed.picture, parsed.notes, credits);
  if (!written.error.empty()) {
    return Fail(in + ": " + written.error);
  }
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(written.bytes.data()),
             static_cast<std::streamsize>(written.bytes.size()));
  if (!file) {
    return Fail("cannot write " + out);
  }
  return 0;
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) { return velmora::Run(argc, argv); }
