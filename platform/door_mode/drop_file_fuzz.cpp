// libFuzzer target for the drop-file reader: any bytes as a DOOR32.SYS or DOOR.SYS. Whatever
// comes in, a file read is a telnet socket in range or standard input and output, and its time
// left is within a week.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/door_mode/drop_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto read = velmora::ReadDropFile({reinterpret_cast<const char*>(data), size});
  if (const auto* drop = std::get_if<velmora::DropFile>(&read)) {
    const bool lineOk = drop->line == velmora::DoorLine::kTelnet
                            ? drop->socket >= 0 && drop->socket <= 65535
                            : drop->socket == -1;
    if (!lineOk || drop->secondsLeft < 0 || drop->secondsLeft > 7 * 24 * 3600) {
      std::abort();
    }
  } else if (std::get<velmora::DropFileFault>(read).reason.empty()) {
    std::abort();
  }
  return 0;
}
