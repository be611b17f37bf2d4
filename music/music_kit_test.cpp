// The kit's life cycle: no thread outlives StopSong, on a device and on the silent timer.
#include "music/music_kit.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "music/song_builder.h"

namespace velmora {
namespace {

int ThreadCount() {
  int count = 0;
  DIR* tasks = opendir("/proc/self/task");
  while (dirent* entry = readdir(tasks)) {
    count += entry->d_name[0] != '.';
  }
  closedir(tasks);
  return count;
}

TEST(MusicKit, StopSongEndsEveryThreadItStarted) {
  const std::vector<std::uint8_t> song = DemoSong();
  // SDL's dummy device plays from a thread of its own; an unknown driver leaves the kit on
  // its tick timer.
  for (const char* driver : {"dummy", "no-such-driver"}) {
    SCOPED_TRACE(driver);
    setenv("SDL_AUDIODRIVER", driver, 1);
    const int before = ThreadCount();
    auto kit = OpenMusicKit();
    EXPECT_EQ(ThreadCount(), before) << "opening the kit starts nothing";
    EXPECT_EQ(kit->ReadPlayerInfo().instrument[0], 255);
    kit->StopSong();  // the Ctrl-Break and file-error paths may stop a song never started
    EXPECT_EQ(kit->ReadPlayerInfo().instrument[0], 255);
    kit->StartSong(song);
    EXPECT_GT(ThreadCount(), before);
    EXPECT_EQ(kit->ReadPlayerInfo().playing, 255);
    kit->FadeOutSong();
    kit->StopSong();
    EXPECT_EQ(ThreadCount(), before);
    EXPECT_EQ(kit->ReadPlayerInfo().playing, 0);
    kit->StopSong();
    kit->ReleaseSong();
    kit->StartSong(song);  // a second song after a stop
    EXPECT_EQ(kit->ReadPlayerInfo().playing, 255);
    kit.reset();
    EXPECT_EQ(ThreadCount(), before) << "destroying a playing kit stops it";
  }
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace velmora
