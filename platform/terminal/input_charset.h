// How the bytes typed on this terminal are read, from the locale's character set
// (nl_langinfo(CODESET)): UTF-8; an 8-bit set such as ISO-8859-1, byte by byte through iconv;
// or, in the C locale's ASCII, UTF-8 where the bytes form it and Latin-1 where they do not
// (the shell says nothing there of what the terminal sends, and both are common).
#pragma once

#include <string_view>

#include "platform/terminal/key_decoder.h"

namespace velmora {

InputCharset InputCharsetFor(std::string_view codeset);

}  // namespace velmora
