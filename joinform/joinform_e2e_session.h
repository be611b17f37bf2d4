// One person's joinform session for the end-to-end tests that run the real program (on a pty,
// in tmux, as a door, over telnet): the keys, the file it saves and the closing screen's rows.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "contact_address.h"
#include "joinform/art/join_art.h"

namespace velmora {

inline constexpr auto kKeyGap =
    std::chrono::milliseconds(150);  // well past the 50 ms lone-Esc wait

// One key a write, as a terminal sends them, and the same key as tmux names it.
struct Key {
  std::string bytes;
  std::string tmuxKey;
  bool literal = false;
};

inline const std::vector<Key> kSession = {
    {"\r", "Enter"},                   // the opening screen
    {"\x1b[B", "Down"},                // "c o d e r"
    {"\r", "Enter"},                   // page 1
    {"ann", "ann", true},              // handle/nick
    {"\r", "Enter"},                   //
    {"Ann Other", "Ann Other", true},  // real name
    {"\x1b[A", "Up"},                  // back to handle/nick
    {"\x1b[6~", "NPage"},              // page 2
    {"c, asm", "c, asm", true},        // languages
    {"\x1b[6~", "NPage"},              // page 3
    {"\x1b[B", "Down"},                //
    {"\x1b[B", "Down"},                // the first reason line
    {"fun", "fun", true},              //
    {"\r", "Enter"},                   // stored; the second reason line
    {"\x1bs", "M-s"},                  // save
    {"\x1b", "Escape"},                // to the menu
    {"\x1b", "Escape"},                // to the closing screen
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

}  // namespace velmora
