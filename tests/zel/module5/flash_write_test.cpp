// Updating 40-gigabit flash modules through the firmware: the FPA erased and
// the module written page by page, the EMP image's update followed by the
// firmware's reset into the new version with the queues as before, a
// partial update merged into the module read back (and one without memory
// for it), the refusals, and the same through the OS network driver.
#include <gtest/gtest.h>

#include "brenmoor_test_support.h"
#include "sim/core/heap_shortage.h"
#include "zel/adapters/module5/ulvo_adapter.h"
#include "zel/adapters/module5/ulvo_flash.h"
#include "ethtool_records.h"
#include "zel_firmware_calls.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace {

using zkt::sim::BrenmoorFirmware;

class FlashWriteTest : public BrenmoorTest {
protected:
    void SetUp() override
    {
        BrenmoorTest::SetUp();
        Prepare();
    }
    // The host with its modules laid out, the function opened for flash work.
    void Prepare()
    {
        Build("flash-size 4M", kSecondGeneration);
        words()[11] = 0x8020; // module 20 at byte 0x20000
        words()[9] = 0x8200;  // module 3 at byte 0x200000
        words()[64] = 0x8100; // FPA 29 at byte 0x100000
        words()[70] = 0x8300; // FPA 30 at byte 0x300000
        ASSERT_EQ(Reopen(0x60000000), ZEL_SUCCESS);
        tools().ClearLog();
    }
    std::vector<u16> &words() { return firmware().nvm.words; }
    zkt::sim::DescriptorQueueEngine &tools() { return model().queue(BrenmoorFirmware::kToolsQueue); }
    u8 Byte(u32 offset) { return (u8)(words()[offset / 2] >> (8 * (offset % 2))); }
    u32 Count(u16 opcode, int pointer)
    {
        u32 count = 0;
        for (const auto &entry : tools().log())
            count += zkt::sim::DescGet16(entry.written, 2) == opcode && entry.written[17] == pointer;
        return count;
    }
};

TEST_F(FlashWriteTest, EmpImageUpdateResetsTheFirmwareIntoTheNewVersion)
{
    std::vector<u8> module(0x138000);
    for (u32 i = 0; i < module.size(); i++)
        module[i] = (u8)(i * 7 + 1);
    module[968] = 0x07; // the version word 0x00030007: firmware 7.3
    module[969] = 0x00;
    module[970] = 0x03;
    module[971] = 0x00;
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle_);
    const u32 references = hw_->tools_aq_refcount;
    const std::string text =
        DebugOutput(0x80800, [&] { ASSERT_EQ(_ZelUlvoUpdateFlashModule(handle_, 20, 0, module.data(), 0x138000), ZEL_SUCCESS); });
    // The public call first asks for the flash record, which a flash the BAR
    // does not expose does not give.
    EXPECT_EQ(ZelUpdateFlashModule(handle_, 20, module.data(), 0x138000), 0xC86A2031u);
    EXPECT_NE(text.find("EMP Image Update: EMPR reset start\n"), std::string::npos) << text;
    EXPECT_EQ(Count(0x0702, 64), 1u) << "the FPA of module 20 erased once";
    EXPECT_EQ(Count(0x0703, 11), 0x138000u / 4096);
    for (u32 i : {0u, 968u, 0x137FFFu})
        EXPECT_EQ(Byte(0x20000 + i), module[i]) << i;
    // The firmware came back with the new image; the queues are as before.
    EXPECT_EQ(firmware().fw_major, 7);
    EXPECT_EQ(firmware().fw_minor, 3);
    char version[64] = {};
    ASSERT_EQ(ZelGetFirmwareVersion(handle_, version), ZEL_SUCCESS);
    EXPECT_EQ(std::string(version).substr(0, 7), "FW:7.3 ");
    EXPECT_EQ(interface->aq_initialized, 1);
    EXPECT_EQ(hw_->tools_aq_refcount, references);
    EXPECT_EQ(firmware().nvm_owner(), -1);
}

