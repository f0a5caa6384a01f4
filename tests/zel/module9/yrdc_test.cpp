// The programmable adapter module on a simulated function: the entries and
// branding, the opening with and without the flash description, the register
// window by byte offset, the empty slots, and the shared code's reset
// requests, register semaphore and firmware semaphores against the model's
// firmware peer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../debug_capture_support.h"
#include "../topology_test_support.h"
#include "sim/core/heap_shortage.h"
#include "sim/yrdc/yrdc_model.h"
#include "zel/adapters/module9/yrdc.h"
#include "zel_adapter.h"
#include "zel_flash_calls.h"
#include "module_table.h"

namespace {

using zel::yrdc::kDeviceId;
using zel::yrdc::kVendorId;

constexpr INIT_FLAGS kFlash = 0x40000000u;

// Function 0 is a board of the named subsystem, 1 another board of the
// family, 2 a device of the maker outside it.
std::string HostText(const std::string &settings)
{
    char text[1024];
    snprintf(text, sizeof(text),
             "function 0009:00:00.0\n  ids 0x%04x 0x%04x 0x%04x 0x0001\n  model yrdc\n%s"
             "function 0009:00:01.0\n  ids 0x%04x 0x%04x 0x%04x 0x0077\n  model yrdc\n"
             "function 0009:00:02.0\n  ids 0x%04x 0x7d91 0x%04x 0x0001\n  model yrdc\n",
             kVendorId, kDeviceId, kVendorId, settings.c_str(), kVendorId, kDeviceId, kVendorId, kVendorId,
             kVendorId);
    return text;
}

class YrdcTest : public zkt::test::TopologyHostTest {
protected:
    virtual std::string Settings() { return ""; }
    void SetUp() override { StartHostFromText(HostText(Settings())); }
    void TearDown() override
    {
        if (handle_)
            ZelReleaseAdapter(handle_);
        handle_ = nullptr;
        StopHost();
    }
    static DEVICE_LOCATION At(u32 function)
    {
        DEVICE_LOCATION location = {};
        location.Segment = 9;
        location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(function, 0);
        return location;
    }
    STATUS_CODE Open(INIT_FLAGS flags = 0, u32 function = 0)
    {
        return ZelInitializeAdapter(At(function), nullptr, &handle_, flags);
    }
    zkt::sim::YrdcModel &Model(u32 function = 0)
    {
        char address[32];
        snprintf(address, sizeof(address), "0009:00:%02x.0", function);
        return *static_cast<zkt::sim::YrdcModel *>(sim_->Function(address)->model());
    }
    // The text of the lines printed under the shared code's debug class.
    template <typename Fn> static std::string SharedCodeText(Fn fn)
    {
        const std::string log = zkt::test::CaptureDebug(0x40, fn);
        // Lines read "<class>:<time>: <text>".
        const std::string prefix = "\n00000040:";
        std::string text;
        for (size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at)) {
            at = log.find(": ", at) + 2;
            const size_t end = log.find('\n', at);
            text += log.substr(at, end - at + 1);
        }
        return text;
    }
    HW_PROGRAMMABLE &Record() { return *static_cast<HW_PROGRAMMABLE *>(_ZelHandleToStructurePtr(handle_)->FamilyPrivate); }
    u64 Now() { return sim_->clock.Peek(); }

    ADAPTER_HANDLE handle_ = nullptr;
};

