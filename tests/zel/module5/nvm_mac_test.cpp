// MAC addresses in the 40-gigabit shadow RAM: offsets by type, index and map
// version, reads and writes by index through the firmware's NVM commands,
// port and serial addresses of a flat device in the firmware's immediate
// fields, immediate fields of an image, and the device's addresses carried
// into a new image whose PFs sit on other ports.
#include <gtest/gtest.h>

#include "brenmoor_test_support.h"
#include "nvm_mac_layout.h"
#include "zel/adapters/module5/ulvo_adapter.h"
#include "zel/adapters/module5/ulvo_nvm_mac.h"
#include "zel_eeprom_calls.h"

namespace zkt::test {
namespace {

constexpr INIT_FLAGS kNvmFlags = 0x60000000;
class NvmMacTest : public BrenmoorTest {
protected:
    void Open(u16 device, u16 map, u16 second = 0x2001, const std::string &settings = "")
    {
        Build(settings, device);
        MacLayout(firmware().nvm.words, map, second);
        ASSERT_EQ(Reopen(kNvmFlags), ZEL_SUCCESS);
    }
    static std::vector<u8> Mac(u8 seed) { return {0x02, 0x11, 0x22, 0x33, 0x44, seed}; }
    // The address in three words at these offsets of the words.
    static std::vector<u8> At(const std::vector<u16> &w, u32 a, u32 b, u32 c)
    {
        return {(u8)w[a], (u8)(w[a] >> 8), (u8)w[b], (u8)(w[b] >> 8), (u8)w[c], (u8)(w[c] >> 8)};
    }
};

TEST_F(NvmMacTest, OffsetsByTypeAndIndexAndTheirLimits)
{
    Open(kSecondGeneration, 0x2011);
    struct Case {
        u32 type, index;
        STATUS_CODE status;
        u32 first, second;
    };
    const Case cases[] = {
        {0, 3, ZEL_SUCCESS, kLan + 12, 0},           {4, 15, ZEL_SUCCESS, kLan + 60, 0},
        {2, 2, ZEL_SUCCESS, kManage + 6, 0},         {1, 5, ZEL_SUCCESS, kSan + 15, 0},
        {3, 3, ZEL_SUCCESS, kPort1 + 6, kPort2 + 6}, {5, 0, ZEL_SUCCESS, kSerial, 0},
        {5, 1, ZEL_INVALID_PARAMETER, 0, 0},         {3, 4, ZEL_INVALID_PARAMETER, 0, 0},
        {0, 16, ZEL_INVALID_PARAMETER, 0, 0},        {1, 16, ZEL_INVALID_PARAMETER, 0, 0},
        {6, 0, ZEL_INVALID_PARAMETER, 0, 0},
    };
    for (const Case &c : cases) {
        u32 first = 0, second = 0;
        EXPECT_EQ(_ZelUlvoGetMacAddressOffset(handle_, c.type, c.index, &first, &second, nullptr, 0), c.status)
            << c.type << "/" << c.index;
        if (c.status == ZEL_SUCCESS) {
            EXPECT_EQ(first, c.first) << c.type << "/" << c.index;
            if (c.type == 3) {
                EXPECT_EQ(second, c.second);
            }
        }
    }
    u32 count = 0;
    ASSERT_EQ(_ZelUlvoGetPortMacAddressCount(handle_, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 4u);
    u32 port = 9;
    ASSERT_EQ(_ZelUlvoReadPfPortNum(handle_, 6, &port, nullptr, 0), ZEL_SUCCESS);
    EXPECT_EQ(port, 2u);
}

TEST_F(NvmMacTest, FirstGenerationTablesFollowTheMapVersion)
{
    struct Case {
        u16 map, second;
        u32 type;
        STATUS_CODE status;
        u32 first;
    };
    // Word 59 = 0x300; word 72 = 0x560 with X = 0x578 (or 0x570 at V <= 0x2000).
    const Case cases[] = {
        {0x2003, 0x2001, 3, ZEL_SUCCESS, 0x300 + 88},       {0x1090, 0x2001, 3, ZEL_SUCCESS, 0x300 + 67},
        {0x1016, 0x2001, 3, ZEL_SUCCESS, kPort1},           {0x2011, 0x2001, 0, ZEL_SUCCESS, kLan},
        {0x2011, 0x2000, 0, ZEL_SUCCESS, 0x570 + 0x10 + 1}, {0x2010, 0x2001, 0, 0xC86A200Bu, 0},
    };
    for (const Case &c : cases) {
        Build("", kFirstGeneration);
        std::vector<u16> &w = firmware().nvm.words;
        MacLayout(w, c.map, c.second);
        w[59] = 0x300;
        w[0x570] = 0x10;
        ASSERT_EQ(Reopen(kNvmFlags), ZEL_SUCCESS);
        u32 first = 0;
        EXPECT_EQ(_ZelUlvoGetMacAddressOffset(handle_, c.type, 0, &first, nullptr, nullptr, 0), c.status)
            << std::hex << c.map << " " << c.second;
        if (c.status == ZEL_SUCCESS) {
            EXPECT_EQ(first, c.first) << std::hex << c.map << " " << c.second;
        }
    }
    // The port of a PF exists on this MAC type from map version 0x2011.
    u32 port = 0;
    EXPECT_EQ(_ZelUlvoReadPfPortNum(handle_, 0, &port, nullptr, 0), 0xC86A200Bu);
}

class NvmMacRoadTest : public NvmMacTest, public ::testing::WithParamInterface<INIT_FLAGS> {};

TEST_P(NvmMacRoadTest, ReadsAndWritesByType)
{
    Open(kSecondGeneration, 0x2011);
    ASSERT_EQ(Reopen(GetParam()), ZEL_SUCCESS);
    const std::vector<u16> &w = firmware().nvm.words;
    struct Case {
        u32 type, index;
        u32 a, b, c; // where the three words land
    };
    const Case cases[] = {
        {1, 2, kSan + 6, kSan + 7, kSan + 8},
        {4, 7, kLan + 28, kLan + 29, kLan + 30},
        {2, 15, kManage + 45, kManage + 46, kManage + 47},
        {3, 2, kPort1 + 4, kPort1 + 5, kPort2 + 4},
        {5, 0, kSerial, kSerial + 1, kSerial + 2},
    };
    for (const Case &c : cases) {
        const std::vector<u8> mac = Mac((u8)(c.type * 16 + c.index));
        ASSERT_EQ(ZelWriteMacAddressToEepromByIndex(handle_, c.type, mac.data(), c.index), ZEL_SUCCESS) << c.type;
        EXPECT_EQ(At(w, c.a, c.b, c.c), mac) << c.type;
        std::vector<u8> read(6);
        ASSERT_EQ(ZelReadMacAddressFromEepromByIndex(handle_, c.type, read.data(), c.index), ZEL_SUCCESS);
        EXPECT_EQ(read, mac) << c.type;
    }
    if (GetParam() & 0x2000) {
        EXPECT_FALSE(driver_nvm().log.empty()) << "the words went through the OS driver";
    }
    // The default index: this PF (0) for a LAN address, this port for a port one.
    std::vector<u8> lan(6);
    ASSERT_EQ(ZelReadMacAddressFromEeprom(handle_, 0, lan.data()), ZEL_SUCCESS);
    EXPECT_EQ(lan, At(w, kLan, kLan + 1, kLan + 2));
    // Refusals change nothing.
    const std::vector<u16> before(w.begin(), w.begin() + 0x800);
    const std::vector<u8> mac = Mac(1);
    EXPECT_EQ(ZelWriteMacAddressToEepromByIndex(handle_, 3, mac.data(), 4), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelWriteMacAddressToEepromByIndex(handle_, 6, mac.data(), 0), ZEL_INVALID_PARAMETER);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), w.begin()));
}

