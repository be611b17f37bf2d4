// End-to-end check of the real program: runs build/bin/joinform on a pseudo-terminal (its output
// read through libvterm) or inside tmux, types one person's session from start to exit, and
// checks the closing screen, the saved file byte for byte, the terminal given back as it was,
// and exit code 0. Usage: joinform_e2e pty|tmux PROGRAM
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "joinform/joinform_e2e_session.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// On the pseudo-terminal the limit covers the whole session, counted from just before the first
// key. In tmux it covers only the wait after the last key.
constexpr auto kTimeLimit = std::chrono::seconds(150);

// Both runners turn this count into exit status 1. A failed check does not stop the run, so one
// run reports several failures and later code must guard its own indexes.
int failures = 0;
void Check(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
    ++failures;
  }
}

// A file that cannot be opened reads as an empty string, so callers see a mismatch rather than an
// error.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void CheckDirectory(const fs::path& work) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(work)) {
    names.push_back(entry.path().filename().string());
  }
  // Comparing the whole list catches a missing file as well as an extra one. Directory order is
  // unspecified, but with a single expected name it does not matter.
  Check(names == std::vector<std::string>{"VEL_CODE.APP"},
        "the directory holds the saved file and nothing else");
  Check(Slurp(work / "VEL_CODE.APP") == ExpectedFile(), "VEL_CODE.APP byte for byte");
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The size test comes first because the unsigned subtraction would wrap if text were shorter
  // than end.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') {
    text.pop_back();
  }
  return text;
}

// --- on a pseudo-terminal -----------------------------------------------------------------

struct VtermView {
  // SetTermProp updates this while vterm_input_write parses output, so after the last read it
  // holds the final cursor state.
  bool cursorVisible = true;
};

int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE) {
    static_cast<VtermView*>(user)->cursorVisible = value->boolean != 0;
  }
  return 1;
}

void ReplyToProgram(const char* bytes, size_t length, void* user) {
  // libvterm answers the terminal queries the program sends; the answers go back as input.
  const int master = *static_cast<int*>(user);
  if (::write(master, bytes, length) < 0) {
    std::perror("write reply");
  }
}

// Row text with everything outside ASCII shown as '#', so columns stay columns.
std::string VtermRow(VTermScreen* screen, int row) {
  std::string text;
  for (int column = 0; column < 80; ++column) {
    VTermScreenCell cell{};
    // Rows are 1-based here, as in RowEnd, while libvterm counts from 0: row 24 is read as its row
    // 23.
    vterm_screen_get_cell(screen, VTermPos{row - 1, column}, &cell);
    const uint32_t c = cell.chars[0];
    // An empty cell holds 0 and becomes a space, so Trimmed can strip the unwritten end of a row.
    text += c == 0 ? ' ' : (c < 128 ? static_cast<char>(c) : '#');
  }
  return text;
}

