// The key decoder against what terminals send: every byte string decoded whole, byte by byte
// and in odd chunks (terminals and links deliver arbitrary pieces), across the encodings of
// xterm, VTE, rxvt, the Linux console, tmux and the kitty protocol.
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/input_charset.h"

namespace velmora {
namespace {

using Keys = std::vector<KeyStroke>;

KeyStroke X(std::uint8_t scan) { return Extended(scan); }
KeyStroke K(std::uint8_t character, std::uint8_t scan) { return KeyStroke{character, scan}; }

// Feeds the bytes in chunks of the given size (0: all at once), with a few milliseconds
// between chunks, then lets the escape time run out.
Keys Decode(std::string_view bytes, std::size_t chunk = 0, KeyDecoderSettings settings = {}) {
  KeyDecoder decoder(settings);
  Keys out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    decoder.Feed(static_cast<std::uint8_t>(bytes[i]), out);
    if (chunk != 0 && (i + 1) % chunk == 0) {
      decoder.Elapsed(5, out);
    }
  }
  decoder.Elapsed(KeyDecoder::kDefaultEscapeMs, out);
  return out;
}

void FeedAll(KeyDecoder& decoder, std::string_view bytes, Keys& out) {
  for (const char c : bytes) {
    decoder.Feed(static_cast<std::uint8_t>(c), out);
  }
}

}  // namespace

void PrintTo(const KeyStroke& k, std::ostream* os) {
  *os << "(" << int{k.character} << "," << int{k.scan} << ")";
}