// Through the firmware's NVM commands, and through the OS network driver.
INSTANTIATE_TEST_SUITE_P(Roads, NvmMacRoadTest, ::testing::Values(kNvmFlags, kNvmFlags | 0x2000));

TEST_F(NvmMacTest, FlatDeviceKeepsPortAndSerialInTheFirmwaresFields)
{
    Open(kSecondGeneration, 0x2011);
    firmware().nvm.words[0] = 0x1040;                                               // flat
    firmware().SetReturnCode(0x0706, 3, zkt::sim::BrenmoorFirmware::kAlwaysAnswer); // no transition firmware
    const std::vector<u8> mac = Mac(0x5E);
    const std::vector<u16> before(firmware().nvm.words.begin(), firmware().nvm.words.begin() + 0x800);
    ASSERT_EQ(ZelWriteMacAddressToEepromByIndex(handle_, 3, mac.data(), 1), ZEL_SUCCESS);
    // Word k of address 1 has the ID ((1 x 10 + 2 - k) << 8) | 0x3C.
    const std::map<u16, u16> expected = {{0x0C3C, 0x1102}, {0x0B3C, 0x3322}, {0x0A3C, 0x5E44}};
    EXPECT_EQ(firmware().immediate_fields, expected);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), firmware().nvm.words.begin())) << "shadow RAM untouched";
    std::vector<u8> read(6);
    ASSERT_EQ(ZelReadMacAddressFromEepromByIndex(handle_, 3, read.data(), 1), ZEL_SUCCESS);
    EXPECT_EQ(read, mac);
    ASSERT_EQ(ZelWriteMacAddressToEepromByIndex(handle_, 5, mac.data(), 0), ZEL_SUCCESS);
    EXPECT_EQ(firmware().immediate_fields.at(0x0246), 0x1102) << "serial base 0x46";
    // A refused field write.
    firmware().SetReturnCode(0x0705, 1);
    EXPECT_EQ(ZelWriteMacAddressToEepromByIndex(handle_, 3, mac.data(), 0), 0xC86A0A02u);
}

