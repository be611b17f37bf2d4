// The telnet caller's choice of form, one byte at a time.
#include "door/telnet_prompt.h"

namespace velmora::door {

namespace {

struct AnswerRow {
  std::string_view answer;
  Form form;
};
// The login names, and their first letters as a single key.
constexpr AnswerRow kAnswers[] = {{"j", Form::Join}, {"o", Form::Order}};

std::optional<Form> FormFor(const std::string& answer) {
  if (const auto form = FormForLogin(answer)) {
    return form;
  }
  for (const AnswerRow& row : kAnswers) {
    if (row.answer == answer) {
      return row.form;
    }
  }
  return std::nullopt;
}

}  // namespace

TelnetPrompt::Step TelnetPrompt::Feed(std::string_view typed) {
  Step step;
  for (const char c : typed) {
    if (inSequence_) {
      // CSI and SS3 keys end in a letter or ~; ESC O and ESC [ themselves do not end one.
      inSequence_ = !((c >= 'A' && c <= 'Z' && c != 'O') || (c >= 'a' && c <= 'z') || c == '~');
      continue;
    }
    if (c == '\x1b') {
      inSequence_ = true;
    } else if (c == '\r') {
      if (const auto form = FormFor(answer_)) {
        step.form = form;
        step.echo += "\r\n";
        return step;
      }
      answer_.clear();
      if (++wrong_ >= kTelnetPromptTries) {
        step.givenUp = true;
        return step;
      }
      step.echo += std::string(kTelnetPromptAgain) + std::string(kTelnetPrompt);
    } else if (c == '\b' || c == '\x7f') {
      if (!answer_.empty()) {
        answer_.pop_back();
        step.echo += "\b \b";
      }
    } else if (c > ' ' && c < '\x7f' && answer_.size() < kTelnetAnswerLength) {
      const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      answer_ += lower;
      step.echo += c;
    }
  }
  return step;
}

}  // namespace velmora::door
