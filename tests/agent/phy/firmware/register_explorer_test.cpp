// The register explorer: the interface's defaults, the SFF code tables at
// their boundaries, and the OKL explorer's admin-queue commands byte for
// byte against the simulated 100-gigabit firmware.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "phy_test_support.h"
#include "register_explorer_test_support.h"

namespace zkt::test {
namespace {

using sim::DescGet16;
using sim::DescGet32;

// Reads four bytes with the lowest first: 30 03 00 00 gives 0x0330. The casts come before the
// shifts because a byte of 0x80 or more, promoted to int, would not fit after a shift by 24. The
// caller must make sure that at + 3 is inside the buffer.
u32 Buffer32(const std::vector<u8> &buffer, size_t at)
{
    return (u32)buffer[at] | (u32)buffer[at + 1] << 8 | (u32)buffer[at + 2] << 16 | (u32)buffer[at + 3] << 24;
}

TEST(RegisterExplorerBase, AccessAndReportSlotsAnswerNotImplementedAndKeepTheirOutputs)
{
    CAdapter adapter;
    RegisterExplorer explorer(&adapter);
    EXPECT_EQ(explorer.GetCurrentAdapter(), &adapter);
    using Iface = RegisterExplorer;
    // The two macros fill this list with one named call per interface slot. The count below has to
    // change together with the slot lists.
    std::vector<SlotCall<Iface>> slots;
    REGISTER_EXPLORER_ACCESS_SLOTS(PHY_TEST_COLLECT_SLOT)
    REGISTER_EXPLORER_REPORT_SLOTS(PHY_TEST_COLLECT_SLOT)
    ASSERT_EQ(slots.size(), 11u);
    for (SlotCall<Iface> &slot : slots) {
        // Starts as false, so a call has to report explicitly that its outputs were left
        // unchanged.
        bool kept = false;
        EXPECT_EQ(slot.call(explorer, kept), ZEL_NOT_IMPLEMENTED) << slot.name;
        EXPECT_TRUE(kept) << slot.name;
    }
    // The OKL explorer keeps the MAC register defaults.
    RegisterExplorerOKL okl(&adapter);
    // A recognisable value that the refused read must leave in place.
    u32 value = 0x5A;
    EXPECT_EQ(okl.ReadMac(0x10, value), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(value, 0x5Au);
    EXPECT_EQ(okl.WriteMac(0x10, 1), ZEL_NOT_IMPLEMENTED);
}

TEST(RegisterExplorerCodes, TablesAtTheirBoundaries)
{
    CAdapter adapter;
    RegisterExplorer explorer(&adapter);
    // Sff8472 and Sff8636 both go to GetEncodingInfo and differ in its first argument. The two
    // numberings part at codes 4 to 6: Manchester is 4 in the first and 6 in the second.
    enum Table { Identifier, Connector, Sff8472, Sff8636, Extended };
    const struct {
        Table table;
        // Wider than a byte so that codes past 255 can be tried: 256 must give "RESERVED" and not
        // wrap round to the text of code 0.
        u16 code;
        // Compared character for character, including blanks at either end.
        const char *text;
    } cases[] = {
        {Identifier, 0, "Unknown/Unspecified"},
        {Identifier, 2, "Module/connector soldered to motherboard (using SFF-8472)"},
        {Identifier, 30, "QSFP+ or later with CMIS (Common Management Interface Specification)"},
        {Identifier, 31, "RESERVED"},
        {Identifier, 127, "RESERVED"},
        {Identifier, 128, "Vendor Specific"},
        {Identifier, 255, "Vendor Specific"},
        {Identifier, 256, "RESERVED"},
        {Connector, 2, "Fibre Channe; Style 1 copper connector"},
        {Connector, 13, "MPO 2x16"},
        {Connector, 14, "RESERVED (14)"},
        {Connector, 18, "RESERVED (18)"},
        {Connector, 34, "RJ45 (Registered Jack)"},
        {Connector, 40, "MPO 1x16"},
        {Connector, 41, "RESERVED (41)"},
        {Connector, 200, "Vendor Specific"},
        {Connector, 300, "RESERVED (300)"},
        {Sff8472, 4, "Manchester"},
        {Sff8472, 5, "SONET Scrambled"},
        {Sff8472, 6, "64B/66B"},
        {Sff8636, 4, "SONET Scrambled"},
        {Sff8636, 5, "64B/66B"},
        {Sff8636, 6, "Manchester"},
        {Sff8472, 8, "PAM4"},
        {Sff8636, 7, "256B/257B (transcoded FEC-enabled data)"},
        {Sff8472, 9, "RESERVED"},
        {Sff8636, 9, "RESERVED"},
        {Extended, 2, "100GBASE-SR4 or 25GBASE-SR "},
        {Extended, 7, " 100G PSM4 Parallel SMF "},
        {Extended, 10, "Reserved"},
        {Extended, 39, "100G-LR, with CAUI-4 without FEC"},
        {Extended, 40, "Reserved"},
        {Extended, 85, "128GFC LW"},
        {Extended, 86, "Reserved"},
        {Extended, 0xFFFF, "Reserved"},
    };
    for (const auto &c : cases) {
        // Both start with values no case expects, so a getter that sets neither the text nor the
        // status fails.
        std::string text = "old";
        u32 status = 1;
        switch (c.table) {
        case Identifier: status = explorer.GetTransceiverInfo(c.code, text); break;
        case Connector: status = explorer.GetConnectorType(c.code, text); break;
        case Sff8472: status = explorer.GetEncodingInfo(true, c.code, text); break;
        case Sff8636: status = explorer.GetEncodingInfo(false, c.code, text); break;
        case Extended: status = explorer.GetExtendedComplianceCode(c.code, text); break;
        }
        // Reserved and vendor specific codes count as success too; the text alone tells them
        // apart.
        EXPECT_EQ(status, 0u);
        EXPECT_EQ(text, c.text) << "table " << c.table << " code " << c.code;
    }
}

// Adds nothing to the fixture and just gives these tests a suite name of their own.
class RegisterExplorerOkl : public ExplorerTest {};

TEST_F(RegisterExplorerOkl, NeighbourRequestsByteForByte)
{
    const struct {
        bool write;
        // With a block, the address sent is the block shifted left by 20, ORed with the address.
        // Destinations 2 and 3 first multiply the address by 4: block 0x33 and address 2 give
        // 0x03300000 | 8 = 0x03300008. Block 0xFFFFFFFF means no block, and the address then goes
        // out without either step.
        u32 destination, block, address, value;
        // The address is split over two fields: 0x03300008 puts 0x0008 here and 0x0330 in the next
        // one. The last case shows that the parts are ORed, not added: 0xFFF00000 | 0xFFFFFFFC
        // keeps 0xFFFF as its upper half, where a sum would give 0xFFEF.
        u16 low;      // buffer bytes 6-7
        u32 high;     // buffer bytes 8-11
    } cases[] = {
        {false, 2, 0x33, 2, 0, 0x0008, 0x0330},               // word address times 4, block at bit 20
        {false, 2, 0xFFFFFFFF, 0x3000408, 0, 0x0408, 0x0300}, // no block: the address as it stands
        {true, 8, 5, 0x10, 0xCAFEF00D, 0x0010, 0x0050},       // destination 8 is not multiplied
        {true, 7, 0xFFFFFFFF, 0x40, 0x12345678, 0x0040, 0},   // no block for another destination either
        {false, 3, 0xFFF, 0x3FFFFFFF, 0, 0xFFFC, 0xFFFF},     // 32-bit arithmetic
    };
    for (const auto &c : cases) {
        u32 value = 0x5A;
        const u32 status = c.write ? explorer_.WriteNeighbourDevice(c.destination, c.block, c.address, c.value)
                                   : explorer_.ReadNeighbourDevice(c.destination, c.block, c.address, value);
        ASSERT_EQ(status, 0u);
        const auto sent = Sent();
        // Fatal on a mismatch, because the lines below index the first command.
        ASSERT_EQ(sent.size(), 1u);
        const auto &desc = sent[0].request;
        const std::vector<u8> &buffer = sent[0].buffer_in;
        SCOPED_TRACE(testing::Message() << "destination " << c.destination << " address " << c.address);
        EXPECT_EQ(DescGet16(desc, 2), 0x0C00);
        EXPECT_EQ(DescGet16(desc, 4), 16);
        // Three flag bits that must all be set; the mask leaves the other flags out of the
        // comparison.
        EXPECT_EQ(DescGet16(desc, 0) & 0x3400, 0x3400);
        // A read announces 12 bytes and a write 16, although the buffer is 16 bytes long either
        // way.
        EXPECT_EQ(DescGet32(desc, 16), c.write ? 16u : 12u);
        ASSERT_EQ(buffer.size(), 16u);
        EXPECT_EQ(Buffer32(buffer, 0), c.destination | (c.write ? 0x40010000u : 0x40000000u));
        EXPECT_EQ(buffer[2], c.write ? 1 : 0);
        EXPECT_EQ(buffer[4], 0x0F);
        EXPECT_EQ(buffer[5], 0);
        EXPECT_EQ(buffer[6] | buffer[7] << 8, c.low);
        EXPECT_EQ(Buffer32(buffer, 8), c.high);
        // In a read the data field goes out as 0, not as the 0x5A the caller's variable holds.
        EXPECT_EQ(Buffer32(buffer, 12), c.write ? c.value : 0u);
    }
}

TEST_F(RegisterExplorerOkl, NeighbourRegistersRoundTripPerDestinationAndBlock)
{
    // The three writes differ in one thing at a time. Block 0x34 changes the address to
    // 0x03400008, while destination 8 with address 8, which is not multiplied, arrives at
    // 0x03300008 again. Each value surviving shows that registers are kept apart by destination as
    // well as by address.
    ASSERT_EQ(explorer_.WriteNeighbourDevice(2, 0x33, 2, 0xA5A5A5A5), 0u);
    ASSERT_EQ(explorer_.WriteNeighbourDevice(2, 0x34, 2, 0x11111111), 0u);
    ASSERT_EQ(explorer_.WriteNeighbourDevice(8, 0x33, 8, 0x22222222), 0u);
    u32 value = 0;
    ASSERT_EQ(explorer_.ReadNeighbourDevice(2, 0x33, 2, value), 0u);
    EXPECT_EQ(value, 0xA5A5A5A5u);
    ASSERT_EQ(explorer_.ReadNeighbourDevice(2, 0x34, 2, value), 0u);
    EXPECT_EQ(value, 0x11111111u);
    ASSERT_EQ(explorer_.ReadNeighbourDevice(8, 0x33, 8, value), 0u);
    EXPECT_EQ(value, 0x22222222u);
    // The same byte address without a block is another register.
    ASSERT_EQ(explorer_.ReadNeighbourDevice(2, 0xFFFFFFFF, 8 | 0x33 << 20, value), 0u);
    // 8 | 0x33 << 20 is 0x03300008, the address that block 0x33 and word 2 produce, so the first
    // value written comes back.
    EXPECT_EQ(value, 0xA5A5A5A5u) << "the block form and the ready-made address meet";
    // A refused command writes nothing.
    FailNext(0x0C00);
    value = 0x5A;
    EXPECT_EQ(explorer_.ReadNeighbourDevice(2, 0x33, 2, value), 0xC86A0A02u);
    EXPECT_EQ(value, 0x5Au);
}

TEST_F(RegisterExplorerOkl, CageI2cCommandsOnTheNodeHandle)
{
    std::vector<u8> image(256);
    // Since 7 is odd, the 256 values are all different, and a read from a wrong offset cannot pass
    // by chance.
    for (unsigned i = 0; i < image.size(); i++)
        image[i] = (u8)(i * 7 + 1);
    Plug(image);
    u8 first = 0, second = 0;
    ASSERT_EQ(explorer_.ReadI2CByte(0x1C, 0xA0, first), 0u);
    ASSERT_EQ(explorer_.ReadI2CByte(0x1C, 0x00, second), 0u);
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].request, sent[1].request) << "the device address is not sent";
    const auto &desc = sent[0].request;
    EXPECT_EQ(DescGet16(desc, 0) & 0x1400, 0);
    EXPECT_EQ(DescGet16(desc, 2), 0x06E2);
    EXPECT_EQ(DescGet16(desc, 4), 0);
    const std::vector<u8> params(desc.begin() + 16, desc.end());
    // The offset 0x1C stands at descriptor byte 22. Byte 24 is 0x81 for a single byte and 0x84 for
    // the dword read further down.
    EXPECT_EQ(params, (std::vector<u8>{0, 0, 0x46, 0, 0x1A, 0, 0x1C, 0, 0x81, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(first, image[0x1C]);
    EXPECT_EQ(second, image[0x1C]);

    u32 dword = 0;
    ASSERT_EQ(explorer_.ReadI2CByDWord(0x40, 0xA0, dword), 0u);
    // The byte at the lowest offset ends up in the lowest bits: C1, C8, CF and D6 at 0x40 to 0x43
    // give 0xD6CFC8C1.
    EXPECT_EQ(dword, (u32)image[0x40] | image[0x41] << 8 | image[0x42] << 16 | (u32)image[0x43] << 24);
    EXPECT_EQ(Sent()[0].request[24], 0x84);

    ASSERT_EQ(explorer_.WriteI2CByte(0x7B, 0xA0, 0xE7), 0u);
    sent = Sent();
    EXPECT_EQ(DescGet16(sent[0].request, 2), 0x06E3);
    EXPECT_EQ(sent[0].request[24], 0x81);
    // A write carries its data byte in the descriptor itself, at byte 28.
    EXPECT_EQ(sent[0].request[28], 0xE7);
    u8 back = 0;
    ASSERT_EQ(explorer_.ReadI2CByte(0x7B, 0xA0, back), 0u);
    EXPECT_EQ(back, 0xE7);

    // Another cage handle reaches no module: nothing is written.
    Map(2, 0x1B, 19);
    back = 0x5A;
    EXPECT_NE(explorer_.ReadI2CByte(0x7B, 0xA0, back), 0u);
    EXPECT_EQ(back, 0x5A);
    dword = 0x5A;
    EXPECT_NE(explorer_.ReadI2CByDWord(0x7B, 0xA0, dword), 0u);
    EXPECT_EQ(dword, 0x5Au);
}

TEST_F(RegisterExplorerOkl, ModuleEepromPageByCageTypeAndTheWriteFlag)
{
    const struct {
        u16 cage;
        u8 select; // byte 19
        // The page number goes into byte 22 for cage types 17 and 18 and into byte 23 for 19 and
        // 20; the other of the two must stay 0.
        int pageByte;
    } cages[] = {{17, 0x10, 22}, {18, 0x10, 22}, {19, 0x08, 23}, {20, 0x08, 23}};
    for (const auto &c : cages) {
        Map(5, 0x20, c.cage);
        Plug();
        u8 byte = 0;
        // The module refuses page 3, but the command is recorded before that, which makes it the
        // sample for the read checks below.
        EXPECT_EQ(explorer_.AccessEEPROMByte(false, 0x80, 3, byte), 0xC86A0A02u)
            << "the simulated module holds page 0 only";
        explorer_.AccessEEPROMByte(false, 0x20, 0, byte);
        byte = 0x3C;
        // 0x10020 goes out as offset 0x0020 and page 0x100 as page 0, which is why the module
        // accepts this write.
        ASSERT_EQ(explorer_.AccessEEPROMByte(true, 0x10020, 0x100, byte), 0u)
            << "only the low 16 bits of the offset and 8 of the page go out";
        const auto sent = Sent();
        SCOPED_TRACE(testing::Message() << "cage " << c.cage);
        ASSERT_EQ(sent.size(), 3u);
        for (const auto &command : sent) {
            EXPECT_EQ(DescGet16(command.request, 2), 0x06EE);
            EXPECT_EQ(DescGet16(command.request, 0) & 0x1400, 0x1400);
            EXPECT_EQ(DescGet16(command.request, 4), 1);
            EXPECT_EQ(command.request[16], 5);
            EXPECT_EQ(command.request[17], 0);
            EXPECT_EQ(command.request[18], 0);
        }
        const auto &read = sent[0].request;
        EXPECT_EQ(read[19], c.select);
        EXPECT_EQ(read[20], 0x80);
        EXPECT_EQ(read[21], 0);
        EXPECT_EQ(read[c.pageByte], 3);
        EXPECT_EQ(read[c.pageByte == 22 ? 23 : 22], 0);
        EXPECT_EQ(sent[0].buffer_in, std::vector<u8>{0});
        const auto &write = sent[2].request;
        // A write sets bit 7 on top of the cage's select value: 0x10 becomes 0x90 and 0x08 becomes
        // 0x88.
        EXPECT_EQ(write[19], c.select | 0x80);
        EXPECT_EQ(DescGet16(write, 20), 0x0020);
        EXPECT_EQ(DescGet16(write, 22), 0);
        EXPECT_EQ(sent[2].buffer_in, std::vector<u8>{0x3C});
        EXPECT_EQ(firmware().port_modules[5].image[0x20], 0x3C) << "the write reached the module";
        u8 back = 0;
        ASSERT_EQ(explorer_.AccessEEPROMByte(false, 0x20, 0, back), 0u);
        EXPECT_EQ(back, 0x3C);
        // Discards the command of the read-back, or the next cage would count four commands
        // instead of three.
        Sent();
    }
    // No module cage: nothing is sent.
    for (u16 cage : {255, 0, 16, 21}) {
        // Types 16 and 21 lie just outside the range 17 to 20 that counts as a module cage. The
        // explorer then answers with status 1 by itself.
        Map(5, 0x20, cage);
        u8 byte = 0x5A;
        EXPECT_EQ(explorer_.AccessEEPROMByte(false, 0x80, 3, byte), 1u) << cage;
        EXPECT_EQ(byte, 0x5A);
        EXPECT_TRUE(Sent().empty());
    }
    // A failed read leaves the byte as it was.
    Map(5, 0x20, 19);
    firmware().port_modules[5].failing.insert(0x21);
    u8 byte = 0x5A;
    EXPECT_EQ(explorer_.AccessEEPROMByte(false, 0x21, 0, byte), 0xC86A0A02u);
    EXPECT_EQ(byte, 0x5A);
}

TEST_F(RegisterExplorerOkl, DnlStoresByContextOredIntoTheCallersValue)
{
    // The key is the store number and the index within it: "GLOBAL" reads store 30 and "PORT"
    // store 2, both at index 21 here.
    firmware().dnl_pstores[{30, 21}] = 0x00F0F000;
    firmware().dnl_pstores[{2, 21}] = 0x12345678;
    const struct {
        const char *context;
        // The value read is ORed into this one: 0x0F00000F | 0x00F0F000 = 0x0FF0F00F. A caller who
        // wants the stored value alone must pass in 0.
        u32 before;
        u32 status;
        u32 after;
        u8 store;
    } cases[] = {
        {"GLOBAL", 0, 0, 0x00F0F000, 30},
        {"GLOBAL", 0x0F00000F, 0, 0x0FF0F00F, 30}, // set bits of the caller's value stay
        {"PORT", 0, 0, 0x12345678, 2},
        {"port", 0x5A, 1, 0x5A, 0},
        {"Global", 0x5A, 1, 0x5A, 0},
        {"", 0x5A, 1, 0x5A, 0},
    };
    for (const auto &c : cases) {
        u32 value = c.before;
        EXPECT_EQ(explorer_.ReadDNLpStore(c.context, 21, value), c.status) << c.context;
        EXPECT_EQ(value, c.after) << c.context;
        const auto sent = Sent();
        // Context names are matched with their case, so "port" and "Global" are unknown, give
        // status 1 and send nothing. The loop moves on before the first command is indexed.
        if (c.status != 0) {
            EXPECT_TRUE(sent.empty()) << c.context;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        const auto &desc = sent[0].request;
        EXPECT_EQ(DescGet16(desc, 2), 0x0683);
        EXPECT_EQ(DescGet16(desc, 4), 4);
        EXPECT_EQ(DescGet16(desc, 0) & 0x1000, 0x1000);
        // Bytes 24-31 carry the buffer's address, the access layer's.
        EXPECT_EQ(std::vector<u8>(desc.begin() + 16, desc.begin() + 24), (std::vector<u8>{c.store, 1, 21, 0, 0, 0, 0, 0}));
    }
    // A refused read writes nothing.
    FailNext(0x0683);
    u32 value = 0x5A;
    EXPECT_EQ(explorer_.ReadDNLpStore("GLOBAL", 21, value), 0xC86A0A02u);
    EXPECT_EQ(value, 0x5Au);
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

TEST_F(RegisterExplorerOkl, PortModuleSettingsOfTheSimulatedFirmware)
{
    const std::string image = scratch_.file("module.bin");
    {
        std::string bytes(256, '\0');
        bytes[0] = 0x11;
        bytes[148] = 'Z';
        std::ofstream(image, std::ios::binary) << bytes;
    }
    // Five bytes are too few for a module image, so the setting that names this file must be
    // refused.
    std::ofstream(scratch_.file("short.bin"), std::ios::binary) << "short";
    sim::OzukModel &model = Model(0);
    const struct {
        const char *key;
        // The parts are separated by colons: port, cage type, handle and an optional image file
        // for a module; port and offset, or "all", for failing reads; store, index and value for a
        // pstore; destination, byte address and value for a register.
        std::string value;
        bool accepted;
    } cases[] = {
        {"port-module", "4:19:0x77:" + image, true},
        {"port-module", "6:17:0x78", true},
        {"port-module", "5:16:0x77", false},
        {"port-module", "5:21:0x77", false},
        {"port-module", "5:19", false},
        {"port-module", "5:19:0x77:" + scratch_.file("short.bin"), false},
        {"port-module-fail", "4:150", true},
        {"port-module-fail", "6:all", true},
        {"port-module-fail", "7:1", false}, // no module declared for port 7
        {"port-module-fail", "4:256", false},
        {"dnl-pstore", "30:21:0xDEADBEEF", true},
        {"dnl-pstore", "30:21:0x1DEADBEEF", false},
        {"dnl-pstore", "30:0x10000:1", false},
        {"neighbour-register", "2:0x3300008:0x55", true},
        {"neighbour-register", "2:0x3300008", false},
    };
    // The order of the cases matters, since they all configure the same model: the failing reads
    // for ports 4 and 6 are accepted because their modules were declared earlier in the table.
    for (const auto &c : cases) {
        std::string error;
        EXPECT_EQ(model.Configure(c.key, c.value, &error), c.accepted) << c.key << " " << c.value << " " << error;
    }
    // What the settings set, read through the explorer.
    Map(4, 0x77, 19);
    u8 byte = 0;
    ASSERT_EQ(explorer_.AccessEEPROMByte(false, 148, 0, byte), 0u);
    EXPECT_EQ(byte, 'Z');
    EXPECT_EQ(explorer_.AccessEEPROMByte(false, 150, 0, byte), 0xC86A0A02u);
    Map(6, 0x78, 17);
    ASSERT_EQ(firmware().port_modules[6].image[0], 0x03) << "an SFP by default";
    EXPECT_EQ(explorer_.AccessEEPROMByte(false, 0, 0, byte), 0xC86A0A02u) << "no module in the cage";
    u32 value = 0;
    ASSERT_EQ(explorer_.ReadDNLpStore("GLOBAL", 21, value), 0u);
    EXPECT_EQ(value, 0xDEADBEEFu);
    // Block 0x33 and word 2 make 0x03300008, the byte address given in the setting.
    ASSERT_EQ(explorer_.ReadNeighbourDevice(2, 0x33, 2, value), 0u);
    EXPECT_EQ(value, 0x55u);
    // Every setting is one the model lists.
    const std::vector<std::string> names = model.Settings();
    for (const char *key : {"port-module", "port-module-fail", "dnl-pstore", "neighbour-register"})
        EXPECT_NE(std::find(names.begin(), names.end(), key), names.end()) << key;
}

} // namespace
} // namespace zkt::test