namespace {

struct Case {
  std::string bytes;
  Keys keys;
};

void Check(const Case& c) {
  SCOPED_TRACE(testing::PrintToString(c.bytes));
  EXPECT_EQ(Decode(c.bytes), c.keys);
  EXPECT_EQ(Decode(c.bytes, 1), c.keys);
  EXPECT_EQ(Decode(c.bytes, 3), c.keys);
}

TEST(KeyDecoder, DecodesPlainBytesAndControlKeys) {
  const Case cases[] = {
      {"a", {K('a', 30)}},
      {"A", {K('A', 30)}},
      {"1", {K('1', 2)}},
      {" ", {K(' ', 57)}},
      {"\x7f", {K(8, 14)}},  // Backspace
      {"\x08", {K(8, 35)}},  // Ctrl-H, which also acts as Backspace
      {"\r", {K(13, 28)}},
      {"\n", {K(13, 28)}},  // tmux's keypad Enter
      {"\t", {K(9, 15)}},
      {"\x19", {K(25, 21)}},           // Ctrl-Y
      {std::string(1, '\0'), {X(3)}},  // Ctrl-@, never Ctrl-Break
      {"\x03", {kCtrlBreak}},          // the terminal's Ctrl-C is the PC's Ctrl-Break
      {"ab\x1b[Ac", {K('a', 30), K('b', 48), X(72), K('c', 46)}},
  };
  for (const Case& c : cases) {
    Check(c);
  }
}

TEST(KeyDecoder, DecodesCTermKeysAndDoorWayPairs) {
  struct BbsCase {
    std::string bytes;
    Keys cterm;  // in DoorWay mode, as the session holds a CTerm terminal
    Keys other;  // any other terminal
  };
  const std::string nul(1, '\0');
  const BbsCase cases[] = {
      // CTerm's editing keys; the bare CSI @ is no rxvt Ctrl-Shift key.
      {"\x1b[K", {X(79)}, {X(79)}},
      {"\x1b[V", {X(73)}, {X(73)}},
      {"\x1b[U", {X(81)}, {X(81)}},
      {"\x1b[@", {X(82)}, {X(82)}},
      {"\x1b[2@", {X(146)}, {X(146)}},  // rxvt's Ctrl-Shift-Insert stays Ctrl-Insert
      {"\x1b[H", {X(71)}, {X(71)}},
      {"\x1bOP", {X(59)}, {X(59)}},
      {"\x7f", {X(83)}, {K(8, 14)}},     // Delete on CTerm, Backspace elsewhere
      {"\x08", {K(8, 14)}, {K(8, 35)}},  // Backspace on CTerm, Ctrl-H elsewhere
      // DoorWay: 00 and the scan code is the BIOS's pair, Alt-S and the F keys included.
      {nul + "\x1f", {X(0x1F)}, {X(3), K(31, 12)}},
      {nul + "\x3b" + nul + "\x51", {X(0x3B), X(0x51)}, {X(3), K(';', 39), X(3), K('Q', 16)}},
      {nul + "\x86s", {X(0x86), K('s', 31)}, {X(3), K(0x86, 0), K('s', 31)}},
      {nul + "\xff", {}, {X(3), K(0xFF, 0)}},  // no key gives it: dropped
      {nul, {}, {X(3)}},                       // its scan code never came
      // Alt-S without DoorWay still arrives as Esc and s.
      {"\x1bs", {X(0x1F)}, {X(0x1F)}},
      // Typed CP437 bytes are the characters they are.
      {"\x84\xe1", {K(0x84, 0), K(0xE1, 0)}, {K(0x84, 0), K(0xE1, 0)}},
  };
  KeyDecoderSettings cterm{.charset = InputCharsetFor("IBM437"), .cterm = true};
  KeyDecoderSettings other{.charset = InputCharsetFor("IBM437")};
  for (const BbsCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    for (const std::size_t chunk : {0, 1, 3}) {
      EXPECT_EQ(Decode(c.bytes, chunk, cterm), c.cterm);
      EXPECT_EQ(Decode(c.bytes, chunk, other), c.other);
    }
  }
}

TEST(KeyDecoder, DecodesAltAsEscapePrefix) {
  const Case cases[] = {
      {"\x1bs", {X(31)}},  // Alt-S
      {"\x1bS", {X(31)}},  // with Shift or Caps Lock
      {"\x1b"
       "a",
       {X(30)}},
      {"\x1bq", {X(16)}},
      {"\x1bm", {X(50)}},
      {"\x1b"
       "1",
       {X(120)}},
      {"\x1b"
       "0",
       {X(129)}},
      {"\x1b\x7f", {X(14)}},  // Alt-Backspace
      {"\x1b\x08", {X(14)}},
      {"\x1b\x1bx", {K(27, 1), X(45)}},
      {"\x1b\r", {K(27, 1), K(13, 28)}},
      {"\x1b ", {K(' ', 57)}},  // Alt-Space: the BIOS gives the space with its scan code
      {"\x1b!", {X(120)}},      // Alt with a shifted key: the key's Alt code
  };
  for (const Case& c : cases) {
    Check(c);
  }
}

TEST(KeyDecoder, DecodesFunctionKeysInEveryEncoding) {
  const Case cases[] = {
      {"\x1bOP", {X(59)}},    // xterm family
      {"\x1b[11~", {X(59)}},  // rxvt, VT220
      {"\x1b[[A", {X(59)}},   // Linux console
      {"\x1b[P", {X(59)}},    // kitty
      {"\x1bOQ", {X(60)}},     {"\x1b[[B", {X(60)}},   {"\x1bOR", {X(61)}},
      {"\x1b[13~", {X(61)}},   {"\x1bOS", {X(62)}},    {"\x1b[[E", {X(63)}},
      {"\x1b[15~", {X(63)}},   {"\x1b[17~", {X(64)}},  {"\x1b[18~", {X(65)}},
      {"\x1b[19~", {X(66)}},   {"\x1b[20~", {X(67)}},  {"\x1b[21~", {X(68)}},
      {"\x1b[23~", {X(133)}},  {"\x1b[24~", {X(134)}}, {"\x1b[1;2P", {X(84)}},  // Shift-F1
      {"\x1bO2P", {X(84)}},                                                     // Konsole's form
      {"\x1b[25~", {X(86)}},                                                    // rxvt Shift-F3
      {"\x1b[34~", {X(93)}},                                                    // rxvt Shift-F10
      {"\x1b[15;5~", {X(98)}},                                                  // Ctrl-F5
      {"\x1b[15^", {X(98)}},                                                    // rxvt Ctrl-F5
      {"\x1b[23$", {X(135)}},                                                   // rxvt Shift-F11
      {"\x1b[1;7P", {X(104)}},  // Ctrl-Alt-F1: Alt wins
  };
  for (const Case& c : cases) {
    Check(c);
  }
}

TEST(KeyDecoder, DecodesEditingKeysAndTheirFoldedAliases) {
  const Case cases[] = {
      {"\x1b[A", {X(72)}},
      {"\x1bOA", {X(72)}},
      {"\x1b[B", {X(80)}},
      {"\x1b[C", {X(77)}},
      {"\x1b[D", {X(75)}},
      {"\x1bOD", {X(75)}},
      {"\x1b[H", {X(71)}},
      {"\x1bOH", {X(71)}},
      {"\x1b[1~", {X(71)}},
      {"\x1b[7~", {X(71)}},
      {"\x1b[F", {X(79)}},
      {"\x1bOF", {X(79)}},
      {"\x1b[4~", {X(79)}},
      {"\x1b[8~", {X(79)}},
      {"\x1b[5~", {X(73)}},
      {"\x1b[6~", {X(81)}},
      {"\x1b[2~", {X(82)}},
      {"\x1b[3~", {X(83)}},
      {"\x1b[Z", {X(15)}},     // Shift-Tab
      {"\x1b[1;2D", {X(75)}},  // PC Shift leaves a grey key plain
      {"\x1b[d", {X(75)}},     // rxvt Shift-Left
      // The scan codes that the field editor folds onto the keys it knows.
      {"\x1b[21;5~", {X(103)}},    // Ctrl-F10 -> Home
      {"\x1b[21^", {X(103)}},      // rxvt
      {"\x1b[1;3P", {X(104)}},     // Alt-F1 -> Up
      {"\x1b\x1b[11~", {X(104)}},  // rxvt Alt-F1
      {"\x1b[1;3Q", {X(105)}},     // Alt-F2 -> PgUp
      {"\x1b[1;3S", {X(107)}},     // Alt-F4 -> Left
      {"\x1b[17;3~", {X(109)}},    // Alt-F6 -> Right
      {"\x1b[19;3~", {X(111)}},    // Alt-F8 -> End
      {"\x1b[20;3~", {X(112)}},    // Alt-F9 -> Down
      {"\x1b[21;3~", {X(113)}},    // Alt-F10 -> PgDn
      {"\x1b[1;5D", {X(115)}},     // Ctrl-Left -> Delete
      {"\x1bOd", {X(115)}},        // rxvt
      {"\x1b[1;5C", {X(116)}},
      {"\x1b[1;5F", {X(117)}},
      {"\x1b[6;5~", {X(118)}},
      {"\x1b[1;5H", {X(119)}},
      {"\x1b[1;3D", {X(155)}},
      {"\x1b\x1b[D", {X(155)}},  // old Alt-Left
      {"\x1bOp", {K('0', 11)}},  // application keypad
      {"\x1bOM", {K(13, 28)}},
  };
  for (const Case& c : cases) {
    Check(c);
  }
}

TEST(KeyDecoder, DecodesExtendedKeyReports) {
  const Case cases[] = {
      {"\x1b[27u", {K(27, 1)}},
      {"\x1b[115;3u", {X(31)}},
      {"\x1b[115;4u", {X(31)}},
      {"\x1b[115;131u", {X(31)}},     // lock bits cleared
      {"\x1b[127;5u", {K(127, 14)}},  // Ctrl-Backspace, only from unambiguous forms
      {"\x1b[8;5u", {K(127, 14)}},
      {"\x1b[27;5;127~", {K(127, 14)}},
      {"\x1b[27;5;8~", {K(127, 14)}},
      {"\x1b[127;3u", {X(14)}},
      {"\x1b[13u", {K(13, 28)}},
      {"\x1b[9;2u", {X(15)}},
      {"\x1b[121;5u", {K(25, 21)}},  // Ctrl-Y
      {"\x1b[97;5:1u", {K(1, 30)}},  // with an event type
      {"\x1b[99;5u", {kCtrlBreak}},
      {"\x1b[57362;5u", {kCtrlBreak}},  // Ctrl-Pause
      {"\x1b[57361;5u", {X(114)}},      // Ctrl-PrtSc -> Insert
      {"\x1b[57361u", {}},              // PrtSc alone is no key
      {"\x1b[57414u", {K(13, 28)}},     // keypad Enter
      {"\x1b[57399u", {K('0', 11)}},
      {"\x1b[57419u", {X(72)}},
      {"\x1b[233u", {K(0x82, 0)}},  // é as a code point
  };
  for (const Case& c : cases) {
    Check(c);
  }
}

TEST(KeyDecoder, MapsUtf8TextToCodePage437) {
  const Case cases[] = {
      {"\xc3\xa9", {K(0x82, 0)}},           // é
      {"\xc3\x9f", {K(0xE1, 0)}},           // ß
      {"\xce\xb2", {K(0xE1, 0)}},           // β, a look-alike of ß
      {"\xe2\x96\x91", {K(0xB0, 0)}},       // ░
      {"\xc2\xa0", {K(0xFF, 0)}},           // no-break space
      {"\xe2\x8c\x82", {K(0x7F, 0)}},       // ⌂
      {"\xe2\x98\xba", {}},                 // ☺: the picture of 01 is not typeable
      {"\xe2\x82\xac", {}},                 // € has no CP437 form
      {"\xf0\x9f\x98\x80x", {K('x', 45)}},  // nor has an emoji
      {"\xcc\x81", {}},                     // a combining mark
      // Invalid UTF-8 is dropped without taking valid neighbours with it.
      {"\xff"
       "a",
       {K('a', 30)}},
      {"\xc3"
       "a",
       {K('a', 30)}},
      {"\xc0\xaf"
       "b",
       {K('b', 48)}},  // overlong
      {"\xed\xa0\x80"
       "c",
       {K('c', 46)}},  // surrogate
      {"\xe2\x96"
       "d",
       {K('d', 32)}},  // cut short
  };
  for (const Case& c : cases) {
    Check(c);
  }
}

TEST(KeyDecoder, SwallowsRepliesAndUnknownSequences) {
  const Case cases[] = {
      {"\x1b[I", {}},  // focus in
      {"\x1b[O", {}},  // focus out
      {"\x1b[?1;2c", {}},
      {"\x1b[?1u", {}},
      {"\x1b[8;25;80t", {}},
      {"\x1b[E", {}},  // keypad 5
      {"\x1b[99~", {}},
      {"\x1b[>84;0;0c"
       "a",
       {K('a', 30)}},
      {"\x1b["
       "\x01",
       {K(1, 30)}},  // a sequence broken off by a control byte
      // Far longer than any key: swallowed to its final byte, what follows is typed.
      {"\x1b[" + std::string(60, '1') + "~z", {K('z', 44)}},
  };
  for (const Case& c : cases) {
    Check(c);
  }
}

TEST(KeyDecoder, TellsLoneEscFromSequencesByTime) {
  KeyDecoder decoder;
  Keys out;
  decoder.Feed(0x1b, out);
  decoder.Elapsed(KeyDecoder::kDefaultEscapeMs - 1, out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(decoder.Holding());
  EXPECT_EQ(decoder.MillisecondsLeft(), 1);
  decoder.Elapsed(1, out);
  EXPECT_EQ(out, (Keys{K(27, 1)}));
  EXPECT_FALSE(decoder.Holding());

  // ESC and a key within the time: Alt and the key. Two ESCs: two Esc presses.
  out.clear();
  decoder.Feed(0x1b, out);
  decoder.Elapsed(30, out);
  decoder.Feed('s', out);
  EXPECT_EQ(out, (Keys{X(31)}));
  out.clear();
  decoder.Feed(0x1b, out);
  decoder.Feed(0x1b, out);
  decoder.Elapsed(KeyDecoder::kDefaultEscapeMs, out);
  EXPECT_EQ(out, (Keys{K(27, 1), K(27, 1)}));

  // A sequence cut off by the time is dropped; the next key is read afresh.
  out.clear();
  decoder.Feed(0x1b, out);
  decoder.Feed('[', out);
  decoder.Elapsed(KeyDecoder::kDefaultEscapeMs, out);
  decoder.Feed('A', out);
  EXPECT_EQ(out, (Keys{K('A', 30)}));
}

TEST(KeyDecoder, NoticesTheRepliesToTheStartUpQueries) {
  KeyDecoder decoder;
  Keys out;
  FeedAll(decoder, "\x1b[?1036;2$y\x1b[?2004;1$y\x1b[?0u\x1b[?62;c", out);
  EXPECT_TRUE(decoder.protocolOffered);
  EXPECT_TRUE(decoder.attributesAnswered);
  ASSERT_EQ(decoder.modeReports.size(), 2u);
  EXPECT_EQ(decoder.modeReports[0].mode, 1036);
  EXPECT_EQ(decoder.modeReports[0].state, 2);
  EXPECT_EQ(decoder.modeReports[1].mode, 2004);
  EXPECT_EQ(decoder.modeReports[1].state, 1);
  EXPECT_TRUE(out.empty());
}

TEST(KeyDecoder, DeliversAPasteWhole) {
  std::string paste;
  Keys expected;
  for (int i = 0; i < 5000; ++i) {
    paste += static_cast<char>('a' + i % 26);
    expected.push_back(K(static_cast<std::uint8_t>('a' + i % 26), 0));
  }
  Keys out = Decode(paste);
  ASSERT_EQ(out.size(), expected.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    ASSERT_EQ(out[i].character, expected[i].character) << i;
  }
}

TEST(KeyDecoder, SwallowsControlStringsWholeAmidTyping) {
  const std::string longReply = "\x1bP>|" + std::string(5000, 'x') + "\x1b\\";
  const Case cases[] = {
      // A colour report between two typed letters, ended by BEL or by ST.
      {"a\x1b]11;rgb:0000/0000/0000\x07"
       "b",
       {K('a', 30), K('b', 48)}},
      {"a\x1b]11;rgb:0000/0000/0000\x1b\\b", {K('a', 30), K('b', 48)}},
      {"\x1bP>|xterm(379)\x1b\\", {}},        // the terminal's version (DCS)
      {"\x1bP1$r0 q\x1b\\\x1b[A", {X(72)}},   // a settings report, then a key
      {"\x1b_Gi=1;OK\x1b\\z", {K('z', 44)}},  // APC
      {"\x1b^private\x1b\\", {}},             // PM
      {"\x1bXstart of string\x07", {}},       // SOS
      {longReply + "q", {K('q', 16)}},        // whatever its length
      // CAN breaks a string off; ESC and a sequence end it and count.
      {"\x1b]0;title\x18"
       "c",
       {K('c', 46)}},
      {"\x1b]0;title\x1b[B", {X(80)}},
      // Mode reports are replies, not keys.
      {"\x1b[?1036;2$y", {}},
  };
  for (const Case& c : cases) {
    Check(c);
  }

  // A terminal's reply comes whole with its terminator: a string still open when the escape
  // time runs out was typed, Alt and the introducer's key (Alt-Shift-P, Alt-]) and then the
  // keys that followed it, even when they keep coming for a while.
  EXPECT_EQ(Decode("\x1bP"), (Keys{X(25)}));
  EXPECT_EQ(Decode("\x1b]11;rgb:00"),
            (Keys{X(27), K('1', 2), K('1', 2), K(';', 39), K('r', 19), K('g', 34), K('b', 48),
                  K(':', 39), K('0', 11), K('0', 11)}));
  EXPECT_EQ(Decode("\x1bPab\rc", 1), (Keys{X(25), K('a', 30), K('b', 48), K(13, 28), K('c', 46)}));
  EXPECT_EQ(Decode("\x1b_x\xc3\xa9\x1b"), (Keys{X(130), K('x', 45), K(0x82, 0), K(27, 1)}));
  KeyDecoder decoder;
  Keys out;
  FeedAll(decoder, "\x1bP", out);
  for (const char c : std::string_view("hello")) {
    decoder.Elapsed(KeyDecoder::kDefaultEscapeMs - 10, out);
    decoder.Feed(static_cast<std::uint8_t>(c), out);
  }
  EXPECT_TRUE(out.empty());
  decoder.Elapsed(KeyDecoder::kDefaultEscapeMs, out);
  EXPECT_FALSE(decoder.Holding());
  decoder.Feed('!', out);
  EXPECT_EQ(out,
            (Keys{X(25), K('h', 35), K('e', 18), K('l', 38), K('l', 38), K('o', 24), K('!', 2)}));
  // A real reply amid the same typing is still swallowed whole.
  EXPECT_EQ(Decode("x\x1bP>|xterm(379)\x1b\\yz", 1), (Keys{K('x', 45), K('y', 21), K('z', 44)}));
  EXPECT_EQ(Decode("a\x1bP1$r0 q\x1b\\b", 1), (Keys{K('a', 30), K('b', 48)}));
  // Longer than anyone types within the wait: noise, dropped.
  EXPECT_EQ(Decode("\x1b]" + std::string(KeyDecoder::kMaxGivenBack + 1, 'x')), Keys{});
}

// Each key and whether it came inside the paste markers; the bytes fed in chunks of the given
// size (0: all at once), a few milliseconds apart, then the escape time let run out.
struct Marked {
  Keys keys;
  std::vector<bool> pasted;
};

Marked DecodeMarked(std::string_view bytes, std::size_t chunk) {
  KeyDecoder decoder;
  Marked out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    decoder.Feed(static_cast<std::uint8_t>(bytes[i]), out.keys);
    out.pasted.resize(out.keys.size(), decoder.Pasting());
    if (chunk != 0 && (i + 1) % chunk == 0) {
      decoder.Elapsed(5, out.keys);
      out.pasted.resize(out.keys.size(), decoder.Pasting());
    }
  }
  decoder.Elapsed(KeyDecoder::kDefaultEscapeMs, out.keys);
  out.pasted.resize(out.keys.size(), decoder.Pasting());
  EXPECT_FALSE(decoder.Holding());
  return out;
}

TEST(KeyDecoder, MarksPastedKeysAndSwallowsTheMarkers) {
  const std::string equals(40, '=');
  const KeyStroke eq = K('=', 13);
  struct PasteCase {
    const char* name;
    std::string bytes;
    Keys keys;
    std::vector<bool> pasted;
  };
  const PasteCase cases[] = {
      {"a line of forty", "\x1b[200~" + equals + "\x1b[201~", Keys(40, eq),
       std::vector<bool>(40, true)},
      {"typing around it",
       "a\x1b[200~b\x1b[201~c",
       {K('a', 30), K('b', 48), K('c', 46)},
       {false, true, false}},
      // A paste is text: one Enter per line end, tabs as typed; other control bytes and every
      // sequence are dropped, so a pasted Ctrl-C, ESC s or lone ESC does nothing.
      {"lines and an arrow",
       "\x1b[200~x\r\ny\x1b[B\x1b[201~",
       {K('x', 45), K(13, 28), K('y', 21)},
       std::vector<bool>(3, true)},
      {"CR LF, CR and LF line ends",
       "\x1b[200~a\r\nb\rc\nd\r\r\n\n\x1b[201~",
       {K('a', 30), K(13, 28), K('b', 48), K(13, 28), K('c', 46), K(13, 28), K('d', 32), K(13, 28),
        K(13, 28), K(13, 28)},
       std::vector<bool>(10, true)},
      {"a tab and control bytes",
       "\x1b[200~abc\x03"
       "def\t\x19\x7f\x08" +
           std::string(1, '\0') + "g\x1b[201~",
       {K('a', 30), K('b', 48), K('c', 46), K('d', 32), K('e', 18), K('f', 33), K(9, 15),
        K('g', 34)},
       std::vector<bool>(8, true)},
      {"Alt-S, a lone Esc and strings",
       "\x1b[200~a\x1bs\x1b\x1b\x1b]0;t\x07\x1b[1;3Pb\xc3\xa9\x1b[201~",
       {K('a', 30), K('b', 48), K(0x82, 0)},
       std::vector<bool>(3, true)},
      {"a CR at the paste's end, an LF typed after it",
       "\x1b[200~a\r\x1b[201~\n",
       {K('a', 30), K(13, 28), K(13, 28)},
       {true, true, false}},
      {"an empty paste", "\x1b[200~\x1b[201~", {}, {}},
      {"an end without a start", "\x1b[201~z", {K('z', 44)}, {false}},
      // Alt with the markers (rxvt's ESC ESC [) is still a marker, never Alt and a key.
      {"after an Esc", "\x1b\x1b[200~q\x1b[201~", {K('q', 16)}, {true}},
  };
  for (const PasteCase& c : cases) {
    for (const std::size_t chunk : {0, 1, 3, 7}) {
      SCOPED_TRACE(testing::Message() << c.name << ", chunks of " << chunk);
      const Marked got = DecodeMarked(c.bytes, chunk);
      EXPECT_EQ(got.keys, c.keys);
      EXPECT_EQ(got.pasted, c.pasted);
    }
  }
}

TEST(KeyDecoder, EndsAPasteWhoseEndMarkerNeverCame) {
  KeyDecoder decoder;
  Keys out;
  FeedAll(decoder, "\x1b[200~ab", out);
  EXPECT_TRUE(decoder.Pasting());
  decoder.Elapsed(KeyDecoder::kDefaultEscapeMs - 1, out);
  EXPECT_TRUE(decoder.Pasting());  // the rest of a paste may still be on its way
  EXPECT_TRUE(decoder.Holding());  // so the machine wakes to end it
  decoder.Elapsed(1, out);
  EXPECT_FALSE(decoder.Pasting());
  EXPECT_FALSE(decoder.Holding());
  decoder.Feed('c', out);  // typed afterwards: not pasted
  EXPECT_FALSE(decoder.Pasting());
  EXPECT_EQ(out, (Keys{K('a', 30), K('b', 48), K('c', 46)}));

  // A lone Esc held at the end of an open paste is still the Esc key.
  out.clear();
  FeedAll(decoder, "\x1b[200~\x1b", out);
  decoder.Elapsed(KeyDecoder::kDefaultEscapeMs, out);
  EXPECT_EQ(out, (Keys{K(27, 1)}));
  EXPECT_FALSE(decoder.Holding());
}

TEST(KeyDecoder, ReadsEightBitTextInTheLocalesCharacterSet) {
  const KeyDecoderSettings latin1{KeyDecoder::kDefaultEscapeMs, InputCharsetFor("ISO-8859-1")};
  const KeyDecoderSettings ascii{KeyDecoder::kDefaultEscapeMs, InputCharsetFor("ANSI_X3.4-1968")};
  const KeyDecoderSettings utf8{KeyDecoder::kDefaultEscapeMs, InputCharsetFor("UTF-8")};
  const Keys cafe = {K('c', 46), K('a', 30), K('f', 33), K(0x82, 0)};
  struct EightBitCase {
    const char* name;
    KeyDecoderSettings settings;
    std::string bytes;
    Keys keys;
  };
  const EightBitCase cases[] = {
      {"Latin-1", latin1, "caf\xe9", cafe},
      {"Latin-1 at the end of a paste",
       latin1,
       "caf\xe9\r",
       {cafe[0], cafe[1], cafe[2], cafe[3], K(13, 28)}},
      {"Latin-1: C1 controls and signs the PC lacks", latin1, "\x9b\xa4\xbe", {}},
      {"Latin-1 reads no UTF-8", latin1, "\xc4\xa3", {K(0x8E, 0), K(0x9C, 0)}},  // not U+0123
      {"C locale: UTF-8", ascii, "caf\xc3\xa9", cafe},
      {"C locale: Latin-1", ascii, "caf\xe9", cafe},
      {"C locale: Latin-1 before a letter",
       ascii,
       "\xe9t\xe9",
       {K(0x82, 0), K('t', 20), K(0x82, 0)}},
      {"UTF-8 drops what is not UTF-8", utf8, "caf\xe9", {cafe[0], cafe[1], cafe[2]}},
  };
  for (const EightBitCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.bytes, 0, c.settings), c.keys);
    EXPECT_EQ(Decode(c.bytes, 1, c.settings), c.keys);
  }

  // Another 8-bit set goes through iconv: ISO-8859-15 has the euro sign where Latin-1 has the
  // currency sign, and the PC has neither; its 0xE9 is still e acute.
  const KeyDecoderSettings latin9{KeyDecoder::kDefaultEscapeMs, InputCharsetFor("ISO-8859-15")};
  EXPECT_EQ(Decode("\xa4\xe9", 0, latin9), (Keys{K(0x82, 0)}));
  const KeyDecoderSettings koi8{KeyDecoder::kDefaultEscapeMs, InputCharsetFor("KOI8-R")};
  EXPECT_EQ(Decode("\xc1", 0, koi8), Keys{});  // Cyrillic a: no glyph on this PC
  EXPECT_EQ(Decode("\xb3", 0, koi8), Keys{});
}

