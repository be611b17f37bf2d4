// For the tests that read a terminal's output through libvterm or run a program on a
// pseudo-terminal: the clock in milliseconds, terminal modes read and compared, a libvterm
// screen (`VtermScreen`), a program on a pty of its own with its output kept and shown on
// that screen (`ProgramOnPty`), and a pty that takes no more output.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

inline long long NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000LL + t.tv_nsec / 1'000'000;
}

inline bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

inline termios ModesOf(int fd) {
  termios now{};
  tcgetattr(fd, &now);
  return now;
}

// In the child after fork(). With its own session the pty is the controlling terminal, as under
// a terminal window; without, the child gets a process group of its own in this session.
inline void TakeOverPty(int master, int slave, bool ownSession) {
  if (ownSession) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
  } else {
    setpgid(0, 0);
  }
  dup2(slave, 0);
  dup2(slave, 1);
  dup2(slave, 2);
  close(master);
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
}

// Fills the output buffer of the pty behind `master` to the brim, as a terminal that stopped
// reading ends up: a pty refuses a long write while a short one still fits, and in a while
// moves what it holds on to the reading side's buffer, so smaller and smaller writes, until
// one after a pause finds no room at all. The bytes written.
inline std::size_t FillOutput(int master) {
  const int fd = open(ptsname(master), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return 0;
  }
  const std::string block(4096, '.');
  std::size_t written = 0;
  for (bool more = true; more;) {
    more = false;
    for (std::size_t size = block.size(); size > 0; size /= 4) {
      ssize_t n = 0;
      while ((n = write(fd, block.data(), size)) > 0 || (n < 0 && errno == EINTR)) {
        written += n > 0 ? static_cast<std::size_t>(n) : 0;
        more = true;
      }
    }
    const timespec pause{0, 50'000'000L};
    nanosleep(&pause, nullptr);
  }
  close(fd);
  return written;
}

// A terminal screen that libvterm draws from bytes: cells, rows as text, colours, the cursor.
class VtermScreen {
 public:
  explicit VtermScreen(int rows = 25, int columns = 80)
      : vt_(vterm_new(rows, columns)), columns_(columns) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      if (prop == VTERM_PROP_CURSORVISIBLE) {
        static_cast<VtermScreen*>(user)->cursorVisible = value->boolean != 0;
      }
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~VtermScreen() { vterm_free(vt_); }
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  // 0-based, as libvterm counts.
  VTermScreenCell Cell(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return cell;
  }
  VTermColor Rgb(VTermColor colour) const {
    vterm_screen_convert_color_to_rgb(screen_, &colour);
    return colour;
  }
  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }

  // A row (1-based) as ASCII text; other characters as `other`, so columns stay columns.
  std::string Row(int row, char other = ' ') const {
    std::string text;
    for (int column = 0; column < columns_; ++column) {
      const std::uint32_t c = Cell(row - 1, column).chars[0];
      text += c == 0 ? ' ' : (c < 128 ? static_cast<char>(c) : other);
    }
    return text;
  }
  std::u32string Glyphs(int row) const {
    std::u32string text;
    for (int column = 0; column < columns_; ++column) {
      const std::uint32_t c = Cell(row - 1, column).chars[0];
      text += c != 0 ? static_cast<char32_t>(c) : U' ';
    }
    return text;
  }
  // The foreground of a cell (1-based) as 0xRRGGBB.
  unsigned Foreground(int column, int row) const {
    const VTermColor fg = Rgb(Cell(row - 1, column - 1).fg);
    return unsigned{fg.rgb.red} << 16 | unsigned{fg.rgb.green} << 8 | fg.rgb.blue;
  }

  bool cursorVisible = true;

 private:
  VTerm* vt_;
  int columns_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
};

// What to start on the pty and how.
struct PtyProgram {
  std::string path;
  std::vector<std::string> args{};
  std::vector<std::pair<std::string, std::string>> environment{};  // set in the child
  std::vector<std::string> unset{};                                // and removed from it
  int columns = 80;
  int rows = 25;
  // With its own session the pty is the program's controlling terminal, as under a terminal
  // window. Without, it gets a process group of its own in this session: a group whose parent
  // is in another group of the session is not orphaned, so SIGTSTP can stop it.
  bool ownSession = true;
  // The output drawn on libvterm's `screen` too; off for output meant for another kind of
  // terminal (CP437 bytes for an ANSI-BBS one).
  bool drawn = true;
};

