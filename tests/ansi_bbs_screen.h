// A CP437 ANSI-BBS terminal in miniature, for reading back what the frame writer sends: an
// 80x25 PC screen where every byte that does not act is a glyph, the DOS ANSI.SYS set (CUP,
// CUU, CUD, CUF, CUB, ED, EL, SGR 0 1 5 7 30-37 40-47), and with `cterm` CTerm's additions that
// the writer uses (CHA, REP, ECH, autowrap and cursor visibility, DoorWay's NUL prefix, iCE
// colours with their save and restore, OSC 4 and OSC 104). Without `cterm` every other byte
// 01-1F and 7F is a fault: such a terminal may act on it or drop it, as PuTTY does. Autowrap is
// CTerm's: writing the last column moves the cursor to the next row at once, and on the bottom
// row that scrolls. The CTerm screen starts with iCE on, as a board before us may have left it,
// so SGR 5 there would be a bright background. Whatever the kind does not take is noted in
// `faults`, as is every scroll and every SGR 5 under iCE.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/palette.h"
#include "toolkit/screen.h"

namespace velmora {

class AnsiBbsScreen {
 public:
  explicit AnsiBbsScreen(bool cterm) : cterm_(cterm), ice_(cterm) { ResetPalette(); }

  void Feed(std::string_view bytes) {
    for (const char c : bytes) {
      Byte(static_cast<std::uint8_t>(c));
    }
  }

  // The cells as a PC screen (PC colour numbers: the ANSI ones with red and blue swapped,
  // bright as bit 3, blink as bit 7) and the palette as a DAC, the cursor where it is.
  Screen Shown() const {
    Screen screen = screen_;
    screen.cursorColumn = column_ + 1;
    screen.cursorRow = row_ + 1;
    return screen;
  }
  Dac ShownDac() const {
    Dac dac = StandardDac();
    for (int colour = 0; colour < 16; ++colour) {
      const std::array<int, 3>& rgb = palette_[Swapped(colour)];
      dac[kColourToDacEntry[colour]] = {Six(rgb[0]), Six(rgb[1]), Six(rgb[2])};
    }
    return dac;
  }
  bool cursorVisible() const { return cursorVisible_; }

  std::vector<std::string> faults;

 private:
  enum class State { kGround, kEscape, kCsi, kString, kStringEscape, kLiteral };

  static int Swapped(int colour) { return (colour & 0xA) | (colour & 1) << 2 | (colour & 4) >> 2; }
  static std::uint8_t Six(int level) { return static_cast<std::uint8_t>((level * 63 + 127) / 255); }

  void ResetPalette() {
    for (int i = 0; i < 16; ++i) {
      const int on = i & 8 ? 255 : 170;
      const int low = i & 8 ? 85 : 0;
      palette_[i] = {i & 1 ? on : low, i & 2 ? on : low, i & 4 ? on : low};
    }
    palette_[3][1] = 85;  // brown, as the PC's colour 6
  }

  void Fault(std::string what) { faults.push_back(std::move(what)); }

  void Byte(std::uint8_t b) {
    switch (state_) {
      case State::kLiteral:
        Put(b);
        state_ = State::kGround;
        return;
      case State::kEscape:
        if (b == '[') {
          state_ = State::kCsi;
          sequence_.clear();
        } else if (b == ']') {
          state_ = State::kString;
          sequence_.clear();
        } else {
          Fault("ESC " + std::string(1, static_cast<char>(b)));
          state_ = State::kGround;
        }
        return;
      case State::kCsi:
        if (b >= 0x40 && b <= 0x7E) {
          Csi(sequence_, static_cast<char>(b));
          state_ = State::kGround;
        } else {
          sequence_ += static_cast<char>(b);
        }
        return;
      case State::kString:
        if (b == 0x1B) {
          state_ = State::kStringEscape;
        } else {
          sequence_ += static_cast<char>(b);
        }
        return;
      case State::kStringEscape:
        if (b == '\\') {
          Osc(sequence_);
        } else {
          Fault("unterminated OSC " + sequence_);
        }
        state_ = State::kGround;
        return;
      case State::kGround:
        break;
    }
    switch (b) {
      case 0x00:
        if (doorWay_) {
          state_ = State::kLiteral;
        }
        return;
      case 0x07:
        return;
      case 0x08:
        column_ = column_ > 0 ? column_ - 1 : 0;
        return;
      case 0x09:
        column_ = std::min(kScreenColumns - 1, (column_ / 8 + 1) * 8);
        return;
      case 0x0A:
        LineFeed();
        return;
      case 0x0D:
        column_ = 0;
        return;
      case 0x1B:
        state_ = State::kEscape;
        return;
      default:
        if (!cterm_ && (b < 0x20 || b == 0x7F)) {
          char what[16];
          std::snprintf(what, sizeof what, "control %02X", b);
          Fault(what);  // ANSI.SYS-set terminals act on these or drop them (PuTTY does)
          return;
        }
        Put(b);
    }
  }

  void LineFeed() {
    if (row_ + 1 < kScreenRows) {
      ++row_;
      return;
    }
    Fault("scrolled");
    for (int i = 0; i + kScreenColumns < kScreenCells; ++i) {
      screen_.cells[i] = screen_.cells[i + kScreenColumns];
    }
    for (int c = 0; c < kScreenColumns; ++c) {
      screen_.cells[kScreenCells - kScreenColumns + c] = {' ', Attribute()};
    }
  }

  CellAttribute Attribute() const {
    int foreground = Swapped(foreground_) | (bold_ ? 8 : 0);
    int background = Swapped(background_);
    if (reverse_) {
      std::swap(foreground, background);
    }
    return MakeAttribute(foreground, background & 7, blink_);
  }

