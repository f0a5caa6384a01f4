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
#include "../kernel_vf_count_support.h"
#include "../zel_test_support.h"
#include "dulme_queue_support.h"
#include "sim/core/config_dump.h"
#include "sim/core/heap_shortage.h"
#include "sim/core/program_output.h"
#include "zel/adapters/module3/dulme_vf.h"
#include "zel/adapters/module3/shared/dulme_osdep.h"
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
        if (count) {
            EXPECT_EQ(ZelScanForEnabledVirtualDevices(pf_, found.data(), &count), ZEL_SUCCESS);
        }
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
        // The PF's address, locally administered, low three bytes + 1: the
        // VFs' addresses stay in the local address space and keep the maker's
        // OUI, rather than adding the VF's index to byte 2 of the OUI and so
        // claiming an address out of another maker's block.
        u8 vf_address[6];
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
        if (lister) {
            EXPECT_EQ(ListedNumVfs(c.device), "3");
        }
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
        if (lister) {
            EXPECT_EQ(ListedNumVfs(c.device), "0");
        }
        EXPECT_TRUE(Scan().empty());
        ASSERT_EQ(ZelReleaseAdapter(pf_), ZEL_SUCCESS);
        pf_ = nullptr;
    }
}

// The next address of a packed list, for the multicast update.
u8 *NextAddress(dulme_hw *, u8 **cursor, u32 *pool)
{
    u8 *address = *cursor;
    *cursor += 6;
    *pool = 0;
    return address;
}

// The VF's requests reach the PF peer; a refusing peer leaves the permanent
// address in place, a silent one or one holding the PF lock fails the exchange.
// The PF's configuration space cannot be read: enabling and disabling fail
// with the read's own status and change nothing. They answered "not enough
// space", the status of a buffer that could not be had, for a failed read.
// A VF open that cannot have its private record or its queue arrays is
// refused with 0xC86A2013 and leaves nothing open: the same VF then opens
// and starts as usual.
TEST_F(DulmeVfTest, AVfOpenWithoutMemoryForItsRecordsIsRefusedAndTheNextOneWorks)
{
    const struct {
        const char *name;
        u32 size;
    } rows[] = {
        {"private record", (u32)sizeof(DULME_PRIVATE)},
        {"transmit queue array", (u32)sizeof(TX_QUEUE_CONTROL)},
        {"receive queue array", (u32)sizeof(RX_QUEUE_CONTROL)},
    };
    OpenPf(kZv59);
    ASSERT_EQ(ZelEnableVirtualDevices(pf_, 1, 1), ZEL_SUCCESS);
    const std::vector<DEVICE_LOCATION> found = Scan();
    ASSERT_EQ(found.size(), 1u);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        STATUS_CODE status = 0;
        {
            zkt::sim::HeapShortage shortage(row.size);
            status = ZelInitializeAdapter(found[0], nullptr, &vf_, kVfFlags);
            EXPECT_GT(shortage.refused(), 0u);
        }
        EXPECT_EQ(status, ZEL_RESOURCE_ALLOCATION_FAILED);
        if (status == ZEL_SUCCESS) {
            ZelReleaseAdapter(vf_);
        }
        vf_ = nullptr;
        ASSERT_EQ(ZelInitializeAdapter(found[0], nullptr, &vf_, kVfFlags), ZEL_SUCCESS);
        EXPECT_EQ(ZelStartAdapter(vf_), ZEL_SUCCESS);
        EXPECT_EQ(ZelReleaseAdapter(vf_), ZEL_SUCCESS);
        vf_ = nullptr;
    }
}

TEST_F(DulmeVfTest, AnUnreadableConfigurationSpaceFailsWithTheReadsStatus)
{
    using Access = zkt::sim::Faults::Access;
    OpenPf(kZv59);
    zkt::sim::Faults &faults = Model(kZv59).injected_faults();
    DEVICE_LOCATION at = {};
    at.Segment = 2;
    u32 dword = 0;
    faults.FailRegisters(zkt::sim::Faults::kConfigSpace, 0x170, 0x170, Access::Read, 1);
    const STATUS_CODE unreadable = ZelReadPciExConfig32(at, 0x170 / 4, &dword);
    ASSERT_NE(unreadable, ZEL_SUCCESS);
    for (u8 enable : {u8{1}, u8{0}}) {
        if (!enable) {
            ASSERT_EQ(ZelEnableVirtualDevices(pf_, 3, 1), ZEL_SUCCESS);
        }
        faults.FailRegisters(zkt::sim::Faults::kConfigSpace, 0x170, 0x170, Access::Read, 1);
        EXPECT_EQ(ZelEnableVirtualDevices(pf_, 3, enable), unreadable) << (int)enable;
        EXPECT_EQ(Sriov(kZv59).vf_count(), enable ? 0u : 3u) << (int)enable;
        EXPECT_EQ(Scan().size(), enable ? 0u : 3u) << (int)enable;
    }
    ASSERT_EQ(ZelEnableVirtualDevices(pf_, 0, 0), ZEL_SUCCESS);
}

