# ContactAddress, the group's e-mail address on both closing screens and in the request file.
# joinform right-aligns it after 24 characters on a 79-column line (55 at most); orderform types
# it at column 19 before its credit at column 62 (18 at most), so 18 printable ASCII characters
# is the limit for the pair.
set(VELMORA_CONTACT_ADDRESS "hq@velmora.example" CACHE STRING
    "The group's contact address (at most 18 printable ASCII characters)")

string(LENGTH "${VELMORA_CONTACT_ADDRESS}" contact_length)
if(contact_length EQUAL 0 OR contact_length GREATER 18)
  message(FATAL_ERROR "VELMORA_CONTACT_ADDRESS must be 1 to 18 characters long; "
                      "\"${VELMORA_CONTACT_ADDRESS}\" has ${contact_length} (orderform's closing "
                      "screen holds 18, joinform's 55)")
endif()
if(NOT VELMORA_CONTACT_ADDRESS MATCHES "^[ -~]+$")
  message(FATAL_ERROR "VELMORA_CONTACT_ADDRESS may hold printable ASCII characters only")
endif()
string(REPLACE "\\" "\\\\" contact_escaped "${VELMORA_CONTACT_ADDRESS}")
string(REPLACE "\"" "\\\"" contact_escaped "${contact_escaped}")

set(contact_dir ${CMAKE_BINARY_DIR}/generated/contact)
file(CONFIGURE OUTPUT ${contact_dir}/contact_address.h CONTENT
"// Made by the build from the VELMORA_CONTACT_ADDRESS setting.
#pragma once
#include <string_view>
namespace velmora {
inline constexpr std::string_view ContactAddress = \"${contact_escaped}\";
}  // namespace velmora
")
add_library(contact_address INTERFACE)
target_include_directories(contact_address INTERFACE ${contact_dir})
