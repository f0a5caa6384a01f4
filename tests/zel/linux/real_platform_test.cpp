// The real seams, read-only: the system identification, the kernel's
// module and device lists, and a driver device file that is not there.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "os_platform.h"

namespace {

TEST(RealPlatform, ReadsTheKernelsOwnLists)
{
    zel::os::KernelPlatform &kernel = zel::os::RealKernelPlatform();
    zel::os::SystemIdentity identity;
    ASSERT_TRUE(kernel.Identify(&identity));
    EXPECT_FALSE(identity.release.empty());
    EXPECT_FALSE(identity.machine.empty());

    std::vector<std::string> devices;
    ASSERT_TRUE(kernel.CharacterDevices(&devices));
    EXPECT_TRUE(std::any_of(devices.begin(), devices.end(),
                            [](const std::string &line) { return line.find(" mem") != std::string::npos; }));
    std::vector<std::string> modules;
    EXPECT_TRUE(kernel.LoadedModules(&modules) || modules.empty()); // no module support is fine too
    EXPECT_FALSE(kernel.FileExists("/nonexistent/zkt/module.ko"));
    EXPECT_NE(kernel.RemoveFile("/nonexistent/zkt/node"), 0);

    zel::os::DriverTransport &transport = zel::os::RealDriverTransport();
    EXPECT_EQ(transport.Open("/nonexistent/zkt/device", O_RDWR), -1);
}

} // namespace
