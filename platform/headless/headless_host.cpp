// The in-memory host.
#include "platform/headless/headless_host.h"

#include <cassert>

namespace velmora {

// Gathers a save in memory: Create opens one name at a time, Write appends to a buffer, and Close
// alone puts that buffer into files.
int HeadlessHost::Create(std::string_view name) {
  assert(!open_);
  if (failCreateWith) {
    return *failCreateWith;
  }
  open_ = std::string(name);
  pending_.clear();
  return 0;
}

int HeadlessHost::Write(std::span<const std::uint8_t> bytes) {
  assert(open_);
  // Create does not reset the count, so failWriteNumber can point into a later save.
  if (++writeCount == failWriteNumber) {
    open_.reset();
    return failWriteWith;
  }
  pending_.append(bytes.begin(), bytes.end());
  return 0;
}

int HeadlessHost::Close() {
  assert(open_);
  // Copied first, because the reset destroys the string.
  const std::string name = *open_;
  open_.reset();
  if (failCloseWith) {
    return *failCloseWith;
  }
  files[name] = pending_;
  return 0;
}

std::string HeadlessHost::FileText(const std::string& name) const {
  const auto it = files.find(name);
  return it == files.end() ? std::string() : it->second;
}

}  // namespace velmora