int RunOnPty(const std::string& program, const fs::path& work) {
  // 25 rows by 80 columns, which must match the size given to vterm_new or the program and the
  // emulated screen would disagree on positions.
  winsize size{25, 80, 0, 0};
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    std::perror("openpty");
    return 1;
  }
  // Read before the fork, so the program cannot have changed the modes yet. The parent keeps its
  // slave descriptor open to read them again after the program has ended.
  termios before{};
  ::tcgetattr(slave, &before);
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::dup2(slave, 2);
    ::close(master);
    ::close(slave);
    // The program saves into its current directory, so this is what puts the file in work. A
    // failure here or in execl leaves through _exit with a nonzero code, which fails the exit code
    // check.
    if (::chdir(work.c_str()) != 0) {
      ::_exit(126);
    }
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }

  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  VtermView view;
  VTermScreenCallbacks callbacks{};
  callbacks.settermprop = SetTermProp;
  // libvterm keeps the pointers to callbacks, view and master, so these locals must live until
  // vterm_free.
  vterm_screen_set_callbacks(screen, &callbacks, &view);
  vterm_screen_reset(screen, 1);
  vterm_output_set_callback(vt, ReplyToProgram, &master);

  const auto start = Clock::now();
  std::size_t nextKey = 0;
  auto nextKeyAt = start + std::chrono::milliseconds(500);
  int status = 0;
  bool ended = false;
  // Each pass sends at most one key, waits up to 20 ms for output and then looks for the exit.
  // Doing all this in one loop lets terminal queries be answered between keys.
  while (!ended) {
    if (Clock::now() - start > kTimeLimit) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      Check(false, "the program ended within the time limit");
      break;
    }
    if (nextKey < kSession.size() && Clock::now() >= nextKeyAt) {
      const std::string& bytes = kSession[nextKey++].bytes;
      Check(::write(master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
            "a key written");
      // Counting the gap from the finished write keeps a lone Esc apart from the next key, which
      // could otherwise be read as one Alt combination.
      nextKeyAt = Clock::now() + kKeyGap;
    }
    pollfd in{master, POLLIN, 0};
    if (::poll(&in, 1, 20) > 0 && (in.revents & POLLIN)) {
      char buffer[8192];
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0) {
        vterm_input_write(vt, buffer, static_cast<size_t>(n));
      }
    }
    // With WNOHANG waitpid returns 0 while the program still runs, so status is filled in only on
    // the pass that reaps it.
    ended = ::waitpid(child, &status, WNOHANG) == child;
  }
  // What the program wrote last, up to its exit.
  for (pollfd in{master, POLLIN, 0}; ::poll(&in, 1, 100) > 0 && (in.revents & POLLIN);) {
    // Output can still be buffered after the exit was seen. The open slave descriptor means no
    // end-of-file arrives, so 100 ms of silence ends the loop.
    char buffer[8192];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) {
      break;
    }
    vterm_input_write(vt, buffer, static_cast<size_t>(n));
  }

  // A program killed at the time limit fails here too, because it ended by a signal and WIFEXITED
  // is false.
  Check(WIFEXITED(status) && WEXITSTATUS(status) == 0, "exit code 0");
  for (const RowEnd& end : ExpectedRowEnds()) {
    Check(EndsWith(Trimmed(VtermRow(screen, end.row)), end.text),
          "row " + std::to_string(end.row) + " ends with \"" + end.text + "\": \"" +
              VtermRow(screen, end.row) + "\"");
  }
  // Offset 2 and length 18 pick columns 3 to 20. VtermRow returns 80 characters, so substr stays
  // in range.
  Check(VtermRow(screen, 24).substr(2, 18) == "all code by vorthi", "the credit line");
  Check(view.cursorVisible, "the cursor shown again");
  termios after{};
  ::tcgetattr(slave, &after);
  Check(after.c_lflag == before.c_lflag && after.c_iflag == before.c_iflag &&
            after.c_oflag == before.c_oflag && after.c_cflag == before.c_cflag,
        "the terminal modes put back as they were");
  CheckDirectory(work);
  vterm_free(vt);
  ::close(master);
  ::close(slave);
  return failures == 0 ? 0 : 1;
}

// --- in tmux ------------------------------------------------------------------------------

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
    // quote added and the string reopened: it's becomes 'it'\''s'.
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

std::string Output(const std::string& command) {
  std::string text;
  // If the pipe cannot be opened the result stays empty, which fails the comparisons made with it.
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      text.append(buffer, n);
    }
    ::pclose(pipe);
  }
  return text;
}