// Every byte a descriptor has ready now, without waiting for more.
inline std::string ReadWaiting(int fd) {
  std::string bytes;
  pollfd p{fd, POLLIN, 0};
  char buffer[65536];
  while (poll(&p, 1, 0) > 0) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

// A program on a pty of its own: every byte it writes is kept in `output` and drawn on an
// 80x25 `screen`. Every wait is bounded; the program is killed if it outlives the object.
class ProgramOnPty {
 public:
  static constexpr int kTimeoutMs = 5000;

  explicit ProgramOnPty(const PtyProgram& program) : drawn_(program.drawn) {
    winsize size{static_cast<unsigned short>(program.rows),
                 static_cast<unsigned short>(program.columns), 0, 0};
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    EXPECT_EQ(tcgetattr(slave_, &before), 0);
    pid_ = fork();
    if (pid_ == 0) {
      TakeOverPty(master_, slave_, program.ownSession);
      for (const std::string& name : program.unset) {
        unsetenv(name.c_str());
      }
      for (const auto& [name, value] : program.environment) {
        setenv(name.c_str(), value.c_str(), 1);
      }
      std::vector<char*> argv{const_cast<char*>(program.path.c_str())};
      for (const std::string& a : program.args) {
        argv.push_back(const_cast<char*>(a.c_str()));
      }
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~ProgramOnPty() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
  }
  ProgramOnPty(const ProgramOnPty&) = delete;
  ProgramOnPty& operator=(const ProgramOnPty&) = delete;

  // Reads at most `limit` bytes (all there is when 0), waiting up to timeoutMs for the first;
  // the bytes read, 0 also at the end of the output.
  std::size_t Read(int timeoutMs, std::size_t limit = 0) {
    pollfd p{master_, POLLIN, 0};
    std::size_t got = 0;
    char buffer[65536];
    while (poll(&p, 1, got == 0 ? timeoutMs : 0) > 0) {
      const std::size_t want = limit == 0 ? sizeof buffer : std::min(sizeof buffer, limit - got);
      const ssize_t n = read(master_, buffer, want);
      if (n <= 0) {
        ended_ = true;
        break;
      }
      output.append(buffer, static_cast<std::size_t>(n));
      if (drawn_) {
        screen.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
      }
      got += static_cast<std::size_t>(n);
      if (limit != 0 && got >= limit) {
        break;
      }
    }
    return got;
  }

  // Reads until the condition holds, the output ends or the time is up.
  bool ReadUntil(const std::function<bool()>& condition, int timeoutMs = kTimeoutMs) {
    const long long end = NowMs() + timeoutMs;
    while (!condition()) {
      if (NowMs() >= end || ended_) {
        return condition();
      }
      Read(20);
    }
    return true;
  }
  bool ReadUntil(std::string_view text, int timeoutMs = kTimeoutMs) {
    return ReadUntil([&] { return output.find(text) != std::string::npos; }, timeoutMs);
  }

  void Type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Typed bytes with a pause after each piece, as a slow link delivers them.
  void TypeApart(const std::vector<std::string_view>& pieces, int pauseMs) {
    for (const std::string_view piece : pieces) {
      Type(piece);
      const timespec pause{0, pauseMs * 1'000'000L};
      nanosleep(&pause, nullptr);
    }
  }
  void Signal(int signal) { kill(pid_, signal); }
  void Resize(int columns, int rows) {
    winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
    ioctl(master_, TIOCSWINSZ, &size);
  }
  bool Running() {
    int status = 0;
    return waitpid(pid_, &status, WNOHANG) == 0;
  }

  enum class Until { kEnd, kStop };
  // Waits up to timeoutMs for the end (or a stop), reading the output meanwhile unless told
  // not to (a terminal that stopped reading); the wait status, -1 when the time ran out.
  int Wait(int timeoutMs = kTimeoutMs, bool read = true, Until until = Until::kEnd) {
    const long long end = NowMs() + timeoutMs;
    int status = 0;
    while (NowMs() < end) {
      const int options = WNOHANG | (until == Until::kStop ? WUNTRACED : 0);
      if (waitpid(pid_, &status, options) == pid_) {
        exited_ = until == Until::kEnd;
        if (read) {
          Read(0);  // what it wrote last, between the previous read and its end
        }
        return status;
      }
      if (read) {
        Read(10);
      } else {
        const timespec pause{0, 10'000'000L};
        nanosleep(&pause, nullptr);
      }
    }
    return -1;
  }

  termios Modes() const { return ModesOf(slave_); }
  std::size_t FillOutput() { return velmora::FillOutput(master_); }
  // What is still in the terminal's input, for the program that reads it next.
  std::string Unread() { return ReadWaiting(slave_); }

  termios before{};
  std::string output;
  VtermScreen screen;

 private:
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  bool ended_ = false;
  bool drawn_ = true;
};

}  // namespace velmora
