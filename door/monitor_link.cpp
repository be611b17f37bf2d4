// Encoding the monitor's requests and passing messages with descriptors.
#include "door/monitor_link.h"

#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <cstring>

namespace velmora::door {

namespace {

// A front's question goes out as newline-separated text through SendMessage, and its one answer is
// read back by ReceiveMessage before Ask returns, so requests on one MonitorLink never overlap.
// Encode and decode share the line order: kind and form, terminal, size, then locale variables.
// TextOf words the refusals made on this side, when the exchange fails or the wrong number of
// descriptors arrives; other refusals are taken from the answer's lines.
RefusalText TextOf(const Refusal& refusal) {
  return {std::string(refusal.line), std::string(refusal.log)};
}

// Empty pieces are kept, so "ok" gives one line, "no\n\nfull" gives three, and even empty text
// gives one; callers may read lines[0] unchecked. The views point into `text`, which must outlive
// them.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) {
      return lines;
    }
    start = end + 1;
  }
}

std::optional<long long> Number(std::string_view text) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be digits with at most a leading minus: "80x", "+80", " 80" and "" all
  // give nullopt, as does a value too large for long long.
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

// Nothing is escaped or checked here: a newline inside `term` or a variable would shift the lines
// after it.
std::string EncodeFormRequest(const FormRequest& request) {
  std::string text = "S" + std::string(LoginName(request.form)) + "\n" + request.term + "\n" +
                     std::to_string(request.size.columns) + " " + std::to_string(request.size.rows);
  for (const std::string& variable : request.locale) {
    text += "\n" + variable;
  }
  return text;
}

std::optional<FormRequest> DecodeFormRequest(std::string_view message) {
  const auto lines = Lines(message);
  // Form, terminal and size are required, so 3 to 7 lines with kMaxLocaleVariables at 4.
  if (lines.size() < 3 || lines.size() > 3 + kMaxLocaleVariables || lines[0].empty() ||
      lines[0][0] != 'S') {
    return std::nullopt;
  }
  FormRequest request;
  const auto form = FormForLogin(lines[0].substr(1));
  const std::size_t space = lines[2].find(' ');
  // A terminal type that TerminalTypeOrFallback would replace is refused, not replaced.
  if (!form || TerminalTypeOrFallback(lines[1]) != lines[1] || space == std::string_view::npos) {
    return std::nullopt;
  }
  request.form = *form;
  request.term = std::string(lines[1]);
  const auto columns = Number(lines[2].substr(0, space));
  // Rows take everything after the first space, so "80 24 1" fails on "24 1".
  const auto rows = Number(lines[2].substr(space + 1));
  if (!columns || !rows ||
      ClampTerminalSize(*columns, *rows) != TerminalSize{int(*columns), int(*rows)}) {
    return std::nullopt;
  }
  request.size = {static_cast<int>(*columns), static_cast<int>(*rows)};
  for (std::size_t i = 3; i < lines.size(); ++i) {
    const std::size_t equals = lines[i].find('=');
    const auto variable =
        equals == std::string_view::npos
            ? std::nullopt
            : LocaleVariable(lines[i].substr(0, equals), lines[i].substr(equals + 1));
    // The split is at the first '=', so a value may hold more of them. The variable must come back
    // from LocaleVariable exactly as it was sent.
    if (!variable || *variable != lines[i]) {
      return std::nullopt;
    }
    request.locale.push_back(*variable);
  }
  return request;
}

bool SendMessage(int socket, std::string_view text, const std::vector<int>& fds) {
  iovec part{const_cast<char*>(text.data()), text.size()};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  // Room for three descriptors, so `fds` must not hold more; the alignment is what the cmsghdr
  // written into it needs.
  alignas(cmsghdr) char control[CMSG_SPACE(3 * sizeof(int))] = {};
  if (!fds.empty()) {
    message.msg_control = control;
    // SPACE counts the padding after the data, LEN does not: on 64-bit Linux three descriptors
    // take 32 and 28 bytes. The length must be set before CMSG_FIRSTHDR, which gives null for a
    // buffer too short.
    message.msg_controllen = CMSG_SPACE(fds.size() * sizeof(int));
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(fds.size() * sizeof(int));
    std::memcpy(CMSG_DATA(header), fds.data(), fds.size() * sizeof(int));
  }
  // MSG_NOSIGNAL turns a vanished peer into a false return instead of a SIGPIPE that could end the
  // process.
  return ::sendmsg(socket, &message, MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

bool ReceiveMessage(int socket, std::string* text, std::vector<int>* fds) {
  char buffer[kMaxMessage];
  iovec part{buffer, sizeof buffer};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(3 * sizeof(int))] = {};
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  // The descriptors arrive close-on-exec in one step, leaving no moment in which a program started
  // meanwhile could inherit them.
  const ssize_t got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
  if (got <= 0) {
    return false;
  }
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
       header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
      // The count comes from the header's length: on 64-bit Linux (28 - 16) / 4 = 3. Descriptors
      // are appended, so callers pass an empty vector.
      const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (std::size_t i = 0; i < count; ++i) {
        int fd = -1;
        std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
        fds->push_back(fd);
      }
    }
  }
  // A truncated message is nothing of ours.
  if ((message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) {
    // Received descriptors are already open in this process, so dropping the message means closing
    // them too.
    for (int fd : *fds) {
      ::close(fd);
    }
    fds->clear();
    return false;
  }
  text->assign(buffer, static_cast<std::size_t>(got));
  return true;
}

// Returns nullopt for yes and the refusal otherwise. `rest` is set only on yes, to the answer's
// second line, or to "" when there is none.
std::optional<RefusalText> MonitorLink::Ask(std::string_view message, std::string* rest,
                                            std::vector<int>* fds) {
  std::string answer;
  if (!SendMessage(socket_, message) || !ReceiveMessage(socket_, &answer, fds)) {
    return TextOf(kServerStopping);
  }
  const auto lines = Lines(answer);
  if (lines[0] == "ok") {
    *rest = lines.size() > 1 ? std::string(lines[1]) : "";
    return std::nullopt;
  }
  // Anything but "ok" counts as a refusal. The wire puts the log word before the client's line,
  // the reverse of RefusalText's fields; a missing log word becomes "refused".
  return RefusalText{lines.size() > 2 ? std::string(lines[2]) : "",
                     lines.size() > 1 ? std::string(lines[1]) : "refused"};
}

std::optional<RefusalText> MonitorLink::Admit(Form form) {
  std::string rest;
  std::vector<int> fds;
  return Ask("A" + std::string(LoginName(form)), &rest, &fds);
}

std::optional<StartedForm> MonitorLink::StartForm(const FormRequest& request,
                                                  RefusalText* refusal) {
  StartedForm started;
  std::vector<int> fds;
  if (auto no = Ask(EncodeFormRequest(request), &started.ttyName, &fds)) {
    *refusal = *no;
    return std::nullopt;
  }
  // The descriptors are told apart by position alone, so any other number cannot be assigned; they
  // are closed and the start is refused.
  if (fds.size() != 3) {
    for (int fd : fds) {
      ::close(fd);
    }
    *refusal = TextOf(kCannotStart);
    return std::nullopt;
  }
  // From here the caller owns all three and must close them.
  started.terminal = fds[0];
  started.ending = fds[1];
  started.folder = fds[2];
  return started;
}

}  // namespace velmora::door
