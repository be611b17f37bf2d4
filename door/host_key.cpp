// Reading or making the host key, every file opened relative to ROOT and never through a
// symbolic link. A new key is written whole, with mode 0600, under a name of this process's
// own, then linked to host_ed25519: link() fails when the name exists, so when several doors
// start at once exactly one key wins and the others read it. A key file that others may read,
// or anything but a regular file, is refused as sshd refuses it.
#include "door/host_key.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "door/root_folder.h"

namespace velmora::door {

namespace {

constexpr const char* kKeyName = "host_ed25519";
constexpr const char* kPublicName = "host_ed25519.pub";
constexpr std::size_t kMaxKeyFile = 16 * 1024;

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

// A name no other process uses: the pid and random bits.
std::string TemporaryName(const char* base) {
  unsigned long long bits = 0;
  (void)!::getrandom(&bits, sizeof bits, 0);
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ".%d.%016llx.tmp", static_cast<int>(::getpid()), bits);
  return std::string(base) + suffix;
}

bool WriteAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// A new file under a temporary name holding `text`, written and synced; the name or empty.
std::string WriteTemporary(int root, const char* base, const std::string& text, mode_t mode) {
  const std::string name = TemporaryName(base);
  const int fd =
      ::openat(root, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    return {};
  }
  const bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) {
    ::unlinkat(root, name.c_str(), 0);
    return {};
  }
  return name;
}

enum class Read { Done, Missing, Failed };

Read ReadKey(int root, const std::string& path, HostKey* result) {
  // Non-blocking, so a FIFO in its place cannot hold the start up.
  const int fd = ::openat(root, kKeyName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      return Read::Missing;
    }
    result->error = "cannot read the host key " + path + ": " +
                    (errno == ELOOP ? std::string("it is a symbolic link") : std::strerror(errno));
    return Read::Failed;
  }
  struct stat info {};
  std::string text;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    result->error = "refusing the host key " + path + ": not a regular file";
  } else if ((info.st_mode & 077) != 0) {
    result->error = "refusing the host key " + path + ": mode " + Octal(info.st_mode) +
                    " lets others read it; it must be 0600 (chmod 600, or remove it for a new one)";
  } else if (info.st_uid != ::geteuid()) {
    result->error = "refusing the host key " + path + ": it belongs to uid " +
                    std::to_string(info.st_uid) + ", not to the door's uid " +
                    std::to_string(::geteuid());
  } else if (info.st_size <= 0 || info.st_size > static_cast<off_t>(kMaxKeyFile)) {
    result->error = "cannot read the host key " + path + ": " + std::to_string(info.st_size) +
                    " bytes is no key";
  } else {
    text.resize(static_cast<std::size_t>(info.st_size));
    if (::pread(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()) ||
        ssh_pki_import_privkey_base64(text.c_str(), nullptr, nullptr, nullptr, &result->key) !=
            SSH_OK) {
      result->error = "cannot read the host key " + path;
    }
  }
  ::close(fd);
  return result->error.empty() ? Read::Done : Read::Failed;
}

// Makes a key and links it into place. When another process's key got there first, `result`
// is left as it was, for that key to be read.
void MakeKey(int root, const std::string& path, HostKey* result) {
  ssh_key key = nullptr;
  char* text = nullptr;
  if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key) != SSH_OK ||
      ssh_pki_export_privkey_base64(key, nullptr, nullptr, nullptr, &text) != SSH_OK) {
    ssh_key_free(key);
    result->error = "cannot make a host key";
    return;
  }
  const std::string temporary = WriteTemporary(root, kKeyName, text, 0600);
  ssh_string_free_char(text);
  const bool linked =
      !temporary.empty() && ::linkat(root, temporary.c_str(), root, kKeyName, 0) == 0;
  const int linkError = errno;
  if (!temporary.empty()) {
    ::unlinkat(root, temporary.c_str(), 0);
  }
  if (linked) {
    result->key = key;
    result->made = true;
    return;
  }
  ssh_key_free(key);
  if (temporary.empty() || linkError != EEXIST) {
    result->error = "cannot write the host key " + path + ": " +
                    std::strerror(temporary.empty() ? errno : linkError);
  }
}

// The public half, for clients' known_hosts; replaced by rename, which never follows a link.
void WritePublicHalf(int root, ssh_key key) {
  char* base64 = nullptr;
  if (ssh_pki_export_pubkey_base64(key, &base64) != SSH_OK) {
    return;
  }
  const std::string line =
      std::string(ssh_key_type_to_char(ssh_key_type(key))) + " " + base64 + "\n";
  ssh_string_free_char(base64);
  const std::string temporary = WriteTemporary(root, kPublicName, line, 0644);
  if (!temporary.empty() && ::renameat(root, temporary.c_str(), root, kPublicName) != 0) {
    ::unlinkat(root, temporary.c_str(), 0);
  }
}

}  // namespace

HostKey LoadOrMakeHostKey(int root, const std::string& rootPath) {
  HostKey result;
  const std::string path = rootPath + "/" + kKeyName;
  // A second round only when another door linked its key between our look and our link.
  for (int round = 0; round < 2 && result.key == nullptr && result.error.empty(); ++round) {
    if (ReadKey(root, path, &result) == Read::Missing) {
      MakeKey(root, path, &result);
    }
  }
  if (result.key == nullptr) {
    if (result.error.empty()) {
      result.error = "cannot read the host key " + path;
    }
    return result;
  }
  WritePublicHalf(root, result.key);
  result.fingerprint = Fingerprint(result.key);
  return result;
}

}  // namespace velmora::door
