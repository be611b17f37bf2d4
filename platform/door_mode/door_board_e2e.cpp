// A stand-in bulletin board that runs the real programs as its door, as a board does: it
// writes the drop file, hands over the caller's connection and takes it back afterwards.
// Usage: door_board_e2e socket|pipes|pty JOINFORM ORDERFORM
//   socket  DOOR32.SYS, comm type 2: a scripted telnet caller on 127.0.0.1 types a whole
//           joinform session (Return as CR NUL and as CR LF); VEL_CODE.APP byte for byte, exit 0;
//           the connection is still the board's afterwards, both ways, and the program never
//           held it
//   pipes   DOOR.SYS with 6 seconds left, orderform on the board's pipes: the time line comes
//           before the time runs out, the program is gone, the pipes are still open
//   pty     the same on a pseudo-terminal of the board's, whose modes are put back
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "joinform/joinform_e2e_session.h"
#include "tests/e2e_checks.h"
#include "tests/telnet_caller.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kTimeLine = "your time is up; back to the board\r\n";

// Starts PROGRAM --door DROP in `work` with the given descriptors as its 0, 1, 2 and `keep`
// inherited under its own number, as a board starts its door.
pid_t StartDoor(const std::string& program, const fs::path& work, const fs::path& drop, int in,
                int out, int keep = -1) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(in, 0);
    ::dup2(out, 1);
    if (keep >= 0) {
      ::fcntl(keep, F_SETFD, 0);
    }
    if (::chdir(work.c_str()) != 0) {
      ::_exit(126);
    }
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::execl(program.c_str(), program.c_str(), "--door", drop.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return child;
}

// The door's exit status within `limit`, or -1 (killed).
int Await(pid_t child, std::chrono::seconds limit) {
  const auto until = Clock::now() + limit;
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) != child) {
    if (Clock::now() > until) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(20ms);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool HoldsSocket(pid_t pid, ino_t socketInode) {
  std::error_code ignored;
  for (const auto& entry :
       fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
    if (fs::read_symlink(entry.path(), ignored).string() ==
        "socket:[" + std::to_string(socketInode) + "]") {
      return true;
    }
  }
  return false;
}

int RunOnSocket(const std::string& joinform, const fs::path& work, const fs::path& scratch) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("listen");
    return 1;
  }
  TelnetCaller caller(TelnetCaller::Connect(ntohs(address.sin_port)));
  const int line = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ::close(listener);
  // Not 3: a door that took a low number for granted would pass by chance.
  const int handle = ::fcntl(line, F_DUPFD_CLOEXEC, 17);
  ::close(line);
  const fs::path drop = scratch / "DOOR32.SYS";
  std::ofstream(drop, std::ios::binary)
      << "2\r\n"
      << handle << "\r\n38400\r\nStand-in Board 1.0\r\n7\r\nAnn Other\r\nann\r\n20\r\n"
      << "10\r\n1\r\n1\r\n";
  const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t door = StartDoor(joinform, work, drop, devNull, devNull, handle);
  ::close(devNull);

  Check(caller.WaitFor("", 5s) && caller.Pump(3000), "the door speaks");
  Check(caller.commands().starts_with("\xff\xfb\x00\xff\xfd\x00"), "the door offers BINARY first");
  std::this_thread::sleep_for(500ms);
  struct stat info {};
  ::fstat(handle, &info);
  const auto children =
      Slurp("/proc/" + std::to_string(door) + "/task/" + std::to_string(door) + "/children");
  const pid_t program = std::atoi(children.c_str());
  Check(program > 0 && !HoldsSocket(program, info.st_ino), "the program does not hold the socket");
  caller.TypeKeys(kSession, kKeyGap);
  // The program's pacing is its own: the keys are all typed long before it has shown the
  // screens they lead through.
  const int status = Await(door, 150s);
  caller.Drain(300);
  Check(status == 0, "exit status 0, not " + std::to_string(status));
  Check(Slurp(work / "VEL_CODE.APP") == ExpectedFile(), "VEL_CODE.APP byte for byte");
  CheckClosingRows(caller.shown());

  // The connection is the board's again: it reaches the caller, the caller reaches it.
  const std::size_t before = caller.shown().size();
  Check(::write(handle, "back at the board\r\n", 19) == 19, "the board writes to the caller");
  Check(caller.WaitFor("back at the board", 5s, before), "the caller hears the board");
  caller.Raw("G");
  pollfd readable{handle, POLLIN, 0};
  char got = 0;
  Check(::poll(&readable, 1, 5000) == 1 && ::read(handle, &got, 1) == 1 && got == 'G',
        "the board hears the caller");
  ::close(handle);
  return Failures() == 0 ? 0 : 1;
}