// An EMP image written in full whose firmware does not come back usable:
// the write reports the failed reset (0xC86A2005), never success, whether
// the firmware never says it is ready or the admin queue cannot be started
// again (the update above it reports its own write failure).
TEST_F(FlashWriteTest, EmpUpdateWhoseFirmwareDoesNotComeBackIsAFailedReset)
{
    std::vector<u8> module(0x138000, 0x5A);
    struct Case {
        const char *what;
        bool ready_unread; // every read of the firmware-ready register fails
        u32 dma_refused;   // DMA blocks refused for the queue's restart
        const char *said;
    } cases[] = {
        {"firmware never ready", true, 0, "ERROR: EMP Image Update: FW or other modules affected are not ready after EMPR\n"},
        {"admin queue not restarted", false, 1, "Failed to initialize Admin Queue"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Reopen(0x60000000), ZEL_SUCCESS);
        if (c.ready_unread)
            model().injected_faults().FailRegisters(0, zkt::sim::BrenmoorModel::kUld, zkt::sim::BrenmoorModel::kUld,
                                                    zkt::sim::Faults::Access::Read, 200);
        if (c.dma_refused)
            model().injected_faults().RefuseAllocations(c.dma_refused);
        STATUS_CODE status = ZEL_SUCCESS;
        const std::string text = DebugOutput(ZEL_DEBUG_ALL, [&] {
            status = _ZelUlvoWriteFlashModule(handle_, 20, 0, module.data(), (u32)module.size());
        });
        model().injected_faults().Clear();
        EXPECT_EQ(status, 0xC86A2005u);
        EXPECT_NE(text.find(c.said), std::string::npos);
        EXPECT_NE(text.find("Error: _ZelUlvoWriteFlashModule returned c86a2005\n"), std::string::npos);
        EXPECT_EQ(Byte(0x20000 + 0x137FFF), 0x5A) << "the image itself was written";
        EXPECT_EQ(firmware().nvm_owner(), -1);
    }
}

TEST_F(FlashWriteTest, PartialUpdateKeepsTheRestOfTheModule)
{
    const u8 before = Byte(0x200000 + 0x10);
    std::vector<u8> patch(0x20, 0x5A);
    ASSERT_EQ(_ZelUlvoUpdateFlashModule(handle_, 3, 0x100, patch.data(), 0x20), ZEL_SUCCESS);
    EXPECT_EQ(Byte(0x200000 + 0x10), before) << "read back and written whole";
    EXPECT_EQ(Byte(0x200000 + 0x100), 0x5A);
    EXPECT_EQ(Byte(0x200000 + 0x11F), 0x5A);
    EXPECT_EQ(Count(0x0702, 70), 1u);
    EXPECT_EQ(Count(0x0703, 9), 2u) << "0x2000 bytes in two pages";
    // No memory for the whole module: 0xC86A2013 before anything is erased.
    tools().ClearLog();
    {
        zkt::sim::HeapShortage shortage(0x2000);
        EXPECT_EQ(_ZelUlvoUpdateFlashModule(handle_, 3, 0x100, patch.data(), 0x20), ZEL_RESOURCE_ALLOCATION_FAILED);
        EXPECT_EQ(shortage.refused(), 1u);
    }
    EXPECT_EQ(Count(0x0702, 70), 0u);
}

TEST_F(FlashWriteTest, Refusals)
{
    u8 data[16] = {};
    EXPECT_EQ(_ZelUlvoUpdateFlashModule(handle_, 0, 0, data, 16), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelUlvoUpdateFlashModule(handle_, 9, 0, data, 16), 0xC86A201Fu) << "unsupported";
    EXPECT_EQ(_ZelUlvoUpdateFlashModule(handle_, 3, 0x1FF8, data, 16), 0xC86A2010u) << "past the module";
    EXPECT_EQ(_ZelUlvoUpdateFlashModule(handle_, 3, 0x2000, data, 1), 0xC86A2010u) << "offset at its size";
    EXPECT_EQ(_ZelUlvoWriteFlashModule(handle_, 3, 0, data, 0x2001), 0xC86A2010u)
        << "longer than the module";
    EXPECT_EQ(Count(0x0703, 9), 0u) << "nothing written";
    // A refused erase stops the update before any write.
    firmware().SetReturnCode(0x0702, ULVO_AQ_RC_EIO);
    EXPECT_EQ(_ZelUlvoUpdateFlashModule(handle_, 3, 0, data, 16), 0xC86A2025u);
    EXPECT_EQ(Count(0x0703, 9), 0u);
}