TEST_F(YrdcTest, EntriesClaimTheFamilyAndNameItsBoards)
{
    EXPECT_TRUE(_ZelIsSupportedDeviceModule9(&(const DEVICE_LOCATION &)At(0)));
    EXPECT_TRUE(_ZelIsSupportedDeviceModule9(&(const DEVICE_LOCATION &)At(1)));
    EXPECT_FALSE(_ZelIsSupportedDeviceModule9(&(const DEVICE_LOCATION &)At(2)));
    EXPECT_FALSE(_ZelIsSupportedDeviceModule9(&(const DEVICE_LOCATION &)At(5))) << "no device there";

    u64 mac_type = 0;
    DEVICE_LOCATION location = At(0);
    EXPECT_EQ(_ZelGetMacTypeFromPciModule9(&location, &mac_type), ZEL_SUCCESS);
    EXPECT_EQ(mac_type, YRDC_MAC_TYPE);
    location = At(2);
    EXPECT_EQ(_ZelGetMacTypeFromPciModule9(&location, &mac_type), ZEL_SUCCESS);
    EXPECT_EQ(mac_type, 0u);
    // Without room for the header image the entry answers "Invalid PCI
    // Slot" with the MAC type cleared, not with whatever the caller's cell
    // held before.
    {
        zkt::sim::HeapShortage shortage(ZEL_PCI_CONFIG_BYTES);
        location = At(0);
        mac_type = YRDC_MAC_TYPE;
        EXPECT_EQ(_ZelGetMacTypeFromPciModule9(&location, &mac_type), ZEL_PCI_INVALID_SLOT);
        EXPECT_EQ(mac_type, 0u);
        EXPECT_EQ(shortage.refused(), 1u);
    }

    struct Case {
        u32 function;
        STATUS_CODE status;
        const char *name;
    } cases[] = {
        {0, ZEL_SUCCESS, "YRDC Programmable Network Adapter"},
        {1, ZEL_SUCCESS, "YRDC Programmable Network Connection"},
        {2, ZEL_WRONG_MODULE_FOR_DEVICE, ""},
    };
    for (const Case &c : cases) {
        char name[128] = {};
        u32 length = sizeof(name);
        location = At(c.function);
        EXPECT_EQ(_ZelGetDeviceBrandingStringModule9(&location, name, &length), c.status) << c.function;
        EXPECT_STREQ(name, c.name) << c.function;
    }
    char short_buffer[8] = {};
    u32 length = sizeof(short_buffer);
    location = At(0);
    EXPECT_EQ(_ZelGetDeviceBrandingStringModule9(&location, short_buffer, &length), 0xC86A0002u);
    EXPECT_GE(length, strlen("YRDC Programmable Network Adapter")) << "the length the name needs";

    ADAPTER_HANDLE other = nullptr;
    EXPECT_EQ(_ZelInitializeAdapterModule9(At(2), nullptr, &other, 0), ZEL_WRONG_MODULE_FOR_DEVICE);
}

TEST_F(YrdcTest, OpeningDescribesTheProtectedFlashOnlyWhenAsked)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetAdapterFamily(handle_), YRDC_ADAPTER_FAMILY);
    EXPECT_EQ(_ZelHandleToStructurePtr(handle_)->Flash.FlashId, 0u);
    EXPECT_EQ(Record().Back, _ZelHandleToStructurePtr(handle_));
    EXPECT_EQ(Record().DeviceId, kDeviceId);
    EXPECT_EQ(Record().SubsystemId, 0x0001);
    ASSERT_EQ(ZelReleaseAdapter(handle_), ZEL_SUCCESS);
    handle_ = nullptr;

    ASSERT_EQ(Open(kFlash), ZEL_SUCCESS);
    const ZEL_FLASH_INFORMATION &flash = _ZelHandleToStructurePtr(handle_)->Flash;
    EXPECT_EQ(flash.FlashId, 0xFEFE);
    EXPECT_EQ(flash.FlashSize, 0x100000u);
    EXPECT_EQ(flash.FlashChipSize, 0x100000u);
    EXPECT_STREQ(flash.ChipInformation.Name, "Protected Flash");
    EXPECT_EQ(flash.ChipInformation.WriteStrategy, 2u);
    EXPECT_EQ(flash.ChipInformation.BlockSize, 0x10000u);
    EXPECT_EQ(flash.ChipInformation.ReadCommand, 0);
    EXPECT_EQ(flash.FlashInformationValid, 0);
    u8 information[ZEL_FLASH_INFORMATION_SIZE] = {};
    EXPECT_EQ(ZelGetFlashInfoStructure(handle_, information), ZEL_SUCCESS);
}

