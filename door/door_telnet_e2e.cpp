// velmora-door's telnet front end to end, with a scripted telnet caller on 127.0.0.1:
// Usage: door_telnet_e2e join|attacks VELMORA_DOOR
//        door_telnet_e2e callers PORT COUNT   (for door_benchmark.sh)
//        door_telnet_e2e caller PORT FROM HANDLE WHO GO   (for door_e2e_test.sh)
//   join     the prompt, then a whole joinform session (Return as CR NUL and as CR LF, the
//            terminal type and size from TTYPE and NAWS); the closing screen as an ANSI-BBS
//            terminal shows it, VEL_CODE.APP byte for byte, the log line
//   attacks  what a hostile caller can send: an endless subnegotiation, a flood of option
//            requests, a terminal type of 3,000 bytes and one with a path in it, three wrong
//            answers, silence; each ends with a line (where one is owed) and a log word, and
//            the door still serves
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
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

// A door with its own root, SSH and telnet on free ports of 127.0.0.1.
class Door {
 public:
  Door(const std::string& program, const fs::path& root, std::vector<std::string> options)
      : root_(root) {
    fs::create_directories(root);
    pid_ = ::fork();
    if (pid_ == 0) {
      const int log = ::open((root / "door.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(log, 2);
      std::vector<std::string> args = {program,       "--listen", "127.0.0.1:0", "--telnet",
                                       "127.0.0.1:0", "--root",   root.string()};
      args.insert(args.end(), options.begin(), options.end());
      std::vector<char*> argv;
      for (std::string& arg : args) {
        argv.push_back(arg.data());
      }
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    const std::regex listening("telnet listening on 127\\.0\\.0\\.1:([0-9]+)");
    for (int i = 0; i < 100 && port_ == 0; ++i) {
      std::smatch match;
      const std::string log = Log();
      if (std::regex_search(log, match, listening)) {
        port_ = std::stoi(match[1]);
      }
      std::this_thread::sleep_for(100ms);
    }
  }
  ~Door() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  int port() const { return port_; }
  std::string Log() const { return Slurp(root_ / "door.log"); }
  // Until a log line matches, or the time is up.
  bool Logs(const std::string& pattern, std::chrono::seconds limit = 20s) const {
    const std::regex wanted(pattern);
    for (const auto until = Clock::now() + limit; Clock::now() < until;) {
      if (std::regex_search(Log(), wanted)) {
        return true;
      }
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

 private:
  fs::path root_;
  pid_t pid_ = -1;
  int port_ = 0;
};

int RunJoin(const std::string& door, const fs::path& scratch) {
  Door server(door, scratch / "root", {});
  Check(server.port() != 0, "the door listens for telnet");
  TelnetCaller caller(TelnetCaller::Connect(server.port()), "ansi-bbs");
  Check(caller.WaitFor("type join", 10s), "the prompt");
  Check(caller.commands().find("\xff\xfb\x01") != std::string::npos, "WILL ECHO");
  caller.Type("join");
  caller.Type(std::string("\r\0", 2));
  Check(caller.WaitFor("join\r\n", 5s), "the answer echoed");
  caller.TypeKeys(kSession, kKeyGap);
  // The form's own pace: the keys are typed long before the screens they lead through.
  for (const auto until = Clock::now() + 150s; Clock::now() < until && caller.Pump(200);) {
  }
  CheckClosingRows(caller.shown().substr(caller.shown().find("join\r\n") + 6));
  Check(server.Logs(" 127\\.0\\.0\\.1:[0-9]+ joinform exit 0 saved VEL_CODE\\.APP "),
        "the log line");
  std::string saved;
  for (const auto& folder : fs::directory_iterator(scratch / "root" / "sessions")) {
    if (fs::exists(folder.path() / "VEL_CODE.APP")) {
      saved = Slurp(folder.path() / "VEL_CODE.APP");
    }
  }
  Check(saved == ExpectedFile(), "VEL_CODE.APP byte for byte");
  if (Failures() != 0) {
    std::fprintf(stderr, "%s", server.Log().c_str());
  }
  return Failures() == 0 ? 0 : 1;
}

// The caller's connection ends within `limit`.
bool Closed(TelnetCaller& caller, std::chrono::seconds limit) {
  for (const auto until = Clock::now() + limit; Clock::now() < until;) {
    if (!caller.Pump(100)) {
      return true;
    }
  }
  return false;
}

int RunAttacks(const std::string& door, const fs::path& scratch) {
  Door server(door, scratch / "root", {"--auth-time", "3", "--input-rate", "4096"});
  Check(server.port() != 0, "the door listens for telnet");
  {  // a subnegotiation that never ends
    TelnetCaller caller(TelnetCaller::Connect(server.port()));
    caller.WaitFor("type join", 10s);
    caller.Raw(std::string("\xff\xfa\x18\x00", 4));
    for (int i = 0; i < 8 && caller.Pump(0); ++i) {
      caller.Raw(std::string(3000, 'x'));
      std::this_thread::sleep_for(100ms);
    }
    Check(Closed(caller, 10s), "an endless subnegotiation is hung up");
  }
  {  // requests for every option, as fast as the socket takes them
    TelnetCaller caller(TelnetCaller::Connect(server.port()));
    std::string flood;
    for (int option = 0; option < 256; ++option) {
      flood += std::string{'\xff', '\xfd', static_cast<char>(option),
                           '\xff', '\xfe', static_cast<char>(option)};
    }
    for (int i = 0; i < 20; ++i) {
      caller.Raw(flood);
    }
    Check(caller.WaitFor("faster than a person types", 10s), "an option flood hears why");
    Check(Closed(caller, 10s), "and is hung up");
  }
  {  // a terminal type of 3,000 bytes, then one with a path: the form starts all the same
    for (const std::string& type : {std::string(3000, 'x'), std::string("../../etc/passwd")}) {
      TelnetCaller caller(TelnetCaller::Connect(server.port()), type);
      Check(caller.WaitFor("type join", 10s), "the prompt after a hostile type");
      const std::size_t before = caller.shown().size();
      caller.Type("o\r\n");
      Check(caller.WaitFor("\x1b[", 10s, before), "orderform starts");
    }
  }
  {  // three wrong answers
    TelnetCaller caller(TelnetCaller::Connect(server.port()));
    caller.WaitFor("type join", 10s);
    caller.Type("root\r\nadmin\r\n\r\n");
    Check(caller.WaitFor("type join or order; goodbye", 10s), "wrong answers hear why");
    Check(Closed(caller, 10s), "and are hung up");
  }
  {  // silence
    TelnetCaller caller(TelnetCaller::Connect(server.port()));
    Check(caller.WaitFor("no form was chosen in time", 10s), "silence hears why");
    Check(Closed(caller, 5s), "and is hung up");
  }
  // The endless subnegotiation meets libtelnet's buffer or the input budget first, by timing:
  // either hangs it up. The others each have their word.
  Check(server.Logs("- refused: input rate saved -") &&
            server.Logs("- refused: login name saved -") &&
            server.Logs("- login timed out saved -"),
        "each in the log");
  {  // and the door still serves
    TelnetCaller caller(TelnetCaller::Connect(server.port()));
    Check(caller.WaitFor("type join", 10s), "the door still answers");
  }
  if (Failures() != 0) {
    std::fprintf(stderr, "%s", server.Log().c_str());
  }
  return Failures() == 0 ? 0 : 1;
}

// COUNT callers at once on a running door, each choosing orderform and saving a request of its
// own (handle benchI, first name whoI). Prints one line per caller: "I PROMPT_MS FORM_MS OK",
// the time from connecting to the prompt's first byte and from the answer to the form's.
int RunCallers(int port, int count) {
  std::vector<std::string> lines(static_cast<std::size_t>(count));
  std::vector<std::thread> callers;
  for (int i = 0; i < count; ++i) {
    callers.emplace_back([port, i, &lines] {
      const auto start = Clock::now();
      TelnetCaller caller(TelnetCaller::Connect(port));
      const auto ms = [](Clock::duration d) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
      };
      bool ok = caller.WaitFor("\r\n", 60s);
      const auto prompt = Clock::now() - start;
      caller.WaitFor("form): ", 60s);
      caller.Type("order\r\n");
      const auto answered = Clock::now();
      const std::size_t before = caller.shown().size();
      ok = ok && caller.WaitFor("\x1b[", 60s, before + 7);
      const auto form = Clock::now() - answered;
      const std::string handle = "bench" + std::to_string(i + 1);
      const std::string who = "who" + std::to_string(i + 1);
      for (const std::string& keys :
           {std::string("\r") + handle + "\r\x1b[6~" + who, std::string("\r\x1bs"),
            std::string("\x1b"), std::string("\x1b")}) {
        for (const auto until = Clock::now() + 2500ms; Clock::now() < until;) {
          caller.Pump(50);
        }
        caller.Type(keys);
      }
      for (const auto until = Clock::now() + 120s; Clock::now() < until && caller.Pump(200);) {
      }
      lines[static_cast<std::size_t>(i)] = std::to_string(i + 1) + " " +
                                           std::to_string(ms(prompt)) + " " +
                                           std::to_string(ms(form)) + (ok ? " ok" : " failed");
    });
  }
  for (std::thread& caller : callers) {
    caller.join();
  }
  for (const std::string& line : lines) {
    std::printf("%s\n", line.c_str());
  }
  return 0;
}

// One caller from the loopback address FROM to a door (or a balancer) on PORT, choosing
// orderform: it saves a request (handle HANDLE, first name WHO), holds the session until the
// file GO exists, then leaves. With HANDLE "-" it expects to be turned away for its address.
// Exit status 0 when it went so.
int RunCaller(int port, const char* from, const std::string& handle, const std::string& who,
              const std::string& go) {
  TelnetCaller caller(TelnetCaller::Connect(port, from));
  if (!caller.WaitFor("form): ", 30s)) {
    std::fprintf(stderr, "%s: no prompt\n", from);
    return 1;
  }
  caller.Type("order\r\n");
  if (handle == "-") {
    const bool refused = caller.WaitFor("too many sessions from your address", 30s);
    if (!refused || !Closed(caller, 10s)) {
      std::fprintf(stderr, "%s: not turned away for its address\n", from);
      return 1;
    }
    return 0;
  }
  const std::size_t before = caller.shown().size();
  if (!caller.WaitFor("\x1b[", 60s, before + 7)) {
    std::fprintf(stderr, "%s: no form\n", from);
    return 1;
  }
  // Step by step, as the SSH clients beside it type: many forms starting at once are slow.
  for (const std::string& keys :
       {std::string("\r") + handle + "\r\x1b[6~" + who, std::string("\r\x1bs")}) {
    for (const auto until = Clock::now() + 2500ms; Clock::now() < until;) {
      caller.Pump(50);
    }
    caller.Type(keys);
  }
  for (const auto until = Clock::now() + 120s; Clock::now() < until && !fs::exists(go);) {
    caller.Pump(100);
  }
  for (const auto gap : {3000ms, 2500ms}) {  // the save's closing seconds, then the menu
    for (const auto until = Clock::now() + gap; Clock::now() < until;) {
      caller.Pump(50);
    }
    caller.Type("\x1b");
  }
  if (!Closed(caller, 60s)) {
    std::fprintf(stderr, "%s: the session did not end\n", from);
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc == 4 && std::string(argv[1]) == "callers") {
    std::signal(SIGPIPE, SIG_IGN);
    return velmora::RunCallers(std::atoi(argv[2]), std::atoi(argv[3]));
  }
  if (argc == 7 && std::string(argv[1]) == "caller") {
    std::signal(SIGPIPE, SIG_IGN);
    return velmora::RunCaller(std::atoi(argv[2]), argv[3], argv[4], argv[5], argv[6]);
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: door_telnet_e2e join|attacks VELMORA_DOOR\n");
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  const std::string mode = argv[1];
  const std::string door = fs::absolute(argv[2]);
  return velmora::InScratchFolder("door_telnet_e2e", [&](const fs::path& scratch) {
    return mode == "join"      ? velmora::RunJoin(door, scratch)
           : mode == "attacks" ? velmora::RunAttacks(door, scratch)
                               : 2;
  });
}
