// The server's Ed25519 host key in ROOT/host_ed25519 (mode 0600, with the public half beside
// it as host_ed25519.pub): made on the first start, read on later ones. Several doors may start
// at once on one ROOT: exactly one key is made, and every door uses it.
#pragma once

#include <libssh/libssh.h>

#include <string>

namespace velmora::door {

struct HostKey {
  ssh_key key = nullptr;    // owned by the caller (ssh_key_free), or handed to an ssh_bind
  std::string fingerprint;  // "SHA256:..."
  bool made = false;        // true when this start made it
  std::string error;        // set when neither reading nor making worked
};

// `root` is ROOT's descriptor; `rootPath` names it in messages.
HostKey LoadOrMakeHostKey(int root, const std::string& rootPath);

}  // namespace velmora::door