// The firmware's grant of the NVM runs out on its own clock, so a write that
// outlasts it takes the ownership again before a page once the deadline is
// near. The deadline is a reading of the device's 32-bit microsecond timer:
// how near it is counts in those 32 bits, or a timer that wraps during the
// write makes the deadline look a wrap away and the grant lapses under it.
TEST_F(FlashWriteTest, OwnershipNearItsEndIsTakenAgainAcrossTheTimerWrap)
{
    constexpr u64 kMs = 1000000ull;
    for (const char *start : {"", "us32-wrap-1s"}) {
        ScopedClockStart clock_start(start);
        Prepare();
        if (*start) {
            const u64 just_before = zkt::sim::kMicrosecond32WrapNs - 300 * kMs;
            ASSERT_LT(clock().Peek(), just_before) << "the host's start-up took the lead";
            clock().Advance(just_before - clock().Peek());
        }
        firmware().semaphore_granted_ms = 2000;
        firmware().SetReturnCode(0x0703, ULVO_AQ_RC_EBUSY, 60); // 3 s of a busy flash
        const u64 began = clock().Peek();
        u8 data[16] = {};
        EXPECT_EQ(_ZelUlvoUpdateFlashModule(handle_, 3, 0, data, 16), ZEL_SUCCESS) << start;
        EXPECT_GT(clock().Peek() - began, 2000 * kMs) << "the write outlasted one grant";
        EXPECT_EQ(Byte(0x200000), 0) << start;
    }
}

// A failed update says its status with the status's own text, at the
// writer and at the update.
TEST_F(FlashWriteTest, FailedUpdatesSayTheirStatusText)
{
    auto line = [](const char *prefix, STATUS_CODE status, const char *rest) {
        char code[16];
        snprintf(code, sizeof(code), "0x%X - ", status);
        return std::string(prefix) + code + ZelGetStatusCodeDescription(status) + rest;
    };
    u8 data[16] = {};
    firmware().SetReturnCode(0x0703, ULVO_AQ_RC_EIO);
    STATUS_CODE status = 0;
    std::string said = DebugOutput(0x880000, [&] { status = _ZelUlvoUpdateFlashModule(handle_, 3, 0, data, 16); });
    EXPECT_EQ(status, 0xC86A2051u);
    for (const std::string &expected :
         {line("Function _ZelUlvoWriteFlashModule returned error ", 0xC86A2051u, "\n"),
          line("_ZelUlvoUpdateFlashModuleEx: Error ", 0xC86A2051u, ". NVM Module (3) update failed.\n")})
        EXPECT_NE(said.find(expected), std::string::npos) << expected << "\n" << said;

    // Through the OS driver: a module of the wrong length.
    ASSERT_EQ(Reopen(0x40002000), ZEL_SUCCESS);
    said = DebugOutput(0x80000, [&] { status = ZelUpdateFlashModule(handle_, 3, data, 16); });
    EXPECT_EQ(status, 0xC86A2051u);
    for (const std::string &expected :
         {line("Function _ZelUlvoBaseDriverWriteFlashModule returned error ", 0xC86A2010u, "\n"),
          line("_ZelUlvoBaseDriverUpdateFlashModuleEx: Error ", 0xC86A2051u, ". NVM Module (3) update failed.\n")})
        EXPECT_NE(said.find(expected), std::string::npos) << expected << "\n" << said;
}

// Through the OS driver, a write the writer refuses before its first page
// (no data, or the shadow RAM, which goes only as a whole image) is still
// the update's write step failing: the update answers that step's status,
// as the firmware path does, and the writer's own status is in its line.
TEST_F(FlashWriteTest, OsDriverUpdateOfARefusedWriteAnswersTheWriteStep)
{
    ASSERT_EQ(Reopen(0x40002000), ZEL_SUCCESS);
    u8 data[0x2000] = {};
    struct Case {
        const char *what;
        u32 module;
        u8 *data;
    } cases[] = {
        {"no data", 3, nullptr},
        {"the shadow RAM", 0, data},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        driver_nvm().log.clear();
        STATUS_CODE status = 0;
        const std::string said = DebugOutput(0x80000, [&] {
            status = _ZelUlvoBaseDriverUpdateFlashModule(handle_, c.module, 0, c.data, sizeof(data));
        });
        EXPECT_EQ(status, 0xC86A2051u);
        char code[16];
        snprintf(code, sizeof(code), "0x%X - ", ZEL_INVALID_PARAMETER);
        const std::string writer = std::string("Function _ZelUlvoBaseDriverWriteFlashModule returned error ") + code;
        EXPECT_NE(said.find(writer), std::string::npos) << said;
        for (const zkt::sim::SimNvmRequest &request : driver_nvm().log) {
            if (request.command == ZEL_ETHTOOL_SET_EEPROM) {
                EXPECT_EQ(ZEL_NVM_TRANSACTION(request.magic), (u32)ZEL_NVM_ERASE) << "no page written";
            }
        }
    }
}

