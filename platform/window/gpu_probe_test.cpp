// The render node search on folders made for the test.
#include "platform/window/gpu_probe.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace velmora {
namespace {

TEST(GpuProbe, FindsARenderNodeThisProcessMayOpen) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("gpu_probe_test." + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  EXPECT_FALSE(HasRenderNode(dir.string()));
  EXPECT_FALSE(HasRenderNode((dir / "absent").string()));
  std::ofstream(dir / "card0").put('\0');  // a display node alone: no drawing on the GPU
  EXPECT_FALSE(HasRenderNode(dir.string()));
  std::ofstream(dir / "renderD128").put('\0');
  EXPECT_TRUE(HasRenderNode(dir.string()));
  if (::geteuid() != 0) {  // root opens it whatever its mode
    ::chmod((dir / "renderD128").c_str(), 0444);
    EXPECT_FALSE(HasRenderNode(dir.string()));
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace velmora
