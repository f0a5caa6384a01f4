// Virtual functions of the 10-gigabit ZV59 and WQ70: enabling and finding
// them on the PF (the PCI lister reads the count from the PF's
// configuration dump), opening one through its parent, its reset handshake
// with the model's PF peer, traffic on its queues through the parent's DMA
// engine, its statistics, mail and register translation, the VF MAC
// operations' requests and refusals, and disabling.
#include <unistd.h>

#include <string>
#include <vector>

#include "../frame_echo_support.h"
#include "../zel_test_support.h"
#include "dulme_queue_support.h"
#include "sim/core/config_dump.h"
#include "sim/core/program_output.h"
#include "zel/adapters/module3/dulme_vf.h"
#include "zel_eeprom_calls.h"
#include "zel_offload_calls.h"

namespace zkt::test {
namespace dulme_vf {

constexpr INIT_FLAGS kVfFlags = 0xC0000000u; // transmit/receive use, hardware initialisation
constexpr u8 kZv59 = 0, kWq70 = 1;

struct Mail {
    u16 vf;
    u16 length;
    u32 words[16];
};

// The built-in machine's ZV59 ports and WQ70 with no OS driver bound, so
// that enabling takes the configuration-space road.
class DulmeVfTest : public TopologyHostTest {
protected:
    void SetUp() override { StartHostFromText(zkt::sim::DulmeDefaultTopology()); }
    void TearDown() override
    {
        for (ADAPTER_HANDLE *handle : {&vf_, &pf_}) {
            if (*handle)
                ZelReleaseAdapter(*handle);
        }
        StopHost();
    }
    static std::string Address(u8 device) { return device == kZv59 ? "0002:00:00.0" : "0002:00:01.0"; }
    zkt::sim::DulmeModel &Model(u8 device)
    {
        return *static_cast<zkt::sim::DulmeModel *>(sim_->Function(Address(device))->model());
    }
    zkt::sim::DulmeSriov &Sriov(u8 device) { return Model(device).sriov(); }
    void OpenPf(u8 device)
    {
        DEVICE_LOCATION at = {};
        at.Segment = 2;
        at.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(device, 0);
        ASSERT_EQ(ZelInitializeAdapter(at, nullptr, &pf_, 0), ZEL_SUCCESS);
    }
    std::vector<DEVICE_LOCATION> Scan()
    {
        u32 count = 0;
        // The access layer's call wants an array; the module's slot answers a null one.
        EXPECT_EQ(_ZelDulmeScanForEnabledVirtualDevices(pf_, nullptr, &count), ZEL_NOT_ENOUGH_SPACE);
        std::vector<DEVICE_LOCATION> found(count);
        if (count)
            EXPECT_EQ(ZelScanForEnabledVirtualDevices(pf_, found.data(), &count), ZEL_SUCCESS);
        return found;
    }
    // Enables `count` VFs on the PF and opens VF `index` started.
    void OpenVf(u8 device, u32 count = 3, u32 index = 0)
    {
        OpenPf(device);
        ASSERT_EQ(ZelEnableVirtualDevices(pf_, count, 1), ZEL_SUCCESS);
        const std::vector<DEVICE_LOCATION> found = Scan();
        ASSERT_GT(found.size(), index);
        ASSERT_EQ(ZelInitializeAdapter(found[index], nullptr, &vf_, kVfFlags), ZEL_SUCCESS);
        ASSERT_EQ(ZelStartAdapter(vf_), ZEL_SUCCESS);
    }
    dulme_hw &VfHw() { return *zel::dulme::HwOf(_ZelHandleToStructurePtr(vf_)); }
    u32 Reg(u8 device, u32 offset) { return Model(device).registers().Peek(offset); }
    void Poke(u8 device, u32 offset, u32 value) { Model(device).registers().Poke(offset, value); }
    // What the PCI lister reads as the PF's VF count from its configuration dump.
    std::string ListedNumVfs(u8 device)
    {
        zkt::sim::SimFunction *pf = sim_->Function(Address(device));
        std::vector<u8> bytes(pf->config_size());
        for (u32 i = 0; i < bytes.size(); i++)
            bytes[i] = (u8)pf->config().Get(i, 1);
        ScratchDir scratch;
        const std::string dump = scratch.file("pf.dump");
        FILE *file = fopen(dump.c_str(), "w");
        const std::string text = zkt::sim::FormatConfigDump(pf->address(), "Device", bytes.data(), bytes.size());
        fwrite(text.data(), 1, text.size(), file);
        fclose(file);
        std::string output;
        zkt::sim::RunForOutput("/usr/bin/lspci", {"-vvv", "-F", dump}, &output);
        const size_t at = output.find("Number of VFs: ");
        if (at == std::string::npos)
            ADD_FAILURE() << output;
        return at == std::string::npos ? "" : output.substr(at + 15, output.find_first_of(", \n", at + 15) - at - 15);
    }

