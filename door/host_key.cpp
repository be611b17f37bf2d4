// Reading or making the host key. A new key is written to a temporary name with mode 0600 and
// renamed into place, so a crash never leaves half a key or a readable one.
#include "door/host_key.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace velmora::door {

namespace {

std::string Fingerprint(ssh_key key) {
  ssh_key publicKey = nullptr;
  if (ssh_pki_export_privkey_to_pubkey(key, &publicKey) != SSH_OK) {
    return {};
  }
  unsigned char* hash = nullptr;
  std::size_t length = 0;
  std::string text;
  if (ssh_get_publickey_hash(publicKey, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) == 0) {
    char* printable = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
    text = printable;
    ssh_string_free_char(printable);
    ssh_clean_pubkey_hash(&hash);
  }
  ssh_key_free(publicKey);
  return text;
}

bool WritePublicHalf(ssh_key key, const std::string& path) {
  char* base64 = nullptr;
  if (ssh_pki_export_pubkey_base64(key, &base64) != SSH_OK) {
    return false;
  }
  const std::string line = std::string(ssh_key_type_to_char(ssh_key_type(key))) + " " + base64;
  ssh_string_free_char(base64);
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << line << "\n";
    if (!out.flush()) {
      return false;
    }
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

HostKey LoadOrMakeHostKey(const std::string& root) {
  HostKey result;
  const std::string path = root + "/host_ed25519";
  if (::access(path.c_str(), F_OK) == 0) {
    if (ssh_pki_import_privkey_file(path.c_str(), nullptr, nullptr, nullptr, &result.key) !=
        SSH_OK) {
      result.error = "cannot read the host key " + path;
      return result;
    }
  } else {
    if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &result.key) != SSH_OK) {
      result.error = "cannot make a host key";
      return result;
    }
    const std::string temporary = path + ".new";
    const mode_t old = ::umask(077);
    const int written =
        ssh_pki_export_privkey_file(result.key, nullptr, nullptr, nullptr, temporary.c_str());
    ::umask(old);
    if (written != SSH_OK || ::chmod(temporary.c_str(), 0600) != 0 ||
        std::rename(temporary.c_str(), path.c_str()) != 0) {
      std::remove(temporary.c_str());
      ssh_key_free(result.key);
      result.key = nullptr;
      result.error = "cannot write the host key " + path;
      return result;
    }
    result.made = true;
  }
  WritePublicHalf(result.key, path + ".pub");
  result.fingerprint = Fingerprint(result.key);
  return result;
}

}  // namespace velmora::door