TEST_F(YrdcTest, RegistersByByteOffsetInsideTheWindow)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    EXPECT_EQ(ZelWriteMacRegister32(handle_, 4, 0x44332211u), ZEL_SUCCESS);
    EXPECT_EQ(ZelWriteMacRegister32(handle_, 8, 0x88776655u), ZEL_SUCCESS);
    EXPECT_EQ(ZelWriteMacRegister32(handle_, 0xFFC, 0xCAFEF00Du), ZEL_SUCCESS);
    struct Case {
        u32 offset;
        STATUS_CODE status;
        u32 value;
    } cases[] = {
        {4, ZEL_SUCCESS, 0x44332211u},
        {6, ZEL_SUCCESS, 0x66554433u}, // neither scaled nor aligned
        {0xFFC, ZEL_SUCCESS, 0xCAFEF00Du},
        // The register at 0xFFD would reach three bytes past the mapped
        // window: refused like any offset outside it.
        {0xFFD, YRDC_INVALID_MAC_REGISTER, 0},
        {0x1000, YRDC_INVALID_MAC_REGISTER, 0},
    };
    for (const Case &c : cases) {
        u32 value = 0;
        EXPECT_EQ(ZelReadMacRegister32(handle_, c.offset, &value), c.status) << std::hex << c.offset;
        EXPECT_EQ(value, c.value) << std::hex << c.offset;
    }
    EXPECT_EQ(ZelWriteMacRegister32(handle_, 0x1000, 1), YRDC_INVALID_MAC_REGISTER);
    EXPECT_EQ(ZelReadMacRegister32(handle_, 4, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(Model().Register(8), 0x88776655u);

    u64 physical = 0;
    EXPECT_EQ(ZelGetRegisterSetAddress(handle_, &physical), _ZelHandleToStructurePtr(handle_)->RegisterBase);
    EXPECT_NE(physical, 0u);
    // Only the eight slots are filled; the reset does nothing.
    EXPECT_EQ(ZelStartAdapter(handle_), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Model().Register(4), 0x44332211u);
}

TEST_F(YrdcTest, SharedCodeIdentityResetsAndInitialisation)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    HW_PROGRAMMABLE &record = Record();
    struct Reset {
        u32 type;
        int status;
        const char *text;
    } resets[] = {{0, 0, ""},
                  {1, 0, "CoreR requested\n"},
                  {2, 0, "GlobalR requested\n"},
                  {3, 0, "EMP Reset requested\n"},
                  {4, YRDC_ERR_RESET_TYPE, "Unknown RESET type requested\n"}};
    for (const Reset &r : resets) {
        int status = 99;
        const std::string text = SharedCodeText([&] { status = yrdc_reset(&record, r.type); });
        EXPECT_EQ(status, r.status) << r.type;
        EXPECT_EQ(text, r.text) << r.type;
    }
    // Debug text is printed as it was formatted: a '%' it carries stays.
    EXPECT_EQ(SharedCodeText([&] { yrdc_debug(&record, 1, "%s", "100%s done\n"); }), "100%s done\n");

    EXPECT_EQ(yrdc_init_hw(&record, 0x42), 0);
    EXPECT_EQ(record.OwnerId, 0x42);
    EXPECT_EQ(record.InitField, 33u);
    EXPECT_EQ(record.MacType, 1u);

    HW_PROGRAMMABLE other = {};
    other.VendorId = kVendorId;
    other.DeviceId = 0x7D91;
    EXPECT_EQ(yrdc_init_hw(&other, 1), YRDC_ERR_NOT_FAMILY);
    other.VendorId = 0x1234;
    EXPECT_EQ(yrdc_set_mac_type(&other), YRDC_ERR_NOT_FAMILY);
    EXPECT_EQ(_ZelYrdcGetMacTypeFromSharedCode(&other), 0u);
}

TEST_F(YrdcTest, FirmwareSemaphoresSetTheirBitsAndOwnerBytes)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    HW_PROGRAMMABLE &record = Record();
    record.OwnerId = 0x42;
    ASSERT_EQ(yrdc_acquire_fw_semaphore(&record, 0x5), 0);
    EXPECT_EQ(Model().Register(0x880), 0x5u);
    EXPECT_EQ(Model().Register(0x884), 0x00420042u);
    EXPECT_FALSE(Model().host_holds_semaphore()) << "the register semaphore is given back";
    ASSERT_EQ(yrdc_acquire_fw_semaphore(&record, 0x10), 0);
    EXPECT_EQ(Model().Register(0x888), 0x42u);
    // Bit 31 has no owner byte.
    ASSERT_EQ(yrdc_acquire_fw_semaphore(&record, 0x80000000u), 0);
    EXPECT_EQ(Model().Register(0x880), 0x80000015u);

    EXPECT_EQ(yrdc_release_fw_semaphore(&record, 0x5), 0);
    EXPECT_EQ(Model().Register(0x880), 0x80000010u);
    EXPECT_EQ(Model().Register(0x884), 0u);
    EXPECT_EQ(Model().Register(0x888), 0x42u);
}

