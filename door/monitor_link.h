// The wire between the monitor and a connection process: a SOCK_SEQPACKET socket pair, one
// message per request and one per answer, descriptors passed with SCM_RIGHTS. The connection
// process is not trusted: the monitor decodes and checks every field of a request again.
//
//   Admit      "A" form                 after the login: is there a session place for it?
//   StartForm  "S" form \n term \n columns rows \n NAME=value ...   the form's terminal and its
//                                        environment from the client
//   answers    "ok" [\n tty name]  + the pty's controlling side, the ending pipe, the folder
//              "no" \n log word \n line for the client
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/client_input.h"
#include "door/connection_limits.h"

namespace velmora::door {

enum class Protocol { Ssh, Telnet };

// What a front has learned from its client by the time the form may start.
struct FormRequest {
  Form form = Form::Join;
  std::string term = std::string(kFallbackTerminal);
  TerminalSize size;
  std::vector<std::string> locale;  // NAME=value, each checked by LocaleVariable
  bool operator==(const FormRequest&) const = default;
};
inline constexpr std::size_t kMaxLocaleVariables = 4;

std::string EncodeFormRequest(const FormRequest& request);
// nullopt for anything a front of ours would not have sent.
std::optional<FormRequest> DecodeFormRequest(std::string_view message);

// A refusal as it crosses the wire: the words are the monitor's, so they are kept as text.
struct RefusalText {
  std::string line;
  std::string log;
};

// Messages with up to three descriptors. Receive returns false when the other side is gone.
inline constexpr std::size_t kMaxMessage = 4096;
bool SendMessage(int socket, std::string_view text, const std::vector<int>& fds = {});
bool ReceiveMessage(int socket, std::string* text, std::vector<int>* fds);

// The form as a front gets it from the monitor; the front owns the descriptors.
struct StartedForm {
  int terminal = -1;  // the pty's controlling side, non-blocking
  int ending = -1;    // readable once the program has ended: its wait status, 4 bytes
  int folder = -1;    // the session's folder, to list what was saved
  std::string ttyName;
};

// The connection process's end.
class MonitorLink {
 public:
  explicit MonitorLink(int socket) : socket_(socket) {}
  std::optional<RefusalText> Admit(Form form);
  // Either the started form or why not.
  std::optional<StartedForm> StartForm(const FormRequest& request, RefusalText* refusal);

 private:
  std::optional<RefusalText> Ask(std::string_view message, std::string* rest,
                                 std::vector<int>* fds);
  int socket_;
};

}  // namespace velmora::door