int RunInTmux(const std::string& program, const fs::path& work, const fs::path& scratch) {
  // A socket name built from the process id gives this run its own server, apart from the user's
  // sessions and from parallel runs.
  const std::string tmux = "tmux -L joinform-e2e-" + std::to_string(::getpid()) + " -f " +
                           Quoted((scratch / "tmux.conf").string());
  // The temporary stream closes at the end of this statement, so the file is complete before
  // new-session starts the server that reads it. Without a status line the pane keeps all 25 rows.
  std::ofstream(scratch / "tmux.conf") << "set -g status off\nset -sg escape-time 10\n";
  const std::string status = (scratch / "status").string();
  // The semicolon after the program lets its exit code be recorded even when it fails. The status
  // file appears by a rename, after stty_after is written, so once it exists both files are
  // complete.
  const std::string shell =
      "cd " + Quoted(work.string()) + " && stty -g > " +
      Quoted((scratch / "stty_before").string()) + " && SDL_AUDIODRIVER=dummy " + Quoted(program) +
      "; echo $? > " + Quoted(status + ".part") + "; stty -g > " +
      Quoted((scratch / "stty_after").string()) + "; mv " + Quoted(status + ".part") + " " +
      Quoted(status) + "; exec sleep 300";  // the pane stays as the program left it
  // The paths inside are already quoted for the pane's shell; this second quoting carries the
  // whole line through system's shell as one argument.
  if (std::system((tmux + " new-session -d -s e2e -x 80 -y 25 " + Quoted(shell)).c_str()) != 0) {
    std::fprintf(stderr, "could not start tmux\n");
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (const Key& key : kSession) {
    // With -l tmux types the text as it stands; without it the argument is looked up as a key
    // name.
    const std::string command =
        tmux + " send-keys -t e2e " + (key.literal ? "-l " : "") + Quoted(key.tmuxKey);
    Check(std::system(command.c_str()) == 0, "tmux send-keys " + key.tmuxKey);
    std::this_thread::sleep_for(kKeyGap);
  }
  const auto start = Clock::now();
  while (!fs::exists(status) && Clock::now() - start < kTimeLimit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  Check(fs::exists(status), "the program ended within the time limit");
  Check(Slurp(status) == "0\n", "exit code 0");

  std::vector<std::string> rows;
  std::stringstream pane(Output(tmux + " capture-pane -p -t e2e"));
  for (std::string line; std::getline(pane, line);) {
    rows.push_back(line);
  }
  Check(rows.size() >= 24, "the pane has its rows");
  // Prints the pane for diagnosis when the closing screen did not appear. The size test keeps
  // rows[19], which is row 20, in range.
  if (rows.size() < 24 || !EndsWith(Trimmed(rows[19]), "thanx for filling")) {
    for (const std::string& row : rows) {
      std::fprintf(stderr, "| %s\n", row.c_str());
    }
  }
  for (const RowEnd& end : ExpectedRowEnds()) {
    // The bound is tested first because an earlier failed row count does not end the function.
    Check(
        end.row <= static_cast<int>(rows.size()) && EndsWith(Trimmed(rows[end.row - 1]), end.text),
        "row " + std::to_string(end.row) + " ends with \"" + end.text + "\"");
  }
  Check(rows.size() >= 24 && rows[23].find("all code by vorthi") != std::string::npos,
        "the credit line");
  Check(Output(tmux + " display -p -t e2e '#{cursor_flag}'") == "1\n", "the cursor shown again");
  // Two missing files would both read as empty and compare equal, so a nonempty result is required
  // as well.
  Check(Slurp(scratch / "stty_before") == Slurp(scratch / "stty_after") &&
            !Slurp(scratch / "stty_before").empty(),
        "the terminal modes put back as they were");
  CheckDirectory(work);
  // Ends the sleeping pane together with this run's private server.
  std::system((tmux + " kill-server").c_str());
  return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc != 3) {
    std::fprintf(stderr, "usage: joinform_e2e pty|tmux PROGRAM\n");
    return 2;
  }
  const std::string mode = argv[1];
  // Made absolute because the program is started from the work directory, where a relative path
  // would no longer lead to it.
  const std::string program = fs::absolute(argv[2]).string();
  std::string pattern = (fs::temp_directory_path() / "joinform_e2e_XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern holds the real directory name
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path scratch = pattern;
  // The tmux settings, status and stty files stay in scratch, outside work, because CheckDirectory
  // accepts only the saved file there.
  const fs::path work = scratch / "work";
  fs::create_directory(work);
  const int result = mode == "pty"    ? velmora::RunOnPty(program, work)
                     : mode == "tmux" ? velmora::RunInTmux(program, work, scratch)
                                      : 2;
  if (result == 0) {
    fs::remove_all(scratch);
  } else {
    std::fprintf(stderr, "left for a look: %s\n", scratch.c_str());
  }
  return result;
}
