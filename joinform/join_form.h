// The membership application from start to end: the opening screen with the pulsing group name,
// the role menu, one form visit per choice, and the closing screen whose message depends on
// whether an application was saved. All of the program's state lives here, zeroed at start.
#pragma once

#include <array>
#include <cstdint>

#include "joinform/application_file.h"
#include "joinform/application_form.h"
#include "music/music_kit.h"
#include "toolkit/console.h"
#include "toolkit/field_editor.h"
#include "toolkit/host.h"
#include "toolkit/program_exit.h"

namespace velmora {

class JoinForm {
 public:
  JoinForm(Console& console, Host& host, MusicKit& music);

  // Runs the program to its end and returns how it ended: exit code 0 after the closing screen,
  // or the ProgramExit of a failed save or an outside signal, with the song stopped.
  ProgramExit Run();

  ApplicantRole currentRole = ApplicantRole::kNone;
  std::array<std::uint8_t, 3> entryColours{};
  std::uint8_t lastKey = 0;
  bool quit = false;
  FormNavigation navigation;
  ApplicationForm form;

 private:
  void StartUp();
  void OpeningScreen();
  void RoleMenu();
  void DrawMenuEntries();
  void FormVisit();
  void ClosingScreen();
  void StopSong();

  Console& console_;
  MusicKit& music_;
  ApplicationWriter writer_;
  EditorVariant variant_;
  bool songStopped_ = false;
};

}  // namespace velmora