// DOOR.SYS with 6 seconds left: orderform on pipes or on a pty of the board's.
int RunOutOfTime(const std::string& orderform, const fs::path& work, const fs::path& scratch,
                 bool pty) {
  std::vector<std::string> lines(52, "Y");
  lines[0] = "COM0:";
  lines[17] = "6";
  lines[18] = "1";
  lines[19] = "GR";
  const fs::path drop = scratch / "DOOR.SYS";
  {
    std::ofstream file(drop, std::ios::binary);
    for (const std::string& line : lines) {
      file << line << "\r\n";
    }
  }
  int toDoor[2];
  int fromDoor[2];
  int master = -1;
  int slave = -1;
  termios before{};
  if (pty) {
    winsize size{25, 80, 0, 0};
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
      std::perror("openpty");
      return 1;
    }
    ::tcgetattr(slave, &before);
    toDoor[0] = fromDoor[1] = slave;
    toDoor[1] = fromDoor[0] = master;
  } else if (::pipe2(toDoor, O_CLOEXEC) != 0 || ::pipe2(fromDoor, O_CLOEXEC) != 0) {
    std::perror("pipe");
    return 1;
  }
  const auto start = Clock::now();
  const pid_t door = StartDoor(orderform, work, drop, toDoor[0], fromDoor[1]);
  std::string shown;
  for (;;) {
    pollfd readable{fromDoor[0], POLLIN, 0};
    if (::poll(&readable, 1, 100) > 0) {
      char buffer[16384];
      const ssize_t got = ::read(fromDoor[0], buffer, sizeof buffer);
      if (got > 0) {
        shown.append(buffer, static_cast<std::size_t>(got));
      }
    }
    if (shown.ends_with(kTimeLine) || Clock::now() - start > 20s) {
      break;
    }
  }
  const auto took = Clock::now() - start;
  Check(shown.ends_with(std::string("\r\norderform: ") + std::string(kTimeLine)),
        "the time line at the end");
  Check(took < 6s && took > 2s, "the door ended before the time ran out, not long before");
  Check(Await(door, 5s) == 0, "exit status 0");
  Check(::write(toDoor[1], "x", 1) == 1, "the door's input is still open");
  if (pty) {
    termios after{};
    ::tcgetattr(slave, &after);
    Check(after.c_lflag == before.c_lflag && after.c_iflag == before.c_iflag &&
              after.c_oflag == before.c_oflag,
          "the board's terminal modes put back");
  }
  Check(fs::is_empty(work), "nothing saved");
  return Failures() == 0 ? 0 : 1;
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc != 4) {
    std::fprintf(stderr, "usage: door_board_e2e socket|pipes|pty JOINFORM ORDERFORM\n");
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  const std::string mode = argv[1];
  return velmora::InScratchFolder("door_board_e2e", [&](const fs::path& scratch) {
    const fs::path work = scratch / "work";
    fs::create_directory(work);
    return mode == "socket" ? velmora::RunOnSocket(fs::absolute(argv[2]), work, scratch)
           : mode == "pipes" || mode == "pty"
               ? velmora::RunOutOfTime(fs::absolute(argv[3]), work, scratch, mode == "pty")
               : 2;
  });
}
