// The FreeBSD stand-in on its own: the pci(4) listing in pieces with bound
// drivers' names and units, the checks of its configuration and memory
// requests, /dev/zel and the programs it knows.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "freebsd_records.h"
#include "sim/freebsd/freebsd_standin.h"

namespace zkt::test {
namespace {

// The tests depend on the order and content of these four sections. The first function has no
// driver, the two bound to pyrk become units 0 and 1 in listing order, and the last one carries an
// explicit domain, 2, where the others leave it out.
const char kTwoBoundPorts[] = R"(function 00:00.0
  ids 0x1e5a 0x0c00 0x1e5a 0x0000
  class 0x060000
function 00:03.0
  ids 0x1e5a 0x1001 0x1e5a 0x0001
  class 0x020000
  driver pyrk
function 00:03.1
  ids 0x1e5a 0x1001 0x1e5a 0x0001
  class 0x020000
  driver pyrk
function 0002:00:00.0
  ids 0x1e5a 0x2002 0x1e5a 0x0001
  class 0x020000
)";

class StandInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        host_ = zkt::sim::InstallFreeBsdTopology(kTwoBoundPorts, &error);
        ASSERT_NE(host_, nullptr) << error;
        pci_ = host_->Open("/dev/pci", O_RDWR);
        // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown, so
        // the bodies can use host_ and pci_ unchecked.
        ASSERT_GT(pci_, 0);
    }
    void TearDown() override { zkt::sim::UninstallFreeBsd(); }

    zkt::sim::FreeBsdStandIn *host_ = nullptr;
    int pci_ = -1;
};

TEST_F(StandInTest, ListsInPiecesWithDriversAndDomains)
{
    // Room for two entries against four functions forces the listing into exactly two calls.
    BSD_PCI_CONF matches[2] = {};
    BSD_PCI_CONF_IO io = {};
    io.match_buf_len = sizeof(matches);
    io.matches = matches;
    ASSERT_EQ(host_->Ioctl(pci_, BSD_PCIOCGETCONF, &io), 0);
    EXPECT_EQ(io.status, BSD_PCI_GETCONF_MORE_DEVS);
    ASSERT_EQ(io.num_matches, 2u);
    EXPECT_EQ(matches[1].pc_sel.pc_dev, 3);
    EXPECT_STREQ(matches[1].pd_name, "pyrk");
    EXPECT_EQ(matches[1].pd_unit, 0u);
    EXPECT_EQ(matches[1].pc_vendor, 0x1e5a);
    EXPECT_EQ(matches[1].pc_device, 0x1001);
    EXPECT_EQ(matches[1].pc_class, 0x02);
    EXPECT_STREQ(matches[0].pd_name, "");

    // The same io goes in again untouched, because the offset and generation left in it by the
    // first call say where to continue. Clearing it here would start the list over.
    ASSERT_EQ(host_->Ioctl(pci_, BSD_PCIOCGETCONF, &io), 0);
    EXPECT_EQ(io.status, BSD_PCI_GETCONF_LAST_DEVICE);
    ASSERT_EQ(io.num_matches, 2u);
    EXPECT_STREQ(matches[0].pd_name, "pyrk");
    EXPECT_EQ(matches[0].pd_unit, 1u);
    EXPECT_EQ(matches[1].pc_sel.pc_domain, 2u);

    // A continuation from another generation of the list is refused.
    io.offset = 1;
    io.generation = 999;
    // The ioctl itself succeeds; the stale generation is reported only through the status field.
    ASSERT_EQ(host_->Ioctl(pci_, BSD_PCIOCGETCONF, &io), 0);
    EXPECT_EQ(io.status, BSD_PCI_GETCONF_LIST_CHANGED);
    // A pattern count, by contrast, fails the request as a whole.
    io.num_patterns = 1;
    EXPECT_EQ(host_->Ioctl(pci_, BSD_PCIOCGETCONF, &io), -1);
}