// The semaphores are taken and the owner bytes written over what their
// registers hold: a read that failed shows no free semaphore and no other
// holder's bits. A firmware attempt over an unread mask or owner word fails
// (the next one takes the bits with the other holder's kept), and a release
// over an unread mask clears nobody's bits.
TEST_F(YrdcTest, ASemaphoreRegisterThatCannotBeReadIsNotWrittenOver)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    HW_PROGRAMMABLE &record = Record();
    record.OwnerId = 0x42;
    const struct {
        const char *what;
        u32 failed;
        u32 mask_before, owners_before;
        int (*call)(HW_PROGRAMMABLE *);
        int status;
        u32 mask_after, owners_after;
    } cases[] = {
        {"firmware mask", 0x880, 0x2, 0xF0, [](HW_PROGRAMMABLE *r) { return yrdc_acquire_fw_semaphore(r, 0x4); }, 0,
         0x6, 0x004200F0},
        {"owner word", 0x884, 0x2, 0xF0, [](HW_PROGRAMMABLE *r) { return yrdc_acquire_fw_semaphore(r, 0x4); }, 0, 0x6,
         0x004200F0},
        {"release mask", 0x880, 0x7, 0x00420042, [](HW_PROGRAMMABLE *r) { return yrdc_release_fw_semaphore(r, 0x5); },
         YRDC_ERR_REG_SEMAPHORE, 0x7, 0x00420042},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(ZelWriteMacRegister32(handle_, 0x880, c.mask_before), ZEL_SUCCESS);
        ASSERT_EQ(ZelWriteMacRegister32(handle_, 0x884, c.owners_before), ZEL_SUCCESS);
        const u32 forced = Model().forced_releases();
        Model().injected_faults().FailRegisters(zkt::sim::YrdcModel::kRegisterBar, c.failed, c.failed + 3, Access::Read);
        EXPECT_EQ(c.call(&record), c.status);
        Model().injected_faults().Clear();
        EXPECT_EQ(Model().Register(0x880), c.mask_after);
        EXPECT_EQ(Model().Register(0x884), c.owners_after);
        EXPECT_EQ(Model().forced_releases(), forced);
        EXPECT_FALSE(Model().host_holds_semaphore());
    }
}

// A register semaphore no read reaches shows no holder: the wait ends with
// the semaphore's failure and nothing is forced free over it (forcing it
// would take the semaphore from a holder never seen, here the firmware).
class YrdcRegisterSemaphoreHeldForeverTest : public YrdcTest {
protected:
    std::string Settings() override { return "  setting register-semaphore-held forever\n"; }
};

TEST_F(YrdcRegisterSemaphoreHeldForeverTest, ASemaphoreNoReadReachesIsNotForcedFree)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    const u32 forced = Model().forced_releases();
    Model().injected_faults().FailRegisters(zkt::sim::YrdcModel::kRegisterBar, YRDC_REGISTER_SEMAPHORE,
                                            YRDC_REGISTER_SEMAPHORE + 3, Access::Read, zkt::sim::Faults::kEvery);
    EXPECT_EQ(yrdc_acquire_reg_semaphore(&Record()), YRDC_ERR_REG_SEMAPHORE);
    Model().injected_faults().Clear();
    EXPECT_EQ(Model().forced_releases(), forced);
    EXPECT_FALSE(Model().host_holds_semaphore());
}

class YrdcFirmwareHoldsTest : public YrdcTest {
protected:
    std::string Settings() override { return "  setting firmware-holds 0x4\n"; }
};

TEST_F(YrdcFirmwareHoldsTest, ATakenBitFailsAfterTwoHundredAttempts)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    HW_PROGRAMMABLE &record = Record();
    record.OwnerId = 0x42;
    EXPECT_EQ(Model().Register(0x884), 0x00F00000u) << "the firmware's owner byte";
    const u64 start = Now();
    const u32 reads = Model().semaphore_reads();
    std::string text;
    int status = 0;
    text = SharedCodeText([&] { status = yrdc_acquire_fw_semaphore(&record, 0x4); });
    EXPECT_EQ(status, YRDC_ERR_FW_SEMAPHORE);
    EXPECT_EQ(Model().semaphore_reads() - reads, 200u);
    EXPECT_GE(Now() - start, 1000000000ull) << "200 attempts 5 ms apart";
    EXPECT_NE(text.find("Failed to acquire register semaphore\n"), std::string::npos) << text;
    EXPECT_EQ(Model().Register(0x880), 0x4u) << "the firmware's bit is left alone";
    // Another resource is free.
    EXPECT_EQ(yrdc_acquire_fw_semaphore(&record, 0x1), 0);
    EXPECT_EQ(Model().Register(0x884), 0x00F00042u);
}