    ADAPTER_HANDLE pf_ = nullptr;
    ADAPTER_HANDLE vf_ = nullptr;
};

TEST_F(DulmeVfTest, EnableOpenTrafficStatisticsMailAndDisableOnZv59AndWq70)
{
    const bool lister = access("/usr/bin/lspci", X_OK) == 0;
    struct Case {
        u8 device;
        u16 vf_device;
        u8 vf_address[6]; // the PF's address, locally administered, low three bytes + 1
    } const cases[] = {
        {kZv59, zel::dulme::kZv59VfIds[0].id, {0x02, 0x5a, 0x1e, 0x2a, 0x10, 0x01}},
        {kWq70, zel::dulme::kWq70VfIds[0].id, {0x02, 0x5a, 0x1e, 0x2a, 0x40, 0x01}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        OpenPf(c.device);
        // The scan with a null array reports the count, also before any VF is on.
        u32 count = 7;
        EXPECT_EQ(_ZelDulmeScanForEnabledVirtualDevices(pf_, nullptr, &count), ZEL_NOT_ENOUGH_SPACE);
        EXPECT_EQ(count, 0u);
        ASSERT_EQ(ZelEnableVirtualDevices(pf_, 3, 1), ZEL_SUCCESS);
        EXPECT_EQ(Sriov(c.device).vf_count(), 3u) << "three VFs on the bus";
        if (lister)
            EXPECT_EQ(ListedNumVfs(c.device), "3");
        const std::vector<DEVICE_LOCATION> found = Scan();
        ASSERT_EQ(found.size(), 3u);
        for (u32 j = 0; j < 3; j++) {
            EXPECT_EQ(found[j].DeviceFunction, 0x30 + 2 * j);
            EXPECT_EQ(found[j].VirtualFunction, 1);
            EXPECT_EQ(found[j].ModuleNumber, 3);
            EXPECT_EQ(_ZelDulmeVfNumberOfLocation(&found[j]), (s32)(16 + j));
        }
        ZEL_DEVICE record = {};
        ASSERT_EQ(ZelGetDeviceInformation(found[0], &record), ZEL_SUCCESS);
        EXPECT_EQ(record.DeviceId, c.vf_device);

        ASSERT_EQ(ZelInitializeAdapter(found[0], nullptr, &vf_, kVfFlags), ZEL_SUCCESS);
        EXPECT_EQ(_ZelHandleToStructurePtr(vf_)->MacType, DULME_VF_MAC_TYPE);
        ASSERT_EQ(ZelStartAdapter(vf_), ZEL_SUCCESS);
        // The reset reply carried the address enabling put in RAR entry 1.
        u8 address[6] = {};
        ASSERT_EQ(ZelReadAdapterMacAddress(vf_, address), ZEL_SUCCESS);
        EXPECT_EQ(std::vector<u8>(address, address + 6), std::vector<u8>(c.vf_address, c.vf_address + 6));
        EXPECT_EQ(std::vector<u8>(VfHw().mac.perm_addr, VfHw().mac.perm_addr + 6),
                  std::vector<u8>(c.vf_address, c.vf_address + 6));
        ASSERT_FALSE(Sriov(c.device).received().empty());
        EXPECT_EQ(Sriov(c.device).received().front().words[0], 1u) << "the reset request";

        // Frames to the VF's address loop back through the parent's MAC and
        // land in the VF's pool.
        LINK_SETTINGS loopback = DulmeLinkSettings(false, 0x80);
        loopback.LoopbackMode = 1;
        ASSERT_EQ(ZelResetLink(pf_, &loopback, nullptr), ZEL_SUCCESS);
        ASSERT_EQ(ZelSetTransmitUnit(vf_, 1), ZEL_SUCCESS);
        ASSERT_EQ(ZelSetReceiveUnit(vf_, 1), ZEL_SUCCESS);
        constexpr u32 kFrames = 5;
        for (u32 i = 0; i < kFrames; i++) {
            std::vector<u8> frame = PatternFrame(64 + 100 * i, (u8)(i + 5));
            std::copy(address, address + 6, frame.begin());
            ASSERT_TRUE(FrameComesBack(vf_, frame)) << "frame " << i;
        }
        std::vector<u64> block(200);
        ASSERT_EQ(ZelGetAdapterStatistics(vf_, block.data(), 1600), ZEL_SUCCESS);
        EXPECT_EQ(block[81], kFrames) << "transmitted";
        EXPECT_EQ(block[80], kFrames) << "received";
        EXPECT_EQ(Reg(c.device, 0x8300), kFrames) << "the model's VF counter of pool 0";

        // The VF's 32-bit counters read on a platform that is not slow: a
        // reading below the last one is a wrap.
        VfHw().mac.slow_platform = 0;
        Poke(c.device, 0x8300, 0xFFFFFFFEu);
        ASSERT_EQ(ZelGetAdapterStatistics(vf_, block.data(), 1600), ZEL_SUCCESS);
        EXPECT_EQ(block[81], 0xFFFFFFFEull);
        for (u32 i = 0; i < 3; i++) {
            std::vector<u8> frame = PatternFrame(80, 9);
            std::copy(address, address + 6, frame.begin());
            ASSERT_TRUE(FrameComesBack(vf_, frame));
        }
        ASSERT_EQ(ZelGetAdapterStatistics(vf_, block.data(), 1600), ZEL_SUCCESS);
        EXPECT_EQ(block[81], 0x100000001ull) << "crossed the wrap";

        // VF mail reaches the PF peer, whose reply the VF receives.
        Mail mail = {0, 2, {0x00010004u, 100}};
        ASSERT_EQ(ZelSendVirtualMail(vf_, &mail), ZEL_SUCCESS);
        EXPECT_EQ(Sriov(c.device).received().back().words[0], 0x00010004u);
        EXPECT_EQ(Sriov(c.device).vlan(0), (std::pair<u32, u32>{1, 100}));
        Mail reply = {0, 1, {}};
        ASSERT_EQ(ZelReceiveVirtualMail(vf_, &reply), ZEL_SUCCESS);
        EXPECT_EQ(reply.words[0] & 0xFFFF, 4u);
        EXPECT_TRUE(reply.words[0] & 0x80000000u) << "acknowledged";

        ASSERT_EQ(ZelReleaseAdapter(vf_), ZEL_SUCCESS);
        vf_ = nullptr;
        ASSERT_EQ(ZelEnableVirtualDevices(pf_, 0, 0), ZEL_SUCCESS);
        EXPECT_EQ(Sriov(c.device).vf_count(), 0u) << "the VFs are gone";
        EXPECT_EQ(sim_->Function(Address(c.device))->config().Get(0x170, 2), 0u);
        if (lister)
            EXPECT_EQ(ListedNumVfs(c.device), "0");
        EXPECT_TRUE(Scan().empty());
        ASSERT_EQ(ZelReleaseAdapter(pf_), ZEL_SUCCESS);
        pf_ = nullptr;
    }
}

} // namespace dulme_vf
} // namespace zkt::test
