// One person's joinform session for the end-to-end tests that run the real program as a door
// and over telnet: the keys as a terminal sends them, the file it saves and the closing rows.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "contact_address.h"
#include "joinform/art/join_art.h"
#include "tests/ansi_bbs_screen.h"
#include "tests/e2e_checks.h"
#include "tests/screen_text.h"

namespace velmora {

inline constexpr auto kKeyGap =
    std::chrono::milliseconds(150);  // well past the 50 ms lone-Esc wait

// One key a write.
inline const std::vector<std::string> kSession = {
    "\r",         // the opening screen
    "\x1b[B",     // "c o d e r"
    "\r",         // page 1
    "ann",        // handle/nick
    "\r",         //
    "Ann Other",  // real name
    "\x1b[A",     // back to handle/nick
    "\x1b[6~",    // page 2
    "c, asm",     // languages
    "\x1b[6~",    // page 3
    "\x1b[B",     //
    "\x1b[B",     // the first reason line
    "fun",        //
    "\r",         // stored; the second reason line
    "\x1bs",      // save
    "\x1b",       // to the menu
    "\x1b",       // to the closing screen
};

inline std::string ExpectedFile() {
  std::string text;
  for (const std::string_view line : ApplicationBanner) {
    text += std::string(line) + "\r\n";
  }
  text += "\r\n";
  for (const char* line :
       {"handle/nick - ann", "real name - Ann Other", "email address - ", "age - ",
        "phone number - ", "city, country - ", "post/ziupcode - ", "",
        "languages they code in - c, asm", "time coding - ", "do vga intros? - ",
        "currently a member of - ", "previously a member of - ", "why join us :-", " fun", " "}) {
    text += std::string(line) + "\r\n";
  }
  return text;
}

// The closing screen's texts that must stand at the end of their rows (1-based).
struct RowEnd {
  int row;
  std::string text;
};
inline std::vector<RowEnd> ExpectedRowEnds() {
  return {{20, "thanx for filling"},
          {21, "the app, now please"},
          {22, "zip up some"},
          {23, "samples of"},
          {24, "yer work and send it to " + std::string(ContactAddress)}};
}

// The closing screen's rows, as an ANSI-BBS terminal shows what the program sent it.
inline void CheckClosingRows(std::string_view sent) {
  AnsiBbsScreen screen(false);
  screen.Feed(sent);
  for (const RowEnd& end : ExpectedRowEnds()) {
    std::string row = ScreenText(screen.Shown(), 1, end.row, 80, 1);
    row.erase(row.find_last_not_of(' ') + 1);
    Check(row.ends_with(end.text),
          "row " + std::to_string(end.row) + " ends with \"" + end.text + "\": \"" + row + "\"");
  }
}

}  // namespace velmora