TEST(KeyDecoder, WaitsLongerForSplitKeysOnARemoteTerminal) {
  struct DelayCase {
    const char* escDelay;
    bool remote;
    int ms;
  };
  const DelayCase delays[] = {
      {nullptr, false, kLocalEscapeMs},
      {nullptr, true, kRemoteEscapeMs},
      {"25", true, 25},
      {"0", false, 0},
      {"1000", false, 1000},
      {"abc", true, kRemoteEscapeMs},
      {"", false, kLocalEscapeMs},
      {"99999", false, kLocalEscapeMs},
      {"-5", false, kLocalEscapeMs},
  };
  for (const DelayCase& d : delays) {
    SCOPED_TRACE(d.escDelay != nullptr ? d.escDelay : "unset");
    EXPECT_EQ(ChooseEscapeMs(d.escDelay, d.remote), d.ms);
  }

  // A Down arrow whose bytes come 80 ms apart over a slow link.
  for (const bool remote : {false, true}) {
    KeyDecoder decoder({ChooseEscapeMs(nullptr, remote), {}});
    Keys out;
    for (const char c : std::string_view("\x1b[B")) {
      decoder.Feed(static_cast<std::uint8_t>(c), out);
      decoder.Elapsed(80, out);
    }
    decoder.Elapsed(kMaxEscapeMs, out);
    EXPECT_EQ(out, remote ? Keys{X(80)} : (Keys{K(27, 1), K('[', 26), K('B', 48)})) << remote;
  }
}

}  // namespace
}  // namespace velmora