// The firmware-path writer's refusals before its first page end with the
// same closing line as a failed page: the status and its text.
TEST_F(FlashWriteTest, RefusalsBeforeTheFirstPageSayTheirStatus)
{
    u8 data[16] = {};
    struct Case {
        const char *what;
        u32 module;
        const u8 *data;
        u32 length;
        STATUS_CODE status;
    } cases[] = {
        {"no data", 3, nullptr, 16, ZEL_INVALID_PARAMETER},
        {"unsupported module", 9, data, 16, 0xC86A201Fu},
        {"longer than the module", 3, data, 0x2001, 0xC86A2010u},
    };
    for (const Case &c : cases) {
        STATUS_CODE status = 0;
        const std::string said = DebugOutput(0x880000, [&] {
            status = _ZelUlvoWriteFlashModule(handle_, c.module, 0, c.data, c.length);
        });
        EXPECT_EQ(status, c.status) << c.what;
        char code[16];
        snprintf(code, sizeof(code), "0x%X - ", c.status);
        const std::string expected = std::string("Function _ZelUlvoWriteFlashModule returned error ") + code +
                                     ZelGetStatusCodeDescription(c.status) + "\n";
        EXPECT_NE(said.find(expected), std::string::npos) << c.what << "\n" << said;
    }
    EXPECT_EQ(Count(0x0703, 9), 0u) << "nothing written";
}

TEST_F(FlashWriteTest, ModuleUpdateThroughTheOsDriver)
{
    ASSERT_EQ(Reopen(0x40002000), ZEL_SUCCESS);
    driver_nvm().log.clear();
    std::vector<u8> module(0x2000);
    for (u32 i = 0; i < module.size(); i++)
        module[i] = (u8)(i ^ 0x3C);
    ASSERT_EQ(ZelUpdateFlashModule(handle_, 3, module.data(), 0x2000), ZEL_SUCCESS);
    std::vector<std::pair<u32, u32>> requests; // transaction and module
    for (const zkt::sim::SimNvmRequest &request : driver_nvm().log)
        if (request.command == ZEL_ETHTOOL_SET_EEPROM)
            requests.emplace_back(ZEL_NVM_TRANSACTION(request.magic), ZEL_NVM_MODULE(request.magic));
    const std::vector<std::pair<u32, u32>> expected = {
        {ZEL_NVM_ERASE, 70}, {ZEL_NVM_FIRST, 9}, {ZEL_NVM_LAST, 9}};
    EXPECT_EQ(requests, expected);
    for (u32 i : {0u, 0x1000u, 0x1FFFu})
        EXPECT_EQ(Byte(0x200000 + i), module[i]) << i;
    EXPECT_EQ(Byte(0x300000), 0xFF) << "the FPA erased";
    // A module of the wrong length is refused before any request.
    driver_nvm().log.clear();
    EXPECT_EQ(_ZelUlvoBaseDriverWriteFlashModule(handle_, 3, 2, 0, module.data(), 0x1000), 0xC86A2010u);
    for (const zkt::sim::SimNvmRequest &request : driver_nvm().log)
        EXPECT_NE(request.command, (u32)ZEL_ETHTOOL_SET_EEPROM) << "nothing written";
}

