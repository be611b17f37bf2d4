// orderform: the request form's program from start to exit: the loading lines, the kind menu,
// the two request pages, the system-information screen and the closing screen.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "music/music_kit.h"
#include "orderform/request_form.h"
#include "orderform/request_kind.h"
#include "toolkit/console.h"
#include "toolkit/cpu_probe.h"
#include "toolkit/field_editor.h"
#include "toolkit/host.h"
#include "toolkit/program_exit.h"

namespace velmora {

class OrderForm {
 public:
  OrderForm(Console& console, Host& host, MusicKit& music, CpuProbe& probe);

  // Runs the program; returns how it ended (0 after the closing screen, 255 after Ctrl-Break,
  // the error number after a failed save). The song has been stopped when it returns.
  ProgramExit Run();

  // Colour 11 for the selected entry and 3 for its two neighbours in the circle 1-2-3-4-1; the
  // entry opposite keeps its colour, which the one-step moves have already made 3.
  void RefreshKindColors();

  // The program's state, zeroed at start.
  RequestKind selectedKind{};
  std::array<std::uint8_t, kKindCount> kindColors{};
  bool quitRequested = false;
  FormNavigation navigation;
  RequestForm form;

 private:
  void StartUp();
  void KindMenu();
  void DrawMenu();
  void OpenRequestForm();
  void ContactPage();
  void OrderPage(std::string_view kindWord);
  void ClosingScreen();
  void StopSong();

  Console& console_;
  Host& host_;
  MusicKit& music_;
  CpuProbe& probe_;
  EditorVariant editor_;
  bool songStopped_ = false;
};

}  // namespace velmora