// The semaphores are taken and given back by reading before writing: a
// register that could not be read shows neither a free semaphore nor free
// bits. Taken as 0, a failed read claimed the register semaphore without
// holding it and wrote the firmware's bit 2 and its owner byte away; a
// failed write of the bits or owner bytes answered a claim never made. Such
// an attempt fails and the next one, 5 ms later, takes the bits.
TEST_F(YrdcFirmwareHoldsTest, RegistersThatCannotBeReachedClaimAndFreeNothing)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    HW_PROGRAMMABLE &record = Record();
    record.OwnerId = 0x42;
    auto fail = [&](u32 offset, Access access) {
        Model().injected_faults().FailRegisters(zkt::sim::YrdcModel::kRegisterBar, offset, offset, access);
    };

    fail(0x000, Access::Read);
    ASSERT_EQ(yrdc_acquire_reg_semaphore(&record), 0);
    EXPECT_TRUE(Model().host_holds_semaphore()) << "taken by the read after the failed one";
    ASSERT_EQ(ZelWriteMacRegister32(handle_, 0x000, 0), ZEL_SUCCESS);

    const struct {
        u32 offset;
        Access access;
    } cases[] = {{0x880, Access::Read}, {0x884, Access::Read}, {0x880, Access::Write}, {0x884, Access::Write}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.offset << (c.access == Access::Read ? " read" : " write"));
        fail(c.offset, c.access);
        EXPECT_EQ(yrdc_acquire_fw_semaphore(&record, 0x1), 0);
        EXPECT_EQ(Model().injected_faults().RegisterFaultsLeft(zkt::sim::YrdcModel::kRegisterBar, c.offset), 0u);
        EXPECT_EQ(Model().Register(0x880), 0x5u);
        EXPECT_EQ(Model().Register(0x884), 0x00F00042u);
        EXPECT_FALSE(Model().host_holds_semaphore());
        // A release that cannot read or write the bits changes nothing.
        if (c.offset == 0x880 || c.access == Access::Read) {
            fail(c.offset, c.access);
            EXPECT_EQ(yrdc_release_fw_semaphore(&record, 0x1), YRDC_ERR_REG_SEMAPHORE);
            EXPECT_EQ(Model().Register(0x880), 0x5u);
            EXPECT_EQ(Model().Register(0x884), 0x00F00042u);
            EXPECT_FALSE(Model().host_holds_semaphore());
        }
        ASSERT_EQ(yrdc_release_fw_semaphore(&record, 0x1), 0);
        EXPECT_EQ(Model().Register(0x880), 0x4u);
        EXPECT_EQ(Model().Register(0x884), 0x00F00000u);
    }
}

struct HoldCase {
    const char *setting;
    int status;
    u32 forced_releases;
    u32 reads;
};

class YrdcRegisterSemaphoreTest : public YrdcTest, public ::testing::WithParamInterface<HoldCase> {
protected:
    std::string Settings() override { return std::string("  setting register-semaphore-held ") + GetParam().setting + "\n"; }
};

TEST_P(YrdcRegisterSemaphoreTest, HeldByTheFirmware)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    const u32 reads = Model().semaphore_reads();
    EXPECT_EQ(yrdc_acquire_reg_semaphore(&Record()), GetParam().status);
    EXPECT_EQ(Model().forced_releases(), GetParam().forced_releases);
    EXPECT_EQ(Model().semaphore_reads() - reads, GetParam().reads);
    // A firmware-semaphore release that cannot take the register semaphore
    // answers its failure and leaves the bits and owner bytes as they were.
    if (GetParam().status != 0) {
        ASSERT_EQ(ZelWriteMacRegister32(handle_, 0x880, 0x5), ZEL_SUCCESS);
        ASSERT_EQ(ZelWriteMacRegister32(handle_, 0x884, 0x00420042), ZEL_SUCCESS);
        EXPECT_EQ(yrdc_release_fw_semaphore(&Record(), 0x5), GetParam().status);
        EXPECT_EQ(Model().Register(0x880), 0x5u);
        EXPECT_EQ(Model().Register(0x884), 0x00420042u);
    }
}