// Through the OS driver: a driver that stays busy before the update, a page
// it refuses and a driver that does not come back after a page each fail the
// update with the step's status and text. A transaction the pages opened is
// stopped (a driver not back after the first page left it open, and the next
// update's erase was refused as a request inside it); a refused first page
// (the driver started none) or last page (which ended it) leaves none to stop,
// and nothing more is sent (the stop would go out as a single write of a zero
// byte at the module's start). Nothing is left behind: the same update then
// goes through.
TEST_F(FlashWriteTest, ModuleUpdateThroughTheOsDriverThatFails)
{
    ASSERT_EQ(Reopen(0x40002000), ZEL_SUCCESS);
    std::vector<u8> module(0x2000, 0x5A);
    // Where the first page's request stands in an update that succeeds (its
    // readiness poll next).
    driver_nvm().log.clear();
    ASSERT_EQ(ZelUpdateFlashModule(handle_, 3, module.data(), 0x2000), ZEL_SUCCESS);
    u32 first_page = 0;
    for (u32 i = 0; i < driver_nvm().log.size() && !first_page; i++)
        if (driver_nvm().log[i].command == ZEL_ETHTOOL_SET_EEPROM &&
            ZEL_NVM_TRANSACTION(driver_nvm().log[i].magic) == ZEL_NVM_FIRST)
            first_page = i;
    ASSERT_GT(first_page, 0u);
    enum Fault { kBusyDriver, kFirstPageRefused, kLastPageRefused, kNotReadyAfterPage };
    struct Case {
        const char *name;
        Fault fault;
        STATUS_CODE status;
        const char *message;
        bool stopped; // the update ends with the transaction's stop
    };
    const Case cases[] = {
        {"driver busy", kBusyDriver, 0xC86A0004u,
         "Waiting for driver readiness failed, probably driver is not supporting extended communication.\n", false},
        {"first page refused", kFirstPageRefused, 0xC86A2051u, "Error: Can not write Flash 3, offset: 0.\n", false},
        {"last page refused", kLastPageRefused, 0xC86A2051u, "Error: Can not write Flash 3, offset: 4096.\n", false},
        {"driver not ready after the first page", kNotReadyAfterPage, 0xC86A2051u,
         "Function _ZelUlvoBaseDriverWriteFlashModule returned error ", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        switch (c.fault) {
        case kBusyDriver:
            driver_nvm().driver_status = 3;
            break;
        case kFirstPageRefused:
            driver_nvm().errors = {EIO};
            driver_nvm().errors_spared = first_page;
            break;
        case kLastPageRefused:
            driver_nvm().refused_writes[0x1000] = EIO;
            break;
        case kNotReadyAfterPage:
            driver_nvm().errors = {EIO};
            driver_nvm().errors_spared = first_page + 1;
            break;
        }
        driver_nvm().log.clear();
        const std::string said = DebugOutput(0x80000, [&] {
            EXPECT_EQ(ZelUpdateFlashModule(handle_, 3, module.data(), 0x2000), c.status);
        });
        driver_nvm().driver_status = 0;
        driver_nvm().refused_writes.clear();
        driver_nvm().errors.clear();
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        EXPECT_NE(said.find("NVM Module (3) update failed.\n"), std::string::npos) << said;
        ASSERT_FALSE(driver_nvm().log.empty());
        const zkt::sim::SimNvmRequest &last = driver_nvm().log.back();
        if (c.stopped) {
            EXPECT_EQ(last.command, (u32)ZEL_ETHTOOL_SET_EEPROM);
            EXPECT_EQ(ZEL_NVM_TRANSACTION(last.magic), ZEL_NVM_LAST) << "the transaction stopped";
            EXPECT_EQ(ZEL_NVM_MODULE(last.magic), 9u);
            EXPECT_EQ(last.length, 1u);
        } else {
            if (c.fault != kBusyDriver) {
                EXPECT_EQ(last.error, EIO) << "nothing after the refused page";
            }
            EXPECT_EQ(Byte(0x200000), 0x5A) << "the module's first byte as it was";
        }
        EXPECT_EQ(ZelUpdateFlashModule(handle_, 3, module.data(), 0x2000), ZEL_SUCCESS);
        EXPECT_EQ(Byte(0x200000), 0x5A);
    }
}

// Through the OS driver a refused FPA erase is said once, by the line every
// erase failure ends with.
TEST_F(FlashWriteTest, RefusedEraseThroughTheOsDriverIsSaidOnce)
{
    ASSERT_EQ(Reopen(0x40002000), ZEL_SUCCESS);
    driver_nvm().log.clear();
    driver_nvm().refused_writes[0] = EIO; // the erase request
    STATUS_CODE status = 0;
    const std::string said =
        DebugOutput(0x80000, [&] { status = _ZelUlvoBaseDriverEraseFlashModuleFpa(handle_, 3); });
    EXPECT_EQ(status, 0xC86A2025u);
    size_t lines = 0;
    for (size_t at = said.find("Error: Can not erase FPA.\n"); at != std::string::npos;
         at = said.find("Error: Can not erase FPA.\n", at + 1))
        lines++;
    EXPECT_EQ(lines, 1u) << said;
}

} // namespace
} // namespace zkt::test
