// The gigabit family's EEPROM and interrupt tests on simulated ports: the
// signature words by MAC type, the integrated LANs' word write test, the
// VSCC read without a chipset bridge, the cause bits per MAC type, a cause
// the port withholds, and the MSI-X tests leaving the table and the
// function's MSI/MSI-X state as they found them, the ZV14's MSI-X test
// through its IVAR routing, an auto-clear pass whose EICR cannot be read,
// MSI-X tests that cannot save the table, and the GPIE and extended control
// read, modify and writes whose read fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dorv.h"
#include "dorv_internal.h"
#include "dorv_register_tests.h"
#include "kzq6x_d.h"
#include "kzq6x_port_support.h"
#include "sim/core/faults.h"
#include "sim/core/heap_shortage.h"
#include "sim/core/simulation.h"
#include "sim/gigabit/gbe_chipset_model.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_generic.h"

namespace {

using zkt::test::RunTest;

class Kzq6xNvmInterruptTest : public zkt::test::Kzq6xPortFixture {};

// The first ten entries of the node's MSI-X table.
std::vector<u32> MsixTable(_ADAPTER_NODE *node)
{
    std::vector<u32> dwords(40);
    for (u32 i = 0; i < dwords.size(); i++)
        ZelReadMsixMemory32(node->AdapterHandle, i, &dwords[i]);
    return dwords;
}

// The function's 64 configuration dwords.
std::vector<u32> ConfigSpace(const DEVICE_LOCATION &location)
{
    std::vector<u32> dwords(64);
    for (u32 i = 0; i < dwords.size(); i++)
        ZelReadPciConfig32(location, i, &dwords[i]);
    return dwords;
}

// PortsTopology's machine with 01:00.2 a ZV14 (0x1200), with more settings.
std::string Zv14Topology(const std::string &settings = "")
{
    std::string topology = zkt::test::PortsTopology("  setting config-done on\n  setting phy-id 0x01410cd0\n" + settings);
    const size_t ids = topology.find("  ids ", topology.find("function 01:00.2"));
    char line[64];
    std::snprintf(line, sizeof(line), "  ids 0x%04x 0x1200 0x%04x 0x0001", zel::gbe::kVendorId, zel::gbe::kVendorId);
    topology.replace(ids, topology.find('\n', ids) - ids, line);
    return topology;
}

// Bits 15:14 of the signature word of each layout: a wrong pair is an
// unconfigured EEPROM, whatever the checksum says.
TEST_F(Kzq6xNvmInterruptTest, SignatureWordByMacType)
{
    StartHost();
    const struct {
        DEVICE_LOCATION location;
        const char *function;
        const char *name;
        u32 word;
    } cases[] = {
        {Location(1, 0, 2), "01:00.2", "ZV15: word 0x12", 0x12},
        {Location(2, 0, 1), "02:00.1", "JQ40: word 0x12", 0x12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        _ADAPTER_NODE *node = OpenNode(c.location, DORV_INIT_TXRX | DORV_INIT_EEPROM);
        EXPECT_EQ(_DorvKzq6xTestEeprom(node), ZEL_SUCCESS);
        u16 word = 0;
        ASSERT_EQ(ZelReadEeprom16(node->AdapterHandle, c.word, &word), ZEL_SUCCESS);
        ASSERT_EQ(ZelWriteEeprom16(node->AdapterHandle, c.word, word ^ 0xC000), ZEL_SUCCESS);
        ASSERT_EQ(ZelUpdateEepromChecksum(node->AdapterHandle), ZEL_SUCCESS);
        EXPECT_EQ(_DorvKzq6xTestEeprom(node), DORV_EEPROM_UNCONFIGURED);
        ZelWriteEeprom16(node->AdapterHandle, c.word, word);
        ZelUpdateEepromChecksum(node->AdapterHandle);
        EXPECT_EQ(_DorvKzq6xTestEeprom(node), ZEL_SUCCESS);
    }
}

// The integrated LAN writes a word, puts it back and commits: the NVM image
// ends as it began, and without a chipset bridge the VSCC reads as
// unreadable.
TEST_F(Kzq6xNvmInterruptTest, IntegratedLanWriteTestLeavesTheImageAsItWas)
{
    StartHost();
    _ADAPTER_NODE *node = OpenNode(Location(0, 0x19, 0, 1), DORV_INIT_TXRX | DORV_INIT_EEPROM);
    u32 words = 0;
    ZelGetEepromSize(node->AdapterHandle, &words);
    const auto image = [&] {
        std::vector<u16> all(64);
        for (u32 i = 0; i < all.size(); i++)
            ZelReadEeprom16(node->AdapterHandle, i, &all[i]);
        return all;
    };
    const std::vector<u16> before = image();
    EXPECT_EQ(RunTest(node, 1), ZEL_SUCCESS);
    const std::vector<u16> after = image();
    for (u32 i = 0; i < after.size(); i++)
        EXPECT_EQ(after[i], before[i]) << i;
    EXPECT_EQ(_DorvKzq6xReadVsccRegister(node), 0xFFFFFFFFu);
    EXPECT_EQ(_DorvValidateYkhNvmConfig(node), ZEL_SUCCESS) << "an unreadable VSCC is not validated";
}

// On the integrated LAN the word write test runs whatever the checks before
// it found, and a passing write test does not clear their failure: a bad
// checksum still fails the EEPROM test.
TEST_F(Kzq6xNvmInterruptTest, IntegratedLanWriteTestKeepsEarlierFailures)
{
    StartHost();
    _ADAPTER_NODE *node = OpenNode(Location(0, 0x19, 0, 1), DORV_INIT_TXRX | DORV_INIT_EEPROM);
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ASSERT_EQ(_DorvKzq6xTestEeprom(node), ZEL_SUCCESS);
    u16 checksum = 0;
    ASSERT_EQ(ZelReadEeprom16(handle, 0x3F, &checksum), ZEL_SUCCESS);
    ASSERT_EQ(ZelWriteEeprom16(handle, 0x3F, static_cast<u16>(checksum ^ 0x0101)), ZEL_SUCCESS);
    Global_DebugPrintMask = 0x110000;
    EXPECT_EQ(_DorvKzq6xTestEeprom(node), DORV_EEPROM_TEST_FAILED);
    EXPECT_NE(DebugText().find("Entering _DorvKzq6xTestEepromWrite"), std::string::npos) << "the write test still runs";
    ASSERT_EQ(ZelUpdateEepromChecksum(handle), ZEL_SUCCESS);
    EXPECT_EQ(_DorvKzq6xTestEeprom(node), ZEL_SUCCESS);
}

// The write test's reads of word 0x30 decide its verdict, so a read that
// fails must fail it. The first saves the word to put back after 0xDEAD:
// unreadable, there is nothing to put back, and the test writes nothing
// rather than restore a word read as 0. The last proves the saved value is
// back: unreadable, it proves nothing, even when the saved value is the 0 a
// failed read answers. Each fault spares the reads before it: five
// flash-controller reads of the word's first read cycle, or every read of
// the run but the restore's last cycle up to the same step (a run that
// reads more or less no longer takes the fault, and the test says so).
TEST_F(Kzq6xNvmInterruptTest, IntegratedLanWriteTestFailsOnAWordItCannotRead)
{
    const struct {
        const char *name;
        bool zeroed; // word 0x30 set to 0 before the run
        u32 spared;
        const char *line;
        bool unchanged;
    } rows[] = {
        {"saving read", false, 5, "Eeprom write test failed. Cannot read word 0x0030\n", true},
        {"restore read-back", true, 20158, "Eeprom write test: cannot read word 0x0030 back\n", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        StartHost();
        _ADAPTER_NODE *node = OpenNode(Location(0, 0x19, 0, 1), DORV_INIT_TXRX | DORV_INIT_EEPROM);
        const ADAPTER_HANDLE handle = node->AdapterHandle;
        if (row.zeroed) {
            ASSERT_EQ(ZelWriteEeprom16(handle, 0x30, 0), ZEL_SUCCESS);
            ASSERT_EQ(ZelUpdateEepromChecksum(handle), ZEL_SUCCESS);
        }
        const auto image = [&] {
            std::vector<u16> all(64);
            for (u32 i = 0; i < all.size(); i++)
                EXPECT_EQ(ZelReadEeprom16(handle, i, &all[i]), ZEL_SUCCESS) << i;
            return all;
        };
        const std::vector<u16> before = image();
        zkt::sim::Faults &faults = zkt::sim::Current()->Function("0001:00:19.0")->model()->injected_faults();
        faults.FailRegisters(0, 0xE000, 0xEFFF, zkt::sim::Faults::Access::Read, 1, row.spared);
        const std::string log = Logged([&] { EXPECT_EQ(_DorvKzq6xTestEepromWrite(node), DORV_EEPROM_TEST_FAILED); });
        ASSERT_EQ(faults.RegisterFaultsLeft(0, 0xE000), 0u) << "the fault was not reached";
        EXPECT_NE(log.find(row.line), std::string::npos) << log;
        if (row.unchanged) {
            EXPECT_EQ(image(), before);
        }
        TearDown();
    }
}

// The integrated LAN's word writes land in the shadow RAM, and only the
// checksum update commits them to the flash; the read-back answers the
// shadow, so it shows 0xDEAD and then the saved word whether or not the
// flash took them. With a flash data register that takes no write (0xE010,
// written only by a write cycle: the reads and the bank erase still run)
// both commits fail and the test must say so.
TEST_F(Kzq6xNvmInterruptTest, IntegratedLanWriteTestFailsWhenTheFlashTakesNoCommit)
{
    StartHost();
    _ADAPTER_NODE *node = OpenNode(Location(0, 0x19, 0, 1), DORV_INIT_TXRX | DORV_INIT_EEPROM);
    zkt::sim::Faults &faults = zkt::sim::Current()->Function("0001:00:19.0")->model()->injected_faults();
    faults.FailRegisters(0, 0xE010, 0xE010, zkt::sim::Faults::Access::Write, zkt::sim::Faults::kEvery);
    const std::string log = Logged([&] { EXPECT_EQ(_DorvKzq6xTestEepromWrite(node), DORV_EEPROM_TEST_FAILED); });
    EXPECT_NE(log.find("Eeprom write test: the checksum update after writing word 0x0030 failed"), std::string::npos)
        << log;
    faults.Clear();
    EXPECT_EQ(_DorvKzq6xTestEepromWrite(node), ZEL_SUCCESS) << "the flash takes the commits again";
}

TEST_F(Kzq6xNvmInterruptTest, CauseBitsByMacType)
{
    const u32 base = 0xDF; // 0, 1, 2, 3, 4, 6, 7
    const struct {
        u32 code;
        u32 bits;
    } cases[] = {
        {1, base | 0x120},
        {3, base | 0x600},
        {6, base | 0x600},
        {30, (base | 0x78200) & ~0x8u}, // a ZV13 never fires cause 3
        {31, (base | 0x78200) & ~0x8u},
        {50, base | 0x3F9220},
        {61, base | 0x17F47E00},
        {62, (base | 0x57D4FB20) & ~0x2u}, // no cause 1, cause 30
        {68, base | 0x19600},
        {20, base | 0x19600},
    };
    for (const auto &c : cases) {
        u8 flags[32] = {};
        _DorvKzq6xDetermineInterruptBits(c.code, flags);
        u32 bits = 0;
        for (u32 b = 0; b < 32; b++)
            bits |= (u32)flags[b] << b;
        EXPECT_EQ(bits, c.bits) << c.code;
    }
}

// A cause the port's cause-set register does not raise fails the legacy
// test, naming the bit.
TEST_F(Kzq6xNvmInterruptTest, WithheldCauseFailsTheInterruptTest)
{
    StartHost(zkt::test::PortsTopology("  setting ics-ignores 0x400\n"));
    _ADAPTER_NODE *node = OpenNode(Location(1, 0, 2), DORV_INIT_TXRX);
    Global_DebugPrintMask = 0x900000;
    EXPECT_EQ(RunTest(node, 4), DORV_INTERRUPT_TEST_FAILED);
    EXPECT_NE(DebugText().find(" Failed. The ICR did not respond to the ICS trigger for bit 1024\n"),
              std::string::npos)
        << DebugText();
}

// A JQ40 of the first revision has GPIE bit 4 set by its reset and cleared
// by the interrupt test before its causes are raised, a read, modify and
// write. A GPIE read that failed was taken as 0: the write cleared GPIE
// whole and the cause test passed on it. A GPIE that cannot be read is now
// not written, and the access that failed (the read, or the write) is the
// test's answer, with no cause raised and GPIE as the reset left it. The
// fault spares the reset's own access of GPIE.
TEST_F(Kzq6xNvmInterruptTest, AGpieThatCannotBeReadOrWrittenIsTheInterruptTestsAnswer)
{
    using Access = zkt::sim::Faults::Access;
    constexpr u32 kGpie = 0x1514, kBit4 = 0x10;
    const struct {
        const char *name;
        bool fault;
        Access access;
        STATUS_CODE result;
        u32 after; // GPIE after the test
    } rows[] = {
        {"read fails", true, Access::Read, ZEL_OS_IO_FAILURE, kBit4},
        {"write fails", true, Access::Write, ZEL_OS_IO_FAILURE, kBit4},
        {"no fault", false, Access::Read, ZEL_SUCCESS, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        std::string topology = zkt::test::Jq40PortAs("0x1321");
        const size_t revision = topology.find("  revision 0x01\n", topology.find("function 02:00.1"));
        topology.replace(revision, 15, "  revision 0x00");
        StartHost(topology);
        _ADAPTER_NODE *node = OpenNode(Location(2, 0, 1), DORV_INIT_TXRX);
        ASSERT_GT(_DorvKzq6xMacType(node), 67u);
        zkt::sim::Faults &faults = zkt::sim::Current()->Function("02:00.1")->model()->injected_faults();
        if (row.fault)
            faults.FailRegisters(0, kGpie, kGpie, row.access, 1, 1);
        const std::string log = Logged([&] { EXPECT_EQ(RunTest(node, 4), row.result); }, 0x900000 | 0x100000);
        EXPECT_EQ(faults.RegisterFaultsLeft(0, kGpie), 0u) << "the fault was not reached";
        EXPECT_EQ(_DorvKzq6xReadRegister(node, kGpie), row.after);
        EXPECT_EQ(log.find("Read ICR:") == std::string::npos, row.fault) << log;
        if (row.fault) {
            EXPECT_NE(log.find("GPIE (0x1514) could not be read or written"), std::string::npos) << log;
        }
        TearDown();
    }
}

// An adapter whose reset does not complete is not tested: the interrupt and
// MSI-X tests answer "Adapter not ready", as the tests the library resets
// first do, where they judged the causes of an adapter in no known state.
TEST_F(Kzq6xNvmInterruptTest, AnAdapterThatDoesNotResetIsNotReady)
{
    StartHost();
    _ADAPTER_NODE *node = OpenNode(Location(1, 0, 2), DORV_INIT_TXRX);
    for (u32 id : {4u, 44u}) {
        SCOPED_TRACE(id);
        PortModel("01:00.2").faults().SetResetStuck(true);
        EXPECT_EQ(RunTest(node, id), DORV_ADAPTER_NOT_READY);
        PortModel("01:00.2").faults().SetResetStuck(false);
        EXPECT_EQ(RunTest(node, id), ZEL_SUCCESS);
    }
}

// Every MSI-X test puts the table and the function's MSI and MSI-X control
// words back as they were.
TEST_F(Kzq6xNvmInterruptTest, MsixTestsRestoreTheTableAndTheControlWords)
{
    StartHost();
    for (const DEVICE_LOCATION &location : {Location(1, 0, 2), Location(2, 0, 0), Location(2, 0, 1)}) {
        _ADAPTER_NODE *node = OpenNode(location, DORV_INIT_TXRX);
        const auto table = [&] { return MsixTable(node); };
        const auto config = [&] { return ConfigSpace(location); };
        const std::vector<u32> table_before = table(), config_before = config();
        EXPECT_EQ(RunTest(node, 44), ZEL_SUCCESS);
        EXPECT_EQ(table(), table_before);
        EXPECT_EQ(config(), config_before);
        EXPECT_EQ(RunTest(node, 4), ZEL_SUCCESS);
        EXPECT_EQ(config(), config_before);
    }
}

// The MSI half of the interrupt test saves the capability's message address
// and data, writes its own and puts the saved ones back. A dword it cannot
// save, or cannot put back, would leave the function sending its MSI
// messages to the test's page: the test fails, naming the dword, instead of
// passing on the message that still came. A failed save writes nothing.
TEST_F(Kzq6xNvmInterruptTest, MsiMessageDwordsThatCannotBeSavedOrPutBackFailTheTest)
{
    StartHost();
    _ADAPTER_NODE *node = OpenNode(Location(2, 0, 1), DORV_INIT_TXRX);
    ASSERT_EQ(RunTest(node, 4), ZEL_SUCCESS);
    const u32 msi = node->MsiCapabilityOffset;
    ASSERT_NE(msi, 0u);
    using Access = zkt::sim::Faults::Access;
    const struct {
        u32 dword;
        Access access;
        u32 spared; // the capability's reads of the start-up, the program write
        const char *line;
    } rows[] = {
        {1, Access::Read, 2, "The MSI message dword 1 could not be saved"},
        {3, Access::Read, 2, "The MSI message dword 3 could not be saved"},
        {1, Access::Write, 1, "The MSI message dword 1 could not be put back"},
        {2, Access::Write, 1, "The MSI message dword 2 could not be put back"},
    };
    const auto config = [&] { return ConfigSpace(node->DeviceLocation); };
    zkt::sim::Faults &faults = zkt::sim::Current()->Function("02:00.1")->model()->injected_faults();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.line);
        const std::vector<u32> before = config();
        const u32 offset = msi + 4 * row.dword;
        faults.FailRegisters(zkt::sim::Faults::kConfigSpace, offset, offset, row.access, 1, row.spared);
        const std::string log = Logged([&] { EXPECT_EQ(RunTest(node, 4), DORV_INTERRUPT_TEST_FAILED); }, 0x900000);
        EXPECT_EQ(faults.RegisterFaultsLeft(zkt::sim::Faults::kConfigSpace, offset), 0u) << "the fault was not reached";
        EXPECT_NE(log.find(row.line), std::string::npos) << log;
        if (row.access == Access::Read) {
            EXPECT_EQ(config(), before) << "a failed save writes nothing";
        }
        // The dword the fault kept is put back by hand; the next run passes.
        ZelWritePciConfig32(node->DeviceLocation, offset / 4, before[offset / 4]);
        EXPECT_EQ(RunTest(node, 4), ZEL_SUCCESS);
    }
}

// An MSI-X test stands on steps a failed access takes away: the table's size
// (read from the message control, or the test judges a count it made up),
// each saved entry put back at the end (or the function keeps the test's
// messages), and on the ZV16 and later each vector held masked while it
// fires (or what came was no pending message). A step that does not come
// through fails the test with a line naming it, where each of them passed.
// The table sits in BAR 3 at 0; each row's fault spares the accesses of the
// same place before the one it means.
TEST_F(Kzq6xNvmInterruptTest, MsixTestFailsOnAStepThatDoesNotComeThrough)
{
    using Access = zkt::sim::Faults::Access;
    constexpr int kMessageControl = -1; // the row's place is the capability's first dword
    const struct {
        const char *name;
        DEVICE_LOCATION location;
        const char *function;
        int bar;
        u32 offset;
        Access access;
        u32 spared;
        const char *line;
        bool table_kept; // the table reads as before the run, fault and all
    } rows[] = {
        {"ZV16 message control", Location(2, 0, 1), "02:00.1", kMessageControl, 0, Access::Read, 4,
         "Cannot read the MSI-X message control word", true},
        {"ZV16 table put back", Location(2, 0, 1), "02:00.1", 3, 0x4, Access::Write, 1,
         "MSIx Table[0] DWORD1 could not be put back", false},
        {"ZV16 vector masked", Location(2, 0, 1), "02:00.1", 3, 0x1C, Access::Write, 1,
         "Vector control DWORD 7 could not be written", true},
        {"ZV16 vector unmasked", Location(2, 0, 1), "02:00.1", 3, 0x1C, Access::Write, 2,
         "Vector control DWORD 7 could not be written", true},
        {"ZV15 table put back", Location(1, 0, 2), "01:00.2", 3, 0x8, Access::Write, 1,
         "MSIx Table[0] DWORD2 could not be put back", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        StartHost();
        _ADAPTER_NODE *node = OpenNode(row.location, DORV_INIT_TXRX);
        ASSERT_EQ(RunTest(node, 44), ZEL_SUCCESS);
        const std::vector<u32> before = MsixTable(node);
        const int bar = row.bar == kMessageControl ? zkt::sim::Faults::kConfigSpace : row.bar;
        const u32 offset = row.bar == kMessageControl ? node->MsiXCapabilityOffset : row.offset;
        ASSERT_NE(offset == 0 && bar == zkt::sim::Faults::kConfigSpace, true);
        zkt::sim::Faults &faults = zkt::sim::Current()->Function(row.function)->model()->injected_faults();
        faults.FailRegisters(bar, offset, offset, row.access, 1, row.spared);
        const std::string log = Logged([&] { EXPECT_EQ(RunTest(node, 44), DORV_INTERRUPT_TEST_FAILED); }, 0x900000);
        EXPECT_EQ(faults.RegisterFaultsLeft(bar, offset), 0u) << "the fault was not reached";
        EXPECT_NE(log.find(row.line), std::string::npos) << log;
        if (row.table_kept) {
            EXPECT_EQ(MsixTable(node), before);
        }
        TearDown();
    }
}

// A table word the test could not save has no value to put back: the table
// is left as the test found it, nothing raised through it, and the test
// fails. Writing the save area back regardless put words never read (zeros)
// over the entries the function's driver had programmed. The table sits in
// BAR 3 at 0; entry 1 holds the driver's words before the run.
TEST_F(Kzq6xNvmInterruptTest, AnMsixTableThatCannotBeSavedIsLeftAsFound)
{
    const struct {
        const char *name;
        DEVICE_LOCATION location;
        const char *function;
    } rows[] = {
        {"ZV16", Location(2, 0, 1), "02:00.1"},
        {"ZV15", Location(1, 0, 2), "01:00.2"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        StartHost();
        _ADAPTER_NODE *node = OpenNode(row.location, DORV_INIT_TXRX);
        const u32 drivers[4] = {0xFEE01004, 0, 0x4021, 1};
        for (u32 w = 0; w < 4; w++)
            ASSERT_EQ(ZelWriteMsixMemory32(node->AdapterHandle, 4 + w, drivers[w]), ZEL_SUCCESS);
        const std::vector<u32> before = MsixTable(node);
        zkt::sim::Faults &faults = zkt::sim::Current()->Function(row.function)->model()->injected_faults();
        faults.FailRegisters(3, 0x4, 0x4, zkt::sim::Faults::Access::Read);
        const std::string log = Logged([&] { EXPECT_EQ(RunTest(node, 44), DORV_INTERRUPT_TEST_FAILED); }, 0x900000);
        EXPECT_EQ(faults.RegisterFaultsLeft(3, 0x4), 0u) << "the fault was not reached";
        EXPECT_NE(log.find("Cannot save MSI-X table entry 0 DWORD1"), std::string::npos) << log;
        EXPECT_EQ(MsixTable(node), before);
        TearDown();
    }
}

// The ZV14 routes its legacy causes to MSI-X vectors through IVAR: with
// every entry on vector v, each cause the test fires must send v's message.
// A cause the port withholds fails it; either way bit 31 of the extended
// control register, which the test sets, reads as before: the test puts back
// what it set, as every MSI-X test puts back the table and control words,
// rather than leave the port's extended control changed for what runs next.
TEST_F(Kzq6xNvmInterruptTest, Zv14MsixThroughIvar)
{
    for (const char *withheld : {"", "  setting ics-ignores 0x200000\n"}) {
        SCOPED_TRACE(*withheld ? "cause 21 withheld" : "every cause");
        StartHost(Zv14Topology(withheld));
        _ADAPTER_NODE *node = OpenNode(Location(1, 0, 2), DORV_INIT_TXRX);
        ASSERT_EQ(_DorvKzq6xMacType(node), 31u);
        const u32 extended = _DorvKzq6xReadRegister(node, 0x18);
        EXPECT_EQ(RunTest(node, 44), *withheld ? DORV_INTERRUPT_TEST_FAILED : ZEL_SUCCESS);
        EXPECT_EQ(_DorvKzq6xReadRegister(node, 0x18) & 0x80000000u, extended & 0x80000000u);
        TearDown();
    }
}

// The ZV14's MSI-X test sets bit 31 of the extended control over the value
// it reads and writes that value back at its end. A read that failed was
// taken as 0: the test wrote bit 31 alone, then "put back" 0, clearing the
// whole register, and passed. An extended control that cannot be read is
// now neither set nor put back, and the test fails with a line saying so;
// the function's MSI/MSI-X state is switched back. The fault spares the
// two reads of it in the wrapper's reset.
TEST_F(Kzq6xNvmInterruptTest, AZv14ExtendedControlThatCannotBeReadFailsTheMsixTest)
{
    constexpr u32 kExtendedControl = 0x18;
    StartHost(Zv14Topology());
    _ADAPTER_NODE *node = OpenNode(Location(1, 0, 2), DORV_INIT_TXRX);
    ASSERT_EQ(_DorvKzq6xMacType(node), 31u);
    ASSERT_EQ(RunTest(node, 44), ZEL_SUCCESS);
    const u32 extended = _DorvKzq6xReadRegister(node, kExtendedControl);
    ASSERT_NE(extended & ~0x80000000u, 0u) << "the register holds bits a cleared one would lose";
    const std::vector<u32> config_before = ConfigSpace(node->DeviceLocation);
    zkt::sim::Faults &faults = PortModel("01:00.2").injected_faults();
    faults.FailRegisters(0, kExtendedControl, kExtendedControl, zkt::sim::Faults::Access::Read, 1, 2);
    const std::string log = Logged([&] { EXPECT_EQ(RunTest(node, 44), DORV_INTERRUPT_TEST_FAILED); }, 0x900000);
    EXPECT_EQ(faults.RegisterFaultsLeft(0, kExtendedControl), 0u) << "the fault was not reached";
    EXPECT_NE(log.find("Cannot read the extended device control register (0x18)"), std::string::npos) << log;
    EXPECT_EQ(_DorvKzq6xReadRegister(node, kExtendedControl), extended);
    EXPECT_EQ(ConfigSpace(node->DeviceLocation), config_before) << "MSI and MSI-X are switched back";
}

// The auto-clear pass of the ZV15 and of the ZV16 and later reads EICR last
// to prove the causes cleared themselves; an EICR that cannot be read proves
// nothing, so the pass fails (and says why) rather than take the failed read
// for a register that reads 0. The fault spares the EICR reads before it:
// the ZV15's ten first-pass reads, the ZV16's clearing read. The table is
// put back all the same.
TEST_F(Kzq6xNvmInterruptTest, UnreadableEicrFailsTheAutoClearPass)
{
    StartHost();
    constexpr u32 kEicr = 0x1580;
    const struct {
        DEVICE_LOCATION location;
        const char *function;
        u32 mac_type;
        u32 spared;
        const char *vectors; // the ZV16's verdict line; the ZV15 prints none
    } rows[] = {
        {Location(1, 0, 2), "01:00.2", 61, 10, nullptr},
        {Location(2, 0, 0), "02:00.0", 65, 1, "Vectors test 10 out of 10."},
        {Location(2, 0, 1), "02:00.1", 68, 1, "Vectors test 5 out of 5."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.function);
        _ADAPTER_NODE *node = OpenNode(row.location, DORV_INIT_TXRX);
        ASSERT_EQ(_DorvKzq6xMacType(node), row.mac_type);
        const auto table = [&] { return MsixTable(node); };
        const std::vector<u32> before = table();
        zkt::sim::Faults &faults = zkt::sim::Current()->Function(row.function)->model()->injected_faults();
        faults.FailRegisters(0, kEicr, kEicr, zkt::sim::Faults::Access::Read, 1, row.spared);
        const std::string log = Logged([&] { EXPECT_EQ(RunTest(node, 44), DORV_INTERRUPT_TEST_FAILED); }, 0x900000);
        EXPECT_EQ(faults.RegisterFaultsLeft(0, kEicr), 0u);
        EXPECT_NE(log.find("Cannot read EICR (0x01580)"), std::string::npos) << log;
        EXPECT_EQ(log.find("Failed. Message Received"), std::string::npos) << log;
        if (row.vectors) {
            EXPECT_NE(log.find(row.vectors), std::string::npos) << log;
        }
        EXPECT_EQ(table(), before);
        // Without the fault the same run passes.
        EXPECT_EQ(RunTest(node, 44), ZEL_SUCCESS);
    }
}

// An MSI-X test saves the table before it writes its own messages; when the
// save area cannot be had the test fails at once (the tool reports a failed
// interrupt test) and the table is not touched. One row per MSI-X variant:
// the ZV15, the ZV16 and later, and the ZV14 (its own port, with IVAR).
TEST_F(Kzq6xNvmInterruptTest, MsixTestWithoutASaveAreaFailsAndLeavesTheTable)
{
    const auto zv14 = [] {
        std::string topology = zkt::test::PortsTopology("  setting config-done on\n  setting phy-id 0x01410cd0\n");
        const size_t ids = topology.find("  ids ", topology.find("function 01:00.2"));
        char line[64];
        std::snprintf(line, sizeof(line), "  ids 0x%04x 0x1200 0x%04x 0x0001", zel::gbe::kVendorId,
                      zel::gbe::kVendorId);
        topology.replace(ids, topology.find('\n', ids) - ids, line);
        return topology;
    };
    const struct {
        bool zv14;
        DEVICE_LOCATION location;
        u32 mac_type;
    } rows[] = {
        {false, Location(1, 0, 2), 61},
        {false, Location(2, 0, 0), 65},
        {false, Location(2, 0, 1), 68},
        {true, Location(1, 0, 2), 31},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.mac_type);
        if (row.zv14)
            StartHost(zv14());
        else
            StartHost();
        _ADAPTER_NODE *node = OpenNode(row.location, DORV_INIT_TXRX);
        ASSERT_EQ(_DorvKzq6xMacType(node), row.mac_type);
        const std::vector<u32> before = MsixTable(node);
        std::string log;
        {
            zkt::sim::HeapShortage shortage(2048);
            log = Logged([&] { EXPECT_EQ(RunTest(node, 44), DORV_INTERRUPT_TEST_FAILED); }, 0x900000);
            EXPECT_GE(shortage.refused(), 1u);
        }
        EXPECT_NE(log.find("Could not allocate memory to save current MSI-X table"), std::string::npos) << log;
        EXPECT_EQ(MsixTable(node), before);
        EXPECT_EQ(RunTest(node, 44), ZEL_SUCCESS) << "passes with the memory there";
        TearDown();
    }
}

} // namespace
