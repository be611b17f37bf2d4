// Writing the application file of a role: the group's banner, an empty line and the role's
// answers under their file labels, while a note in the top right corner says what is going on.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "joinform/application_form.h"
#include "toolkit/console.h"
#include "toolkit/host.h"

namespace velmora {

// The file a role's save writes; empty for a value outside the three roles.
std::string_view ApplicationFileName(ApplicantRole role);

class ApplicationWriter {
 public:
  // stopSong runs before a failed save ends the program.
  ApplicationWriter(Console& console, OutputFile& file, std::span<const std::string_view> banner,
                    std::function<void()> stopSong)
      : console_(console), file_(file), banner_(banner), stopSong_(std::move(stopSong)) {}

  // Writes the whole file from the form, then waits three seconds and leaves 8 on 7 current and
  // the cursor shown. A failed step ends the program by throwing ProgramExit with DOS's number.
  // A role outside the three writes nothing.
  void SaveApplication(ApplicantRole role, const ApplicationForm& form);

 private:
  void StartApplicationFile(std::string_view name);
  void WriteLine(std::string_view text);
  // Every file step's result passes through here; the first failure ends the program.
  void Check(int error, std::string_view step);

  Console& console_;
  OutputFile& file_;
  std::span<const std::string_view> banner_;
  std::function<void()> stopSong_;
  std::string_view name_;
  int lineNumber_ = 0;
};

}  // namespace velmora