TEST_F(NvmMacTest, ImmediateFieldsOfAnImage)
{
    Open(kSecondGeneration, 0x2011);
    std::vector<u16> image(firmware().nvm.words.begin(), firmware().nvm.words.begin() + 0x800);
    image[43] = 0x4000; // immediate fields
    image[78] = 0x700;
    image[0x700] = 6; // three (ID, value) pairs
    const u16 pairs[] = {0x46, 0, 0x56, 0, 0x66, 0};
    std::copy(pairs, pairs + 6, image.begin() + 0x701);
    const u16 words[3] = {0xA1A2, 0xB1B2, 0xC1C2};
    ASSERT_EQ(_ZelUlvoWriteMacAddressToImmediateField(handle_, 5, words, 0, image.data(), 0x800), ZEL_SUCCESS);
    EXPECT_EQ(image[0x702], 0xA1A2);
    EXPECT_EQ(image[0x704], 0xB1B2);
    EXPECT_EQ(image[0x706], 0xC1C2);
    struct Case {
        u16 id, pointer, second;
        STATUS_CODE status;
    };
    const Case cases[] = {
        {0x3C, 0x700, 0x4000, 0xC86A0007u}, // not in the area
        {0x46, 0x7FFF, 0x4000, 0xC86A0007u},
        {0x46, 0xFFFF, 0x4000, 0xC86A0007u},
        {0x46, 0x700, 0x3FFF, ZEL_SUCCESS}, // no immediate fields: nothing written
    };
    for (const Case &c : cases) {
        image[78] = c.pointer;
        image[43] = c.second;
        image[0x702] = 0;
        EXPECT_EQ(_ZelUlvoWriteImmediateField(handle_, c.id, 0x1234, image.data(), 0x800), c.status) << c.id;
        EXPECT_EQ(image[0x702], 0) << c.id;
    }
    // The first MAC type has none, whatever the image says.
    Open(kFirstGeneration, 0x2011);
    image[78] = 0x700;
    image[43] = 0x4000;
    EXPECT_EQ(_ZelUlvoWriteImmediateField(handle_, 0x46, 0x1234, image.data(), 0x800), ZEL_SUCCESS);
    EXPECT_EQ(image[0x702], 0);
}

