// Saves and figures through the page (VelmoraPage.storeFile, VelmoraPage.storageEstimate).
#include "platform/web/web_host.h"

#include <emscripten.h>

// clang-format off
// Stores the file in IndexedDB and lists it for download; 0 once it is stored, else DOS's
// "disk write error" (101): storage refused or full.
EM_ASYNC_JS(int, velmora_store_file, (const char* name, const std::uint8_t* bytes, int size), {
  return await VelmoraPage.storeFile(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size));
});

// The origin's storage quota and what is left of it, in bytes; -1 for each when the browser
// gives no estimate.
EM_ASYNC_JS(void, velmora_storage_estimate, (double* figures), {
  const estimate = await VelmoraPage.storageEstimate();
  HEAPF64[figures >> 3] = estimate.total;
  HEAPF64[(figures >> 3) + 1] = estimate.free;
});
// clang-format on

namespace velmora {

namespace {
constexpr int kFileNotFound = 2;
}  // namespace

int WebOutputFile::Create(std::string_view name) {
  name_ = name;
  bytes_.clear();
  open_ = true;
  return 0;
}

int WebOutputFile::Write(std::span<const std::uint8_t> bytes) {
  if (!open_) {
    return kFileNotFound;
  }
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return 0;
}

int WebOutputFile::Close() {
  if (!open_) {
    return kFileNotFound;
  }
  open_ = false;
  const int result =
      velmora_store_file(name_.c_str(), bytes_.data(), static_cast<int>(bytes_.size()));
  bytes_.clear();
  return result;
}

DiskFigures WebHost::CurrentDisk() {
  double figures[2] = {-1, -1};
  velmora_storage_estimate(figures);
  return DiskFigures{static_cast<std::int64_t>(figures[0]), static_cast<std::int64_t>(figures[1])};
}

// A browser has no DOS: the page reports the version of every host without DOS.
HostVersion WebHost::Version() { return HostVersion{kNoDosMajorVersion}; }

}  // namespace velmora
