// Key events to keystrokes: Alt with keypad digits, then characters of the user's layout, and
// every other key by the PC's table, Ctrl and Alt by the printed letter (Ctrl-C may be
// Ctrl-Break).
#include "platform/web/web_keys.h"

#include "toolkit/cp437.h"

namespace velmora {

namespace {

WebKeyResult Stroke(std::optional<KeyStroke> key) {
  if (key && *key == kCtrlBreak) {
    return {std::nullopt, true};
  }
  return {key, false};
}

std::optional<KeyStroke> TypedByLayout(std::optional<PcKey> key, char32_t text) {
  const std::optional<std::uint8_t> byte = Cp437OfUnicode(text);
  if (!byte || *byte == 0) {
    return std::nullopt;  // the PC has no such character
  }
  return BiosPair(TypedCharacter{*byte, key});
}

}  // namespace

WebKeyResult WebKeyboard::KeyDown(const BrowserKey& event) {
  const std::optional<PcKey> key = PcKeyOfCode(event.code);
  // Alt Gr comes as Ctrl and Alt on some systems; the character it typed is what counts.
  const bool ctrl = event.ctrl && !event.altGraph;
  const bool alt = event.alt && !event.altGraph;
  if (!key) {
    // A key the PC keyboard does not have: only the character it types, if any.
    return Stroke(event.text != 0 && !ctrl && !alt ? TypedByLayout(key, event.text) : std::nullopt);
  }
  if (alt && !ctrl) {
    if (const std::optional<int> digit = KeypadDigitOf(*key)) {
      altCode_.Digit(*digit);
      return {};
    }
  }
  if (TypesText(*key) && !ctrl && !alt) {
    return Stroke(event.text != 0 ? TypedByLayout(key, event.text) : std::nullopt);
  }
  const PcModifiers modifiers{event.shift, ctrl, alt, event.numLock};
  // Ctrl and Alt go by the letter the layout prints on the key, as in the window. The event
  // names the character with Shift applied: a letter says which key it is in either case;
  // another shifted character does not tell the unshifted one, so the key stays.
  const char32_t printed = event.text;
  const bool letter = (printed >= 'a' && printed <= 'z') || (printed >= 'A' && printed <= 'Z');
  const PcKey pressed = PrintedKey(*key, modifiers, letter || !event.shift ? printed : 0);
  if (ctrlCIsBreak_ && ctrl && !alt && pressed == PcKey::kC) {
    return {std::nullopt, true};
  }
  return Stroke(BiosPair(pressed, modifiers));
}

WebKeyResult WebKeyboard::AltUp() { return Stroke(altCode_.ReleaseAlt()); }

}  // namespace velmora