TEST_F(NvmMacTest, AddressesFollowEachPortsFirstPfIntoTheImage)
{
    Open(kSecondGeneration, 0x2011);
    std::vector<u16> &w = firmware().nvm.words;
    for (u32 i = 0; i < 3; i++) {
        w[kSerial + i] = (u16)(0x5100 + i);
        for (u32 n = 0; n < 16; n++) {
            w[kLan + 4 * n + i] = (u16)(0x1000 + 16 * n + i);
            w[kSan + 3 * n + i] = (u16)(0x2000 + 16 * n + i);
            w[kManage + 3 * n + i] = (u16)(0x3000 + 16 * n + i);
        }
        for (u32 p = 0; p < 4; p++)
            w[(i == 2 ? kPort2 : kPort1 + i) + 2 * p] = (u16)(0x4000 + 16 * p + i);
    }
    // Device port 2 carries PF 5's LAN address: it becomes PF 2's.
    for (u32 i = 0; i < 3; i++)
        w[(i == 2 ? kPort2 : kPort1 + i) + 4] = w[kLan + 20 + i];
    // The image: no addresses, PF n on port (n + 1) % 4.
    std::vector<u16> image(w.begin(), w.begin() + 0x800);
    for (u32 i = 0; i < 3; i++) {
        image[kSerial + i] = 0;
        for (u32 n = 0; n < 16; n++)
            image[kLan + 4 * n + i] = image[kSan + 3 * n + i] = image[kManage + 3 * n + i] = 0;
        for (u32 p = 0; p < 4; p++)
            image[(i == 2 ? kPort2 : kPort1 + i) + 2 * p] = 0;
    }
    for (u32 pf = 0; pf < 16; pf++)
        image[kPfPorts + 2 * pf] = (u16)((pf + 1) % 4);
    ASSERT_EQ(_ZelUlvoWriteMacAddressToImage(handle_, image.data(), 0x800), ZEL_SUCCESS);
    EXPECT_EQ(At(image, kSerial, kSerial + 1, kSerial + 2), At(w, kSerial, kSerial + 1, kSerial + 2));
    for (u32 n : {0u, 9u, 15u}) {
        EXPECT_EQ(At(image, kLan + 4 * n, kLan + 4 * n + 1, kLan + 4 * n + 2),
                  At(w, kLan + 4 * n, kLan + 4 * n + 1, kLan + 4 * n + 2));
        EXPECT_EQ(At(image, kSan + 3 * n, kSan + 3 * n + 1, kSan + 3 * n + 2),
                  At(w, kSan + 3 * n, kSan + 3 * n + 1, kSan + 3 * n + 2));
        EXPECT_EQ(At(image, kManage + 3 * n, kManage + 3 * n + 1, kManage + 3 * n + 2),
                  At(w, kManage + 3 * n, kManage + 3 * n + 1, kManage + 3 * n + 2));
    }
    for (u32 p = 0; p < 4; p++) {
        const u32 s = (p + 1) % 4; // the image port of device port p's first PF
        const std::vector<u8> expected =
            p == 2 ? At(w, kLan + 8, kLan + 9, kLan + 10) : At(w, kPort1 + 2 * p, kPort1 + 2 * p + 1, kPort2 + 2 * p);
        EXPECT_EQ(At(image, kPort1 + 2 * s, kPort1 + 2 * s + 1, kPort2 + 2 * s), expected) << p;
    }
}