TEST_F(StandInTest, ConfigurationRequestsAreChecked)
{
    // An access must be 1, 2 or 4 bytes wide, aligned to its width and inside the 256 bytes of
    // configuration space. So 2 bytes at 0x0A are served, 4 bytes at 2 are not, and 0xFF is the
    // last byte that can be read. An absent device gives ENODEV rather than EINVAL.
    const struct {
        u8 device;
        s32 reg;
        s32 width;
        int error; // 0: served
    } cases[] = {
        {3, 0, 4, 0}, {3, 0x0A, 2, 0}, {3, 0xFF, 1, 0}, {3, 2, 4, EINVAL},
        {3, 0, 3, EINVAL}, {3, 0x100, 4, EINVAL}, {9, 0, 4, ENODEV},
    };
    for (const auto &c : cases) {
        BSD_PCI_IO io = {};
        io.pi_sel.pc_dev = c.device;
        io.pi_reg = c.reg;
        io.pi_width = c.width;
        // A call that succeeds need not touch errno, so a value left by the row before would fail
        // the comparison with 0.
        errno = 0;
        const int result = host_->Ioctl(pci_, BSD_PCIOCREAD, &io);
        EXPECT_EQ(result, c.error ? -1 : 0) << c.reg;
        EXPECT_EQ(errno, c.error) << c.reg;
    }
    BSD_PCI_IO io = {};
    io.pi_sel.pc_dev = 3;
    io.pi_width = 4;
    ASSERT_EQ(host_->Ioctl(pci_, BSD_PCIOCREAD, &io), 0);
    // Register 0 holds the vendor in its low half and the device in its high half: 0x1e5a and
    // 0x1001 read as 0x10011e5a.
    EXPECT_EQ(io.pi_data, 0x10011e5au);
}

TEST_F(StandInTest, MemoryDriverAndPrograms)
{
    const int mem = host_->Open("/dev/mem", O_RDWR);
    ASSERT_GT(mem, 0);
    EXPECT_EQ(host_->Map(mem, 4096, 8), nullptr); // offsets are page-aligned
    void *window = host_->Map(mem, 4096, 0xF0000000);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(host_->Load32(window), 0xFFFFFFFFu); // nothing decodes there
    // The length must be the one that was mapped; the refused call leaves the window in place for
    // the correct one below.
    EXPECT_EQ(host_->Unmap(window, 8192), -1);
    EXPECT_EQ(host_->Unmap(window, 4096), 0);
    // Port I/O requests are not served on a /dev/mem descriptor.
    EXPECT_EQ(host_->Ioctl(mem, BSD_IODEV_PIO, nullptr), -1);

    EXPECT_EQ(host_->Open("/dev/zel", O_RDWR), -1); // no module yet
    EXPECT_EQ(host_->Run({"/sbin/kldload", "/boot/kernel/ovkfreebsd.ko"}, nullptr), 0);
    const int zel = host_->Open("/dev/zel", O_RDWR);
    ASSERT_GT(zel, 0);
    u8 block[ZEL_BSD_REQUEST_SIZE] = {};
    EXPECT_EQ(host_->Ioctl(zel, ZEL_BSD_REQUEST_CODE(4), block), -1);
    EXPECT_EQ(host_->Run({"/sbin/kldload", "/boot/kernel/ovkfreebsd.ko"}, nullptr), 1); // loaded already
    EXPECT_EQ(host_->Run({"/usr/bin/nosuch", "pyrk0"}, nullptr), -1);                  // not a program here
    // The count is taken after three Run calls and includes the two that did not return 0, so the
    // unknown program is recorded too.
    EXPECT_EQ(host_->programs_run.size(), 3u);
    std::string listing;
    EXPECT_EQ(host_->Run({"/sbin/kldstat"}, &listing), 0);
    EXPECT_NE(listing.find("ovkfreebsd.ko"), std::string::npos);
}

// The stand-in builds every machine ZKT_SIMULATION names as the Linux
// programs do: the simulator model's machine and the named machines were
// taken for paths of topology files, which no such file answered.
TEST(StandInSelection, TakesTheMachinesZktSimulationNames)
{
    struct Case {
        const char *selection;
        const char *location; // a function the machine has
        size_t functions;
    };
    const Case cases[] = {
        {"default", "0004:01:00.0", 21},
        {"traxim", "0004:00:01.0", 1},
        {"tirhaven", "0003:01:00.0", 2},
        {"kzq7x", "0005:00:02.0", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selection);
        // The selection is read at installation, so it has to be set first. Each pass installs
        // over the previous machine without uninstalling it.
        setenv("ZKT_SIMULATION", c.selection, 1);
        std::string error;
        ASSERT_NE(zkt::sim::InstallFreeBsd(&error), nullptr) << error;
        EXPECT_EQ(zkt::sim::Current()->machine.Functions().size(), c.functions);
        EXPECT_NE(zkt::sim::Current()->Function(c.location), nullptr);
    }
    setenv("ZKT_SIMULATION", "nosuch", 1);
    std::string error;
    EXPECT_EQ(zkt::sim::InstallFreeBsd(&error), nullptr);
    // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
    // rest of the message free.
    EXPECT_EQ(error.rfind("ZKT_SIMULATION: no machine is named \"nosuch\"", 0), 0u) << error;
    // The environment belongs to the whole process; a selection left behind would reach later
    // tests.
    unsetenv("ZKT_SIMULATION");
    zkt::sim::UninstallFreeBsd();
}

} // namespace
} // namespace zkt::test
