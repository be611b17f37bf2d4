// The request file: the answers of RequestForm as the 36-line text that the requester sends
// to the group, one file per kind in the current directory, replaced on every save.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "orderform/request_form.h"
#include "orderform/request_kind.h"
#include "toolkit/host.h"

namespace velmora {

// One request file being written: every step is checked, and the first failure stops the song
// and ends the program with "Runtime error N at PLACE." and exit code N.
class RequestFile {
 public:
  RequestFile(OutputFile& file, std::string_view name, std::function<void()> stopSong);
  void Open();
  void WriteLine(std::string_view label, std::string_view value = {});
  void Close();

 private:
  [[noreturn]] void EndOnFileError(int error, std::string_view place);

  OutputFile& file_;
  std::string name_;
  std::function<void()> stopSong_;
  int lineNumber_ = 0;
};

// Lines 1 to 15: the logo and an empty line.
void WriteRequestBanner(RequestFile& file);
// Lines 16 to 23: who the requester is.
void WriteContactSection(RequestFile& file, const RequestForm& form);
// Lines 25 to 36: who should do it, what, the pay answer and the closing lines; then closes.
void WriteOrderSection(RequestFile& file, const RequestForm& form);

// The whole form to the kind's file. Nothing is shown on screen. A kind outside 1 to 4 saves
// nothing.
void SaveRequest(Host& host, RequestKind kind, const RequestForm& form,
                 const std::function<void()>& stopSong);

}  // namespace velmora
