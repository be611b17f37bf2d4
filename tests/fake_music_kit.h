// A music kit for program tests: records each call with the virtual time it came at, and hands
// out PlayerInfo snapshots from a list the test fills (the last one repeats).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "music/music_kit.h"
#include "toolkit/machine.h"

namespace velmora {

class FakeMusicKit : public MusicKit {
 public:
  explicit FakeMusicKit(Machine& machine) : machine_(machine) {}

  struct Call {
    std::string name;
    Micros time;
    friend bool operator==(const Call&, const Call&) = default;
  };

  void StartSong(std::span<const std::uint8_t> song) override {
    songSize = song.size();
    Record("StartSong");
  }
  void FadeOutSong() override { Record("FadeOutSong"); }
  void StopSong() override { Record("StopSong"); }
  void ReleaseSong() override { Record("ReleaseSong"); }
  PlayerInfo ReadPlayerInfo() override {
    ++infoReads;
    if (infos.empty()) {
      return PlayerInfo{};
    }
    const PlayerInfo info = infos[std::min(nextInfo_, infos.size() - 1)];
    ++nextInfo_;
    return info;
  }

  // The names of the calls in order, for compact assertions.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Call& call : calls) {
      if (call.name != "ReadPlayerInfo") {
        names.push_back(call.name);
      }
    }
    return names;
  }

  std::vector<Call> calls;
  std::vector<PlayerInfo> infos;
  std::size_t songSize = 0;
  int infoReads = 0;

 private:
  void Record(const char* name) { calls.push_back(Call{name, machine_.Now()}); }
  Machine& machine_;
  std::size_t nextInfo_ = 0;
};

}  // namespace velmora