TEST_F(NvmMacTest, AutoGeneratedRecordsStayInsideTheImage)
{
    Open(kFirstGeneration, 0x2048);
    std::vector<u16> &w = firmware().nvm.words;
    // Records 47 to 53 of two words each from 0x700 on the device.
    for (u32 i = 0; i < 4; i++) {
        const u32 r = 47 + 2 * i;
        w[kP + r] = 0x700;
        w[kP + r + 1] = (u16)(4 * i + 1);
        w[0x700 + 4 * i] = 1 << 5; // one unit: two words
        w[0x701 + 4 * i] = (u16)(0xAA00 + i);
        w[0x702 + 4 * i] = (u16)(0xBB00 + i);
    }
    std::vector<u16> image(w.begin(), w.begin() + 0x800);
    for (u32 i = 0; i < 4; i++) {
        image[kP + 47 + 2 * i + 1] = (u16)(4 * i + 0x41); // the image keeps them 0x40 words later
        image[0x740 + 4 * i] = 1 << 5;
        image[0x741 + 4 * i] = image[0x742 + 4 * i] = 0;
    }
    ASSERT_EQ(_ZelUlvoPreserve40gMacAddresses(handle_, image.data(), 0x800), ZEL_SUCCESS);
    for (u32 i = 0; i < 4; i++) {
        EXPECT_EQ(image[0x741 + 4 * i], 0xAA00 + i);
        EXPECT_EQ(image[0x742 + 4 * i], 0xBB00 + i);
    }
    u16 record[4] = {};
    ASSERT_EQ(_ZelUlvoPreserveAutogenPtrData(handle_, image.data(), 0x800, 49, record, 4), ZEL_SUCCESS);
    EXPECT_EQ(record[0], 0xAA01);
    // A record that would run past the image is refused before any word moves
    // (the image's count bounds both records).
    image[0x741] = 0;
    EXPECT_EQ(_ZelUlvoPreserveAutogenPtrData(handle_, image.data(), 0x742, 47, nullptr, 0), 0xC86A2038u);
    EXPECT_EQ(image[0x741], 0);
}

// An address read or written by index with the firmware refusing one of the
// NVM commands on the way (the offset's words, the address words, the
// writes): the refusal is the answer, and the NVM semaphore is given back
// every time, so the next read of the same address works and gives it.
TEST_F(NvmMacTest, AReadOrWriteByIndexRefusedOnTheWayGivesTheNvmBack)
{
    constexpr u16 kNvmRead = 0x0701, kNvmUpdate = 0x0703;
    const std::vector<u8> address = Mac(0x5A);
    for (const bool write : {false, true}) {
        for (const u16 opcode : {kNvmRead, kNvmUpdate}) {
            if (!write && opcode == kNvmUpdate)
                continue;
            bool finished = false;
            for (u32 spared = 0; spared < 16 && !finished; spared++) {
                SCOPED_TRACE(testing::Message() << (write ? "write" : "read") << ", opcode " << std::hex << opcode
                                                << std::dec << " refused after " << spared);
                Open(kSecondGeneration, 0x2011);
                const std::vector<u16> before = firmware().nvm.words;
                firmware().faults->AnswerCommand("admin", opcode, 13, 1, spared);
                std::vector<u8> got(6, 0);
                const STATUS_CODE status = write ? _ZelUlvoWriteMacAddressByIndex(handle_, 0, address.data(), 3)
                                                 : _ZelUlvoReadMacAddressByIndex(handle_, 0, got.data(), 3);
                firmware().faults->Clear();
                EXPECT_EQ(firmware().nvm_owner(), -1) << "the NVM semaphore is given back";
                std::vector<u8> now(6, 0);
                ASSERT_EQ(_ZelUlvoReadMacAddressByIndex(handle_, 0, now.data(), 3), ZEL_SUCCESS);
                if (status == ZEL_SUCCESS) {
                    // Past the last command of the call: the fault was never spent.
                    finished = true;
                    EXPECT_GT(spared, write ? 1u : 2u) << "the offset and address words were refused first";
                    EXPECT_EQ(now, write ? address : At(before, kLan + 12, kLan + 13, kLan + 14));
                    if (!write) {
                        EXPECT_EQ(got, now);
                    }
                }
            }
            EXPECT_TRUE(finished) << "the call finishes once the refusal comes after its last command";
        }
    }
}

} // namespace
} // namespace zkt::test
