// velmora-door: the two forms over SSH, one process and one folder per applicant.
#include <cstdio>
#include <string>
#include <vector>

#include "door/door_options.h"
#include "door/door_server.h"

int main(int argc, char** argv) {
  const auto parsed =
      velmora::door::ParseDoorOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto* message = std::get_if<velmora::door::OptionsMessage>(&parsed)) {
    std::fputs(message->text.c_str(), message->exitCode == 0 ? stdout : stderr);
    return message->exitCode;
  }
  return velmora::door::RunDoorServer(std::get<velmora::door::DoorOptions>(parsed));
}