  void Put(std::uint8_t b) {
    screen_.At(column_ + 1, row_ + 1) = {b, Attribute()};
    last_ = b;
    if (column_ + 1 < kScreenColumns) {
      ++column_;
    } else if (wrap_) {
      column_ = 0;
      LineFeed();
    }
  }

  void Erase(int from, int to) {  // cells [from, to) in the current attribute
    for (int i = from; i < to; ++i) {
      screen_.cells[i] = {' ', Attribute()};
    }
  }

  void Csi(const std::string& parameters, char final) {
    std::string body = parameters;
    char prefix = 0;
    if (!body.empty() && (body[0] == '?' || body[0] == '=')) {
      prefix = body[0];
      body.erase(0, 1);
    }
    std::vector<int> p;
    std::size_t start = 0;
    while (start <= body.size()) {
      const std::size_t end = std::min(body.find(';', start), body.size());
      p.push_back(end > start ? std::stoi(body.substr(start, end - start)) : -1);
      start = end + 1;
    }
    auto at = [&p](std::size_t i, int otherwise) {
      return i < p.size() && p[i] >= 0 ? p[i] : otherwise;
    };
    const int here = row_ * kScreenColumns + column_;
    const std::string whole = "CSI " + parameters + final;
    if (prefix != 0) {
      const int mode = at(0, 0);
      const bool set = final == 'h';
      if (!cterm_ || (final != 'h' && final != 'l' && final != 's' && final != 'u')) {
        Fault(whole);
      } else if (prefix == '?' && mode == 33 && final == 's') {
        savedIce_ = ice_;
      } else if (prefix == '?' && mode == 33 && final == 'u') {
        ice_ = savedIce_;
      } else if (final == 's' || final == 'u') {
        Fault(whole);  // a bare CSI ? u restores every saved mode
      } else if (prefix == '?' && mode == 33) {
        ice_ = set;
      } else if (prefix == '?' && mode == 7) {
        wrap_ = set;
      } else if (prefix == '?' && mode == 25) {
        cursorVisible_ = set;
      } else if (prefix == '=' && mode == 255) {
        doorWay_ = set;
      } else {
        Fault(whole);
      }
      return;
    }
    switch (final) {
      case 'H':
      case 'f':
        row_ = std::clamp(at(0, 1), 1, kScreenRows) - 1;
        column_ = std::clamp(at(1, 1), 1, kScreenColumns) - 1;
        return;
      case 'A':
        row_ = std::max(0, row_ - at(0, 1));
        return;
      case 'B':
        row_ = std::min(kScreenRows - 1, row_ + at(0, 1));
        return;
      case 'C':
        column_ = std::min(kScreenColumns - 1, column_ + at(0, 1));
        return;
      case 'D':
        column_ = std::max(0, column_ - at(0, 1));
        return;
      case 'J':
        if (at(0, 0) == 2) {
          Erase(0, kScreenCells);
          row_ = column_ = 0;
        } else if (at(0, 0) == 0) {
          Erase(here, kScreenCells);
        } else {
          Erase(0, here + 1);
        }
        return;
      case 'K':
        Erase(at(0, 0) == 0 ? here : row_ * kScreenColumns,
              at(0, 0) == 1 ? here + 1 : (row_ + 1) * kScreenColumns);
        return;
      case 'm':
        for (std::size_t i = 0; i < p.size(); ++i) {
          Rendition(at(i, 0));
        }
        return;
      default:
        break;
    }
    if (!cterm_) {
      Fault(whole);
      return;
    }
    switch (final) {
      case 'G':
        column_ = std::clamp(at(0, 1), 1, kScreenColumns) - 1;
        return;
      case 'X':
        Erase(here, std::min(here + at(0, 1), (row_ + 1) * kScreenColumns));
        return;
      case 'b':
        for (int i = at(0, 1); i > 0; --i) {
          Put(last_);
        }
        return;
      default:
        Fault(whole);
    }
  }

  void Rendition(int n) {
    if (n == 0) {
      bold_ = blink_ = reverse_ = false;
      foreground_ = 7;
      background_ = 0;
    } else if (n == 1) {
      bold_ = true;
    } else if (n == 5) {
      blink_ = true;
      if (ice_) {
        Fault("SGR 5 with iCE colours on");
      }
    } else if (n == 7) {
      reverse_ = true;
    } else if (n >= 30 && n <= 37) {
      foreground_ = n - 30;
    } else if (n >= 40 && n <= 47) {
      background_ = n - 40;
    } else {
      Fault("SGR " + std::to_string(n));
    }
  }

  void Osc(const std::string& body) {
    if (!cterm_) {
      Fault("OSC " + body);
    } else if (body == "104") {
      ResetPalette();
    } else if (unsigned index, red, green, blue; std::sscanf(body.c_str(), "4;%u;rgb:%2x/%2x/%2x",
                                                             &index, &red, &green, &blue) == 4 &&
                                                 index < 16 && body.size() == body.find(":") + 9) {
      palette_[index] = {static_cast<int>(red), static_cast<int>(green), static_cast<int>(blue)};
    } else {
      Fault("OSC " + body);
    }
  }

  bool cterm_;
  Screen screen_;
  std::array<std::array<int, 3>, 16> palette_{};
  State state_ = State::kGround;
  std::string sequence_;
  int row_ = 0;
  int column_ = 0;
  std::uint8_t last_ = ' ';
  int foreground_ = 7;
  int background_ = 0;
  bool bold_ = false;
  bool blink_ = false;
  bool reverse_ = false;
  bool wrap_ = true;
  bool cursorVisible_ = true;
  bool doorWay_ = false;
  bool ice_;
  bool savedIce_ = false;
};

}  // namespace velmora