TEST_F(DulmeVfTest, PhysicalFunctionMailReachesTheVfAndWaitsOnItsCauseBit)
{
    OpenVf(kZv59);
    // The PF's mail reaches the opened VF.
    Mail out = {0, 2, {0x00000123u, 0xABCD}};
    ASSERT_EQ(ZelSendVirtualMail(pf_, &out), ZEL_SUCCESS);
    Mail in = {0, 2, {}};
    ASSERT_EQ(ZelReceiveVirtualMail(vf_, &in), ZEL_SUCCESS);
    EXPECT_EQ(in.words[0], 0x123u);
    EXPECT_EQ(in.words[1], 0xABCDu);
    // A message that is pending while the PF holds the buffer cannot be
    // read: the VF's receive fails as the PF's own receive does, instead of
    // answering success with the record untouched.
    out.words[0] = 0x456u;
    ASSERT_EQ(ZelSendVirtualMail(pf_, &out), ZEL_SUCCESS);
    Sriov(kZv59).SetPeer(zkt::sim::DulmeSriov::Peer::HoldingLock);
    in = Mail{0, 2, {0xEEEEu}};
    EXPECT_EQ(ZelReceiveVirtualMail(vf_, &in), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(in.words[0], 0xEEEEu);
    Sriov(kZv59).SetPeer(zkt::sim::DulmeSriov::Peer::Answering);

    // Receiving for VF 33 looks at bit 1 of 0x0710 only: clear, 1000 polls
    // 5 ms apart end in a time-out; set, VF 33's buffer is read.
    Poke(kZv59, 0x13000 + 64 * 33, 0x3333);
    const u64 before = sim_->clock.Peek();
    Mail mail = {33, 1, {}};
    EXPECT_EQ(ZelReceiveVirtualMail(pf_, &mail), 0xC86A0004u);
    EXPECT_GE(sim_->clock.Peek() - before, 5000000000ull);
    Poke(kZv59, 0x0710, 0x2);
    ASSERT_EQ(ZelReceiveVirtualMail(pf_, &mail), ZEL_SUCCESS);
    EXPECT_EQ(mail.words[0], 0x3333u);
}

TEST_F(DulmeVfTest, VfRequestsAndTheirRefusals)
{
    OpenVf(kZv59);
    dulme_hw &hw = VfHw();
    zkt::sim::DulmeSriov &peer = Sriov(kZv59);

    // 40 multicast addresses: 30 hashes and the count 30 in word 0.
    std::vector<u8> list(40 * 6);
    for (u32 i = 0; i < list.size(); i++)
        list[i] = (u8)(i % 6 == 0 ? 0x01 : i * 7);
    ASSERT_EQ(dulme_update_mc_addr_list_vf(&hw, list.data(), 40, NextAddress, false), DULME_OK);
    EXPECT_EQ(peer.received().back().words[0], 30u << 16 | 3);
    const std::vector<u16> hashes = peer.multicast_hashes(0);
    ASSERT_EQ(hashes.size(), 30u);
    EXPECT_EQ(hashes[0], (u16)dulme_mta_vector(&hw, &list[0]));
    EXPECT_EQ(hashes[29], (u16)dulme_mta_vector(&hw, &list[29 * 6])) << "words past the fourth reach the PF";

    u8 wanted[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    ASSERT_EQ(dulme_set_rar_vf(&hw, 0, wanted, 0, 1), DULME_OK);
    EXPECT_EQ(Reg(kZv59, 0x5408), 0x33221102u) << "the peer put the address in the VF's entry";
    EXPECT_EQ(dulme_set_vfta_vf(&hw, 12, 0, true, false), DULME_OK);
    EXPECT_EQ(dulmevf_set_uc_addr_vf(&hw, 2, wanted), DULME_OK);

    peer.SetPeer(zkt::sim::DulmeSriov::Peer::Refusing);
    const std::vector<u8> permanent(hw.mac.perm_addr, hw.mac.perm_addr + 6);
    memcpy(hw.mac.addr, wanted, 6);
    EXPECT_EQ(dulme_set_rar_vf(&hw, 0, wanted, 0, 1), DULME_ERR_MAILBOX);
    EXPECT_EQ(std::vector<u8>(hw.mac.addr, hw.mac.addr + 6), permanent) << "the permanent address comes back";
    EXPECT_EQ(dulmevf_set_uc_addr_vf(&hw, 2, wanted), DULME_ERR_REFUSED);
    EXPECT_EQ(dulme_set_vfta_vf(&hw, 12, 0, true, false), (s32)0x40000000) << "the refused bit as the status";
    // A refused reset keeps the addresses and still takes the filter type.
    Poke(kZv59, 0x5090, 2);
    ASSERT_EQ(dulme_reset_hw_vf(&hw), DULME_OK);
    EXPECT_EQ(std::vector<u8>(hw.mac.perm_addr, hw.mac.perm_addr + 6), permanent);
    EXPECT_EQ(hw.mac.mc_filter_type, 2u);

    struct Failing {
        zkt::sim::DulmeSriov::Peer peer;
        const char *why;
    } const failing[] = {
        {zkt::sim::DulmeSriov::Peer::Silent, "no acknowledgement"},
        {zkt::sim::DulmeSriov::Peer::HoldingLock, "the VF never gets the buffer"},
    };
    for (const Failing &f : failing) {
        peer.SetPeer(f.peer);
        const size_t heard = peer.received().size();
        EXPECT_EQ(dulme_set_rar_vf(&hw, 0, wanted, 0, 1), DULME_ERR_MAILBOX) << f.why;
        EXPECT_EQ(peer.received().size(), heard) << f.why;
    }
}

// The VF's link check: time-out 0 is always link down; on a ZV59 VF a link
// bit that drops in any of the five re-reads is link down; a steady link with
// the PF clear to send is up at 10 Gb/s.
TEST_F(DulmeVfTest, VfLinkCheckRereadsTheLinkAndAsksTheMailbox)
{
    OpenVf(kZv59);
    dulme_hw &hw = VfHw();
    u32 speed = 0;
    bool up = true;
    const u32 timeout = hw.mbx.timeout;
    hw.mbx.timeout = 0;
    ASSERT_EQ(dulme_check_mac_link_vf(&hw, &speed, &up, false), DULME_OK);
    EXPECT_FALSE(up) << "time-out 0";
    hw.mbx.timeout = timeout;

    zkt::sim::RegisterFile &r = Model(kZv59).registers();
    for (u32 good_reads : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(good_reads);
        u32 reads = 0;
        r.OnRead(0x42A4, [&reads, good_reads](u64, u32) { return ++reads <= good_reads ? 0x70000000u : 0u; });
        r.Poke(0x13000, 0x20000000u); // the PF's last word: clear to send
        hw.mac.get_link_status = true;
        up = false;
        ASSERT_EQ(dulme_check_mac_link_vf(&hw, &speed, &up, false), DULME_OK);
        EXPECT_EQ(up, good_reads == 6) << "the first read and five re-reads";
        EXPECT_EQ(reads, good_reads == 6 ? 6u : good_reads + 1);
        if (good_reads == 6) {
            EXPECT_EQ(speed, 0x80u);
        }
    }
    r.OnRead(0x42A4, [](u64, u32 value) { return value; });
}

// The VF's registers through its parent, start once, the statistics' buffer
// rules, the link change per VF, and mail that nobody answers.
// The VF's first reset waits out the PF's reset indication for at most 200
// re-checks; the last of them ends the wait whatever it finds, so a PF that
// is that slow is not sent the reset request.
// The start's function-level reset of a VF is set into its control as
// read: a control that could not be read starts no reset (written from
// nothing, its other bits would be cleared).
TEST_F(DulmeVfTest, AnUnreadVfControlStartsNoReset)
{
    OpenPf(kZv59);
    ASSERT_EQ(ZelEnableVirtualDevices(pf_, 3, 1), ZEL_SUCCESS);
    const std::vector<DEVICE_LOCATION> found = Scan();
    ASSERT_FALSE(found.empty());
    ASSERT_EQ(ZelInitializeAdapter(found[0], nullptr, &vf_, kVfFlags), ZEL_SUCCESS);
    constexpr u32 kVf0Control = 0x0300; // VF 0's control in the parent's space
    Poke(kZv59, kVf0Control, 0x00001234u);
    Model(kZv59).injected_faults().FailRegisters(0, kVf0Control, kVf0Control + 3, zkt::sim::Faults::Access::Read);
    (void)ZelStartAdapter(vf_);
    EXPECT_EQ(Model(kZv59).injected_faults().RegisterFaultsLeft(0, kVf0Control), 0u);
    EXPECT_EQ(Reg(kZv59, kVf0Control), 0x00001234u);
}

// The receive defaults put the buffer size and descriptor type into the
// VF's split control as read: one that could not be read is not written from
// nothing (its header size and drop bits would be cleared).
TEST_F(DulmeVfTest, AnUnreadSplitControlIsNotWrittenFromNothing)
{
    OpenVf(kZv59);
    const u32 srrctl = dulme_virt_get_mac_register_offset(0x1014, 0); // VF 0 is pool 0
    Poke(kZv59, srrctl, 0x10000400u);
    const u32 kept = Reg(kZv59, srrctl);
    Model(kZv59).injected_faults().FailRegisters(0, srrctl, srrctl + 3, zkt::sim::Faults::Access::Read);
    _ZelDulmeVirtSetupRxDefaultsOnQueue(_ZelHandleToStructurePtr(vf_), 0);
    EXPECT_EQ(Model(kZv59).injected_faults().RegisterFaultsLeft(0, srrctl), 0u);
    EXPECT_EQ(Reg(kZv59, srrctl), kept);
}

// A VF's receive unit switches the parent's receive and DMA controls on over
// their values as read: one that could not be read is not written from
// nothing (the PF's filters and modes would be cleared), and the failure is
// the answer.
TEST_F(DulmeVfTest, TheVfReceiveUnitLeavesAParentControlItCouldNotRead)
{
    for (u32 reg : {0x3000u, 0x2F00u}) {
        SCOPED_TRACE(testing::Message() << std::hex << reg);
        OpenVf(kZv59);
        Poke(kZv59, 0x3000, 0x302);
        Poke(kZv59, 0x2F00, 0x20);
        const STATUS_CODE failed = ArmFailedRegisterRead(Model(kZv59).injected_faults(), pf_, reg);
        EXPECT_EQ(ZelSetReceiveUnit(vf_, 1), failed);
        EXPECT_EQ(Model(kZv59).injected_faults().RegisterFaultsLeft(0, reg), 0u);
        EXPECT_EQ(Reg(kZv59, reg), reg == 0x3000 ? 0x302u : 0x20u);
        ZelReleaseAdapter(vf_);
        vf_ = nullptr;
        ASSERT_EQ(ZelEnableVirtualDevices(pf_, 0, 0), ZEL_SUCCESS);
        ZelReleaseAdapter(pf_);
        pf_ = nullptr;
    }
}

TEST_F(DulmeVfTest, TheResetWaitEndsAtItsLastRecheck)
{
    OpenPf(kZv59);
    ASSERT_EQ(ZelEnableVirtualDevices(pf_, 3, 1), ZEL_SUCCESS);
    const std::vector<DEVICE_LOCATION> found = Scan();
    ASSERT_EQ(found.size(), 3u);
    auto resets = [this]() {
        size_t count = 0;
        for (const auto &m : Sriov(kZv59).received())
            count += !m.words.empty() && (m.words[0] & 0xFFFF) == 1;
        return count;
    };
    // Held through the first check and 199 re-checks, gone at the 200th:
    // the wait is over without the handshake's request.
    ADAPTER_HANDLE slow = nullptr;
    ASSERT_EQ(ZelInitializeAdapter(found[0], nullptr, &slow, kVfFlags), ZEL_SUCCESS);
    u32 reads = 0;
    Model(kZv59).registers().OnRead(0x4C00, [&reads](u64, u32 value) { return ++reads <= 200 ? value | 0x80u : value; });
    size_t before = resets();
    ASSERT_EQ(ZelStartAdapter(slow), ZEL_SUCCESS);
    const size_t slow_resets = resets() - before;
    Model(kZv59).registers().OnRead(0x4C00, [](u64, u32 value) { return value; });
    EXPECT_GT(reads, 200u);
    ZelReleaseAdapter(slow);
    // A PF that clears at once gets the request.
    ASSERT_EQ(ZelInitializeAdapter(found[1], nullptr, &vf_, kVfFlags), ZEL_SUCCESS);
    before = resets();
    ASSERT_EQ(ZelStartAdapter(vf_), ZEL_SUCCESS);
    EXPECT_EQ(slow_resets, 0u);
    EXPECT_EQ(resets() - before, 1u);
}

TEST_F(DulmeVfTest, VfRegistersStartStatisticsLinkChangeAndMailTimeouts)
{
    struct Translation {
        u32 offset, pool, parent;
    } const translations[] = {
        {0x0000, 1, 0x0304},  {0x0010, 5, 0x42A4},          {0x02FC, 2, 0x4C08},
        {0x0220, 1, 0x13060}, {0x1018, 1, 0x1000 + 64 * 4 + 0x18}, {0x2058, 1, 0x6000 + 64 * 5 + 0x18},
        {0x1014, 16, 0xC000 + 64 * 64 + 0x14}, {0x201C, 3, 0x830C}, {0x2020, 3, 0x8418},
        {0x1100, 1, 0x1100},  {0x2100, 1, 0x2100}, // queue 4 and up pass unchanged
    };
    for (const Translation &t : translations)
        EXPECT_EQ(dulme_virt_get_mac_register_offset(t.offset, t.pool), t.parent) << std::hex << t.offset;

    OpenVf(kZv59, 3, 1);
    Poke(kZv59, 0x0304, 0x1234ABCDu);
    u32 value = 0;
    ASSERT_EQ(ZelReadMacRegister32(vf_, 0x0000, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x1234ABCDu) << "VF 1's control is the parent's 0x0300 + 4";
    EXPECT_EQ(DULME_READ_REG(&VfHw(), 0x0000), 0x1234ABCDu) << "also from the shared code";

    const size_t heard = Sriov(kZv59).received().size();
    EXPECT_EQ(ZelStartAdapter(vf_), ZEL_SUCCESS);
    EXPECT_EQ(Sriov(kZv59).received().size(), heard) << "a second start does nothing";

    std::vector<u8> buffer(1600);
    EXPECT_EQ(ZelGetAdapterStatistics(vf_, buffer.data(), 1599), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(_ZelDulmeVirtGetAdapterStatistics(vf_, nullptr, 1600), ZEL_INVALID_PARAMETER);

    // The link change is read from the link-up bit 30 of the VF's link
    // register, the same bit the VF's link state reads, and
    // is remembered per VF, so one VF's look does not hide a change from
    // another: a second VF sees the change too.
    Poke(kZv59, 0x42A4, 0x40000000u);
    EXPECT_EQ(ZelHasLinkChanged(vf_), 1);
    EXPECT_EQ(ZelHasLinkChanged(vf_), 0);
    const std::vector<DEVICE_LOCATION> found = Scan();
    ADAPTER_HANDLE other = nullptr;
    ASSERT_EQ(ZelInitializeAdapter(found[2], nullptr, &other, 0), ZEL_SUCCESS);
    EXPECT_EQ(ZelHasLinkChanged(other), 1);
    EXPECT_EQ(ZelReleaseAdapter(other), ZEL_SUCCESS);

    // Nobody answers: both mail calls give up after about five seconds.
    Sriov(kZv59).SetPeer(zkt::sim::DulmeSriov::Peer::Silent);
    Mail mail = {0, 1, {0x00000004u}};
    u64 start = sim_->clock.Peek();
    EXPECT_EQ(ZelSendVirtualMail(vf_, &mail), ZEL_TIMEOUT_ERROR);
    EXPECT_GE(sim_->clock.Peek() - start, 5000000000ull);
    EXPECT_LT(sim_->clock.Peek() - start, 6000000000ull);
    start = sim_->clock.Peek();
    EXPECT_EQ(ZelReceiveVirtualMail(vf_, &mail), ZEL_TIMEOUT_ERROR);
    EXPECT_GE(sim_->clock.Peek() - start, 5000000000ull);
    EXPECT_LT(sim_->clock.Peek() - start, 6000000000ull);
}

// The VF's counters fold 32-bit registers into 64-bit counts, a reading
// below the count's low half counting as a wrap. A register that could not
// be read was once folded as 0, a wrap that added 2^32 to the count for
// good; it now leaves the count as it is. A link register that could not be
// read showed the link gone (and a second change once it read again); it
// now shows no change.
TEST_F(DulmeVfTest, AnUnreadCounterOrLinkRegisterChangesNothing)
{
    OpenVf(kZv59);
    auto &faults = Model(kZv59).injected_faults();
    VfHw().mac.slow_platform = false; // the counters are then read from the registers
    const struct {
        u32 offset, index;
    } counters[] = {{0x201C, 81}, {0x101C, 80}, {0x1020, 79}, {0x2020, 63}};
    std::vector<u64> block(200);
    for (const auto &c : counters) {
        SCOPED_TRACE(testing::Message() << std::hex << c.offset);
        const u32 reg = dulme_virt_get_mac_register_offset(c.offset, 0);
        Poke(kZv59, reg, 10);
        ASSERT_EQ(ZelGetAdapterStatistics(vf_, block.data(), 1600), ZEL_SUCCESS);
        ASSERT_EQ(block[c.index], 10u);
        faults.FailRegisters(0, reg, reg + 3, zkt::sim::Faults::Access::Read, zkt::sim::Faults::kEvery);
        ASSERT_EQ(ZelGetAdapterStatistics(vf_, block.data(), 1600), ZEL_SUCCESS);
        EXPECT_EQ(block[c.index], 10u);
        faults.Clear();
        ASSERT_EQ(ZelGetAdapterStatistics(vf_, block.data(), 1600), ZEL_SUCCESS);
        EXPECT_EQ(block[c.index], 10u);
    }

    Poke(kZv59, 0x42A4, 0x40000000u);
    (void)ZelHasLinkChanged(vf_);
    ASSERT_EQ(ZelHasLinkChanged(vf_), 0);
    faults.FailRegisters(0, 0x42A4, 0x42A7, zkt::sim::Faults::Access::Read, 1);
    EXPECT_EQ(ZelHasLinkChanged(vf_), 0);
    EXPECT_EQ(faults.RegisterFaultsLeft(0, 0x42A4), 0u);
    EXPECT_EQ(ZelHasLinkChanged(vf_), 0) << "the link stayed up";
}

// Enabling: the count is capped at 64; a second enable while the PF's pool
// bits are set only records the count; the count is the PF's own; a VF
// location without the VF mark is no VF; a PF an OS driver holds is not
// changed behind it.
TEST_F(DulmeVfTest, EnablingCapsRecordsPerPfAndRefuses)
{
    OpenPf(kZv59);
    ASSERT_EQ(ZelEnableVirtualDevices(pf_, 100, 1), ZEL_SUCCESS);
    EXPECT_EQ(sim_->Function(Address(kZv59))->config().Get(0x170, 2), 64u);
    EXPECT_EQ(Scan().size(), 64u);
    ASSERT_EQ(ZelEnableVirtualDevices(pf_, 0, 0), ZEL_SUCCESS);
    EXPECT_EQ(Reg(kZv59, 0x11000) & 3, 0u);

    ASSERT_EQ(ZelEnableVirtualDevices(pf_, 3, 1), ZEL_SUCCESS);
    EXPECT_EQ(Reg(kZv59, 0x5818) & 0xA, 0xAu);
    EXPECT_NE(Reg(kZv59, 0x5400 + 8 * 3 + 4), 0u) << "VF 2's address in entry 3";
    Poke(kZv59, 0x5400 + 8 * 4 + 4, 0); // entry 4 (VF 3) left from the 64 above
    ASSERT_EQ(ZelEnableVirtualDevices(pf_, 5, 1), ZEL_SUCCESS);
    EXPECT_EQ(sim_->Function(Address(kZv59))->config().Get(0x170, 2), 3u) << "the count field stays";
    EXPECT_EQ(Reg(kZv59, 0x5400 + 8 * 4 + 4), 0u) << "nothing programmed again";
    const std::vector<DEVICE_LOCATION> found = Scan();
    EXPECT_EQ(found.size(), 5u) << "the count recorded";

    // The second ZV59 port has enabled nothing: its scan is its own.
    ADAPTER_HANDLE port1 = nullptr;
    DEVICE_LOCATION at = {};
    at.Segment = 2;
    at.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(0, 1);
    ASSERT_EQ(ZelInitializeAdapter(at, nullptr, &port1, 0), ZEL_SUCCESS);
    u32 count = 9;
    EXPECT_EQ(_ZelDulmeScanForEnabledVirtualDevices(port1, nullptr, &count), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ZelReleaseAdapter(port1), ZEL_SUCCESS);

    DEVICE_LOCATION unmarked = found[0];
    unmarked.VirtualFunction = 0;
    EXPECT_FALSE(_ZelDulmeVirtIsVirtualDevice(&unmarked));
    ZEL_DEVICE record = {};
    EXPECT_EQ(_ZelDulmeGetVirtualDeviceInformation(unmarked, &record), ZEL_PCI_INVALID_SLOT);
    ASSERT_EQ(ZelEnableVirtualDevices(pf_, 0, 0), ZEL_SUCCESS);

    sim_->Function(Address(kZv59))->SetOsDriver("dulme");
    EXPECT_EQ(ZelEnableVirtualDevices(pf_, 2, 1), ZEL_ADAPTER_IN_USE);
    EXPECT_EQ(sim_->Function(Address(kZv59))->config().Get(0x170, 2), 0u);
}

// Enabling VFs changes bits of the PF's registers; one whose read fails is
// left as it was rather than written back with its other bits cleared.
TEST_F(DulmeVfTest, EnablingLeavesAPfRegisterItCouldNotRead)
{
    // 0x898 changes two bits over its value as read; the transmit arbiter
    // control 0x4900 is held and given back as read, so an unread one would
    // be "restored" to nothing.
    for (u32 reg : {0x898u, 0x4900u}) {
        SCOPED_TRACE(testing::Message() << std::hex << reg);
        OpenPf(kZv59);
        Poke(kZv59, 0x5818, 0); // the PF not yet set up for VFs
        Poke(kZv59, reg, 0x00000101u);
        auto &faults = Model(kZv59).injected_faults();
        faults.FailRegisters(0, reg, reg, zkt::sim::Faults::Access::Read, 1);
        ASSERT_EQ(ZelEnableVirtualDevices(pf_, 2, 1), ZEL_SUCCESS);
        EXPECT_EQ(faults.RegisterFaultsLeft(0, reg), 0u);
        EXPECT_EQ(Reg(kZv59, reg), 0x00000101u);
        ASSERT_EQ(ZelEnableVirtualDevices(pf_, 0, 0), ZEL_SUCCESS);
        ZelReleaseAdapter(pf_);
        pf_ = nullptr;
    }
}

// Enabling sets the bus-master bit of each VF's command word through the
// PF's configuration window, over the word as read; one whose read fails is
// not written as the bit alone (its memory-space bit and the rest cleared).
TEST_F(DulmeVfTest, EnablingLeavesAVfCommandWordItCouldNotRead)
{
    constexpr u32 kWindowAddress = 0x11088, kWindowData = 0x1108C, kMemorySpace = 0x2;
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "unread" : "read");
        OpenPf(kZv59);
        Poke(kZv59, 0x5818, 0); // the PF not yet set up for VFs
        // The VF exists only once enabling has begun: its command word is
        // given the memory-space bit as the window is pointed at it.
        zkt::sim::RegisterFile &registers = Model(kZv59).registers();
        registers.OnWrite(kWindowAddress, [this](u64, u32, u32 after) {
            if (after == 0x80000004u)
                sim_->Function("0002:00:10.1")->config().Set(0x04, 4, kMemorySpace);
        });
        auto &faults = Model(kZv59).injected_faults();
        if (failing) {
            faults.FailRegisters(0, kWindowData, kWindowData, zkt::sim::Faults::Access::Read, 1);
        }
        ASSERT_EQ(ZelEnableVirtualDevices(pf_, 1, 1), ZEL_SUCCESS);
        EXPECT_EQ(faults.RegisterFaultsLeft(0, kWindowData), 0u);
        EXPECT_EQ(sim_->Function("0002:00:10.1")->config().Get(0x04, 4), failing ? kMemorySpace : kMemorySpace | 0x4);
        registers.OnWrite(kWindowAddress, [](u64, u32, u32) {});
        ASSERT_EQ(ZelEnableVirtualDevices(pf_, 0, 0), ZEL_SUCCESS);
        ZelReleaseAdapter(pf_);
        pf_ = nullptr;
    }
}

// The VF's own answers: advanced descriptors only, the link from its link
// register, its offloads and family, the slots it leaves empty, and a batch
// sent from its queue counted as its own packets.
TEST_F(DulmeVfTest, VfAnswersAndBatchTransmit)
{
    OpenVf(kZv59);
    EXPECT_EQ(sim_->Function("0002:00:10.1")->config().Get(0x04, 2) & 0x4, 0x4u) << "bus mastering of VF 0";
    ASSERT_EQ(ZelSetTxDescriptorType(vf_, 0), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetRxDescriptorType(vf_, 0), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetTxDescriptorType(vf_), 1u) << "advanced only";
    EXPECT_EQ(ZelGetRxDescriptorType(vf_), 1u) << "advanced only";
    struct Link {
        u32 links;
        u8 established;
        u32 speed;
    } const links[] = {{0x60000000u, 1, 128}, {0x40000000u, 1, 32}, {0x20000000u, 0, 128}};
    for (const Link &l : links) {
        Poke(kZv59, 0x42A4, l.links);
        LINK_STATE state = {};
        state.Size = sizeof(state);
        ASSERT_EQ(ZelGetLinkState(vf_, &state), ZEL_SUCCESS);
        EXPECT_EQ(state.LinkEstablished, l.established) << std::hex << l.links;
        EXPECT_EQ(state.SpeedDuplex, l.speed) << std::hex << l.links;
        EXPECT_EQ(state.MediaType, 5u);
    }
    ASSERT_EQ(ZelInitializeOffloadCapabilities(vf_), ZEL_SUCCESS);
    EXPECT_EQ(_ZelHandleToStructurePtr(vf_)->OffloadCapabilities, DULME_VF_OFFLOADS);
    EXPECT_EQ(ZelGetAdapterFamily(vf_), 3u);
    EXPECT_EQ(ZelClearAdapterStatistics(vf_), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(ZelGetTxQueueCount(vf_), 1u);

    LINK_SETTINGS loopback = DulmeLinkSettings(false, 0x80);
    loopback.LoopbackMode = 1;
    ASSERT_EQ(ZelResetLink(pf_, &loopback, nullptr), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetTransmitUnit(vf_, 1), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetReceiveUnit(vf_, 1), ZEL_SUCCESS);
    u8 address[6] = {};
    ASSERT_EQ(ZelReadAdapterMacAddress(vf_, address), ZEL_SUCCESS);
    std::vector<u8> packets(5 * 80);
    for (u32 i = 0; i < packets.size(); i++)
        packets[i] = (u8)(i * 7 + 1);
    for (u32 i = 0; i < 5; i++)
        std::copy(address, address + 6, packets.begin() + 80 * i);
    u32 count = 5;
    ASSERT_EQ(ZelTransmitPackets(vf_, 0, packets.data(), (u32)packets.size(), 80, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 5u);
    for (u32 i = 0; i < 5; i++) {
        std::vector<u8> back(256);
        u32 length = (u32)back.size();
        s32 status = 0;
        ASSERT_EQ(ZelReceiveDataOnQueue(vf_, 0, back.data(), &length, &status), ZEL_SUCCESS) << i;
        EXPECT_EQ(length, 80u);
    }
    std::vector<u64> block(200);
    ASSERT_EQ(ZelGetAdapterStatistics(vf_, block.data(), 1600), ZEL_SUCCESS);
    EXPECT_EQ(block[81], 5u) << "each descriptor of the batch";
    EXPECT_EQ(block[80], 5u);
    EXPECT_EQ(block[63], 5u * 80) << "transmitted bytes";
}

// The VF's current queues: a freed ring is made again and laid on the VF's
// own registers, a disabled transmit queue is enabled again, and a queue
// beyond the VF's one answers the VF's statuses.
TEST_F(DulmeVfTest, VfCurrentQueuesRemakeTheirRingsOnTheVfsRegisters)
{
    OpenVf(kZv59);
    const auto vf_reg = [&](u32 offset) {
        u32 value = 0;
        EXPECT_EQ(ZelReadMacRegister32(vf_, offset, &value), ZEL_SUCCESS);
        return value;
    };
    ASSERT_EQ(ZelSetTransmitUnit(vf_, 0), ZEL_SUCCESS);
    ASSERT_EQ(vf_reg(0x2028) & DULME_QUEUE_ENABLE, 0u);
    ASSERT_EQ(_ZelDulmeFreeTransmitResources(vf_), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetCurrentTxQueue(vf_, 0), ZEL_SUCCESS);
    EXPECT_NE(vf_reg(0x2028) & DULME_QUEUE_ENABLE, 0u);
    EXPECT_NE(zel::dulme::TxQueue(_ZelHandleToStructurePtr(vf_), 0)->Ring, nullptr);

    ASSERT_EQ(_ZelDulmeFreeReceiveResourcesPerQueue(vf_, 0), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetCurrentRxQueue(vf_, 0), ZEL_SUCCESS);
    const RX_QUEUE_CONTROL *rx = zel::dulme::RxQueue(_ZelHandleToStructurePtr(vf_), 0);
    ASSERT_NE(rx->Ring, nullptr);
    EXPECT_EQ(rx->TailRegister, 0x1018u);
    EXPECT_EQ(vf_reg(0x1008), rx->DescriptorCount * DULME_DESCRIPTOR_BYTES);
    EXPECT_EQ(vf_reg(0x1018), rx->DescriptorCount - 1);
    EXPECT_NE(vf_reg(0x1028) & DULME_QUEUE_ENABLE, 0u);

    EXPECT_EQ(ZelSetCurrentTxQueue(vf_, 1), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelSetCurrentRxQueue(vf_, 1), ZEL_INVALID_ADAPTER_HANDLE);
}

// The kernel's road: with the PF's OS driver bound the count goes to the
// kernel's file and the PF's registers are left to that driver; without a
// driver the kernel refuses and the configuration-space road is taken.
TEST_F(DulmeVfTest, EnablingThroughTheKernelsCountFile)
{
    OpenPf(kZv59);
    zkt::sim::SimFunction &pf = *sim_->Function(Address(kZv59));
    // The kernel switches the VFs through the capability.
    KernelVfCountFile kernel(pf, [&pf](u32 count) {
        pf.ConfigWrite(0x170, 2, count);
        pf.ConfigWrite(0x168, 2, count ? 0x9 : 0);
    });
    pf.SetOsDriver("dulme");
    ASSERT_EQ(ZelEnableVirtualDevices(pf_, 2, 1), ZEL_SUCCESS);
    EXPECT_EQ(kernel.writes, (std::vector<u32>{0, 2}));
    EXPECT_EQ(Sriov(kZv59).vf_count(), 2u);
    EXPECT_EQ(Reg(kZv59, 0x5818) & 0xA, 0u) << "the driver's registers";
    EXPECT_EQ(Scan().size(), 2u);
    ASSERT_EQ(ZelEnableVirtualDevices(pf_, 0, 0), ZEL_SUCCESS);
    EXPECT_EQ(kernel.writes.back(), 0u);
    EXPECT_EQ(Sriov(kZv59).vf_count(), 0u);

    pf.SetOsDriver("");
    ASSERT_EQ(ZelEnableVirtualDevices(pf_, 2, 1), ZEL_SUCCESS);
    EXPECT_EQ(Sriov(kZv59).vf_count(), 2u) << "through the capability";
    EXPECT_EQ(Reg(kZv59, 0x5818) & 0xA, 0xAu);
}

// A VF queue whose control could not be read keeps its ring through the
// frees; at the VF's release the VF goes away, so the ring goes with it and
// every DMA block the VF took is given back.
TEST_F(DulmeVfTest, ReleasingAVfFreesTheRingOfAQueueThatWouldNotStop)
{
    for (bool transmit : {true, false}) {
        SCOPED_TRACE(transmit ? "transmit" : "receive");
        OpenPf(kZv59);
        ASSERT_EQ(ZelEnableVirtualDevices(pf_, 3, 1), ZEL_SUCCESS);
        const std::vector<DEVICE_LOCATION> found = Scan();
        ASSERT_FALSE(found.empty());
        const size_t blocks = sim_->memory.BlockCount();
        ASSERT_EQ(ZelInitializeAdapter(found[0], nullptr, &vf_, kVfFlags), ZEL_SUCCESS);
        ASSERT_EQ(ZelStartAdapter(vf_), ZEL_SUCCESS);
        ADAPTER_STRUCTURE *vf = _ZelHandleToStructurePtr(vf_);
        ASSERT_NE(transmit ? zel::dulme::TxQueue(vf, 0)->Ring : zel::dulme::RxQueue(vf, 0)->Ring, nullptr);
        ASSERT_GT(sim_->memory.BlockCount(), blocks);
        // VF 0 is pool 0; its queue 0 control in the parent's space.
        const u32 control = dulme_virt_get_mac_register_offset(transmit ? 0x2028 : 0x1028, 0);
        Model(kZv59).injected_faults().FailRegisters(0, control, control + 3, zkt::sim::Faults::Access::Read,
                                                     zkt::sim::Faults::kEvery);
        EXPECT_EQ(ZelReleaseAdapter(vf_), ZEL_SUCCESS);
        vf_ = nullptr;
        Model(kZv59).injected_faults().Clear();
        EXPECT_EQ(sim_->memory.BlockCount(), blocks) << "the kept ring went with the VF";
        ASSERT_EQ(ZelEnableVirtualDevices(pf_, 0, 0), ZEL_SUCCESS);
        ZelReleaseAdapter(pf_);
        pf_ = nullptr;
    }
}

} // namespace dulme_vf
} // namespace zkt::test