INSTANTIATE_TEST_SUITE_P(Holds, YrdcRegisterSemaphoreTest,
                         ::testing::Values(
                             // Let go after five reads: the sixth takes it.
                             HoldCase{"5", 0, 0, 6},
                             // Held past 2,000 reads: the forced release takes it over.
                             HoldCase{"forever", 0, 1, 2001},
                             // Taken back at once after the forced release.
                             HoldCase{"stubborn", YRDC_ERR_REG_SEMAPHORE, 1, 2001}));

TEST_F(YrdcTest, FailedOpeningsAndBadArguments)
{
    EXPECT_EQ(_ZelYrdcInitializeAdapter(At(0), nullptr, nullptr, 0), ZEL_INVALID_PARAMETER);
    // A device of another family is refused by the module switch's entry.
    EXPECT_NE(Open(0, 2), ZEL_SUCCESS);
    handle_ = nullptr;

    // Allocation shortages: the support test says no, the opening answers
    // "Resource allocation failed" without its record, and a MAC-type
    // record that cannot be had reads as no family device.
    {
        zkt::sim::HeapShortage shortage(ZEL_PCI_CONFIG_BYTES);
        EXPECT_FALSE(_ZelIsSupportedDeviceModule9(&(const DEVICE_LOCATION &)At(0)));
    }
    // Refusing the n-th record-sized allocation walks the opening's steps:
    // the module's claim of the device (whose MAC-type record is missing),
    // the family record, the MAC type of the opening, then success.
    std::vector<STATUS_CODE> steps;
    for (u32 spared = 0; spared < 12 && (steps.empty() || steps.back() != ZEL_SUCCESS); spared++) {
        STATUS_CODE status;
        {
            zkt::sim::HeapShortage shortage(sizeof(HW_PROGRAMMABLE), spared);
            status = Open();
        }
        if (status != ZEL_SUCCESS) {
            EXPECT_EQ(handle_, nullptr) << spared;
        }
        if (steps.empty() || steps.back() != status)
            steps.push_back(status);
    }
    EXPECT_EQ(steps, (std::vector<STATUS_CODE>{ZEL_WRONG_MODULE_FOR_DEVICE, ZEL_RESOURCE_ALLOCATION_FAILED,
                                               ZEL_ADAPTER_INIT_FAILED, ZEL_SUCCESS}));

    // The same walk over the configuration-sized headers: the opening's own
    // header for the MAC type, when it cannot be had, fails the opening as
    // no family device, with its record given back.
    ZelReleaseAdapter(handle_);
    handle_ = nullptr;
    steps.clear();
    for (u32 spared = 0; spared < 400 && (steps.empty() || steps.back() != ZEL_SUCCESS); spared++) {
        STATUS_CODE status;
        {
            zkt::sim::HeapShortage shortage(ZEL_PCI_CONFIG_BYTES, spared);
            status = Open();
        }
        if (status != ZEL_SUCCESS) {
            EXPECT_EQ(handle_, nullptr) << spared;
        }
        if (steps.empty() || steps.back() != status)
            steps.push_back(status);
    }
    EXPECT_EQ(steps, (std::vector<STATUS_CODE>{ZEL_WRONG_MODULE_FOR_DEVICE, ZEL_ADAPTER_INIT_FAILED, ZEL_SUCCESS}));
}

} // namespace

namespace {

class YrdcUnmappedTest : public YrdcTest {
protected:
    std::string Settings() override { return "  setting fault-mapping 1\n"; }
};

// A window that cannot be mapped ends the opening with the message and
// "Adapter initialization failed"; the next opening maps it.
TEST_F(YrdcUnmappedTest, AnUnmappedWindowFailsTheOpening)
{
    STATUS_CODE status = ZEL_SUCCESS;
    const std::string log = zkt::test::CaptureDebug(0x200, [&] { status = Open(); });
    EXPECT_EQ(status, ZEL_ADAPTER_INIT_FAILED);
    EXPECT_EQ(handle_, nullptr);
    EXPECT_NE(log.find("Register set address is NULL. Cannot continue init\n"), std::string::npos) << log;
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    EXPECT_NE(ZelGetRegisterSetAddress(handle_, nullptr), nullptr);
}

} // namespace
