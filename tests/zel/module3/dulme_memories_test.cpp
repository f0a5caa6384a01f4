// The 10-gigabit internal memories through the access layer and the model:
// FIFO words on both sides of the receive/transmit boundary, descriptor
// cache words of both variants, the receive DMA memories and the ULT data
// against Python's decoding.
#include <string>
#include <vector>

#include "dulme_queue_support.h"
#include "zel/src/linux/library/os_process.h"

namespace zkt::test {
namespace dulme_queue {

using zkt::sim::DulmeMemories;

TEST_F(DulmeQueueTest, FifoWordsAcrossTheBoundary)
{
    struct Case {
        u8 device;
        u32 rx_bytes, tx_bytes;
    } const cases[] = {{0, 0x80000, 0x28000}, {2, 0x80000, 0x50000}, {1, 0x60000, 0x28000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        ASSERT_EQ(Open(c.device), ZEL_SUCCESS);
        EXPECT_EQ(ZelGetFifoSize(handle_), c.rx_bytes + c.tx_bytes);
        u32 first = 0, end = 0;
        ASSERT_EQ(ZelGetFifoRange(handle_, 0, &first, &end), ZEL_SUCCESS);
        EXPECT_EQ(end, c.rx_bytes / 4);
        ASSERT_EQ(ZelGetFifoRange(handle_, 1, &first, &end), ZEL_SUCCESS);
        EXPECT_EQ(first, c.rx_bytes / 4);
        EXPECT_EQ(end, (c.rx_bytes + c.tx_bytes) / 4);
        EXPECT_EQ(ZelGetFifoRange(handle_, 3, &first, &end), 0xC86A0003u);
        const u32 boundary = c.rx_bytes / 4;
        const struct {
            u32 word;
            bool receive;
            u32 at;
        } words[] = {{boundary, false, 0}, {boundary - 1, true, c.rx_bytes - 4}, {boundary + 13, false, 52},
                     {5, true, 20}};
        for (const auto &w : words) {
            const u32 value = 0xA5000000u | w.word;
            ASSERT_EQ(ZelWriteFifo32(handle_, w.word, value), ZEL_SUCCESS) << w.word;
            std::vector<u8> &fifo = w.receive ? Model(c.device).memories().rx_fifo()
                                              : Model(c.device).memories().tx_fifo();
            u32 stored = 0;
            memcpy(&stored, &fifo[w.at], 4);
            EXPECT_EQ(stored, value) << "word " << w.word;
            u32 back = 0;
            ASSERT_EQ(ZelReadFifo32(handle_, w.word, &back), ZEL_SUCCESS);
            EXPECT_EQ(back, value);
        }
        u32 value = 0;
        EXPECT_EQ(ZelReadFifo32(handle_, (c.rx_bytes + c.tx_bytes) / 4, &value), 1u) << "past the FIFOs";
        Release();
    }
}

// A FIFO or descriptor-cache word whose data register cannot be read is a
// failed read, never a word of 0: the memory tests take 0 as a passing value
// (the ECC check's words must read 0). So is a ZV58 cache word whose control
// register cannot be read: no row was selected, and the data register holds
// the last row's words.
TEST_F(DulmeQueueTest, AWordWhoseDataRegisterCannotBeReadFailsItsRead)
{
    struct Case {
        const char *name;
        u8 device;
        bool fifo; // else the descriptor cache
        u32 word;
        u32 data; // the data register the read ends on
    } const cases[] = {
        {"ZV59 receive FIFO", 0, true, 5, 0x3610 + 20},
        {"ZV59 transmit FIFO", 0, true, 0x80000 / 4, 0xC610},
        {"ZV58 receive FIFO", 2, true, 5, 0x3610 + 4},
        {"ZV59 transmit descriptor cache", 0, false, 541, 0x82B0 + 4},
        {"ZV59 receive descriptor cache", 0, false, 2, 0x2F34},
        {"ZV58 receive descriptor cache", 2, false, 2, 0x2F10 + 8},
        {"ZV58 receive descriptor cache control", 2, false, 2, 0x2F08},
        {"ZV58 transmit descriptor cache control", 2, false, 64 * 1024 / 4 + 6, 0x7F08},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Open(c.device), ZEL_SUCCESS);
        auto &faults = Model(c.device).injected_faults();
        faults.FailRegisters(0, c.data, c.data, zkt::sim::Faults::Access::Read);
        u32 value = 0;
        const STATUS_CODE read =
            c.fifo ? ZelReadFifo32(handle_, c.word, &value) : ZelReadDescriptorCache32(handle_, c.word, &value);
        EXPECT_NE(read, ZEL_SUCCESS);
        EXPECT_EQ(faults.RegisterFaultsLeft(0, c.data), 0u) << "the fault was not reached";
        EXPECT_EQ(c.fifo ? ZelReadFifo32(handle_, c.word, &value) : ZelReadDescriptorCache32(handle_, c.word, &value),
                  ZEL_SUCCESS)
            << "the next read goes through";
        Release();
    }
}

// A FIFO access whose register write did not reach the controller answers
// that failure. The memory tests write a word and read it back: a write that
// went on past a lost row select or staged word wrote the row with whatever
// the data registers held, and a read whose read command was lost found the
// word just written still in the data register and answered it as read.
TEST_F(DulmeQueueTest, AFifoAccessWhoseRegisterWriteIsLostFails)
{
    struct Case {
        const char *name;
        bool write; // else the read
        u32 reg;
        u32 skip; // writes of that register let through first
    } const cases[] = {
        {"write: the row select", true, 0x3600, 0},
        {"write: the staged word", true, 0x3610 + 20, 0},
        {"write: the row's write command", true, 0x3600, 1},
        {"read: the row's read command", false, 0x3600, 0},
    };
    constexpr u32 kWord = 5, kBefore = 0x11111111u, kAfter = 0x22222222u;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Open(0), ZEL_SUCCESS);
        ASSERT_EQ(ZelWriteFifo32(handle_, kWord, kBefore), ZEL_SUCCESS);
        auto &faults = Model(0).injected_faults();
        faults.FailRegisters(0, c.reg, c.reg, zkt::sim::Faults::Access::Write, 1, c.skip);
        u32 value = 0;
        EXPECT_NE(c.write ? ZelWriteFifo32(handle_, kWord, kAfter) : ZelReadFifo32(handle_, kWord, &value), ZEL_SUCCESS);
        EXPECT_EQ(faults.RegisterFaultsLeft(0, c.reg), 0u) << "the fault was not reached";
        u32 stored = 0;
        memcpy(&stored, &Model(0).memories().rx_fifo()[4 * kWord], 4);
        EXPECT_EQ(stored, kBefore) << "the word is as it was";
        Release();
    }
}

TEST_F(DulmeQueueTest, DescriptorCacheWordsOfBothVariants)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetDescriptorCacheSize(handle_), 2160u + 81920u);
    u32 first = 0, end = 0;
    ASSERT_EQ(ZelGetDescriptorCacheRange(handle_, 1, &first, &end), ZEL_SUCCESS);
    EXPECT_EQ(first, 540u);
    EXPECT_EQ(end, 540u + 20480u);
    const struct {
        u32 word, expected;
    } zv59[] = {{540, DulmeMemories::TxCacheWord(0)},
                {547, DulmeMemories::TxCacheWord(7)},
                {539, DulmeMemories::DmaMemoryWord(1, 539)},
                {0, DulmeMemories::DmaMemoryWord(1, 0)}};
    for (const auto &w : zv59) {
        u32 value = 0;
        ASSERT_EQ(ZelReadDescriptorCache32(handle_, w.word, &value), ZEL_SUCCESS);
        EXPECT_EQ(value, w.expected) << w.word;
    }
    u32 value = 0;
    EXPECT_EQ(ZelReadDescriptorCache32(handle_, end, &value), 1u);
    Release();

    ASSERT_EQ(Open(2), ZEL_SUCCESS);
    const u32 rx_words = 64 * 1024 / 4; // 1024 bytes a receive queue, 64 queues
    EXPECT_EQ(ZelGetDescriptorCacheSize(handle_), 64u * 1024 + 32u * 1024);
    const struct {
        u32 word, expected;
    } zv58[] = {{rx_words, DulmeMemories::TxCacheWord(0)},
                {rx_words + 6, DulmeMemories::TxCacheWord(6)},
                {13, DulmeMemories::Zv58RxCacheWord(13)}};
    for (const auto &w : zv58) {
        ASSERT_EQ(ZelReadDescriptorCache32(handle_, w.word, &value), ZEL_SUCCESS);
        EXPECT_EQ(value, w.expected) << w.word;
    }
}

TEST_F(DulmeQueueTest, ReceiveDmaMemories)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    const struct {
        u32 kind, size, word;
    } cases[] = {{1, 540, 539}, {2, 336, 335}, {4, 2304, 2303}, {7, 2560, 1234}, {10, 1024, 1023}, {11, 256, 9}};
    for (const auto &c : cases) {
        EXPECT_EQ(_ZelDulmeGetRxDmaMemorySize(handle_, c.kind), c.size);
        EXPECT_EQ(_ZelDulmeReadRxDmaMemory(handle_, c.word, c.kind), DulmeMemories::DmaMemoryWord(c.kind, c.word))
            << c.kind;
        EXPECT_EQ(_ZelDulmeReadRxDmaMemory(handle_, c.size, c.kind), 0u) << "past kind " << c.kind;
    }
    for (u32 kind : {0u, 9u, 12u}) {
        EXPECT_EQ(_ZelDulmeGetRxDmaMemorySize(handle_, kind), 0u);
        EXPECT_EQ(_ZelDulmeReadRxDmaMemory(handle_, 0, kind), 0u) << "kind " << kind << " has no word";
    }
}

// Python decodes the raw value by the field table and compares with the
// record's fields, passed in order.
// ULT data with either half unread is no data: decoded from 0 in place of
// that half, a valid low word would still make a valid-looking record.
TEST_F(DulmeQueueTest, UltDataWithAHalfItCouldNotReadIsTheFailure)
{
    std::string error;
    ASSERT_TRUE(Model(0).Configure("ult", "0xC3A5F00DBEEF1234", &error)) << error;
    for (u32 half : {0x16040u, 0x1603Cu}) {
        SCOPED_TRACE(testing::Message() << std::hex << half);
        ASSERT_EQ(Open(0), ZEL_SUCCESS);
        const STATUS_CODE failed = ArmFailedRegisterRead(Model(0).injected_faults(), handle_, half);
        ZEL_ULT_DATA u = {};
        EXPECT_EQ(ZelGetUltData(handle_, &u), failed);
        EXPECT_EQ(Model(0).injected_faults().RegisterFaultsLeft(0, half), 0u);
        EXPECT_EQ(u.RawValue, 0u) << "no half decoded";
        Release();
    }
}

TEST_F(DulmeQueueTest, UltDataAsPythonDecodesIt)
{
    const std::string script =
        "import sys\n"
        "raw, zv59 = int(sys.argv[1], 16), sys.argv[2] == '1'\n"
        "got = [int(x) for x in sys.argv[3:]]\n"
        "def bits(a, b): return (raw >> a) & ((1 << (b - a + 1)) - 1)\n"
        "def rev(a, b):\n"
        "    w = b - a + 1\n"
        "    return int(format(bits(a, b), '0%db' % w)[::-1], 2)\n"
        "if zv59:\n"
        "    want = [rev(0,1), rev(2,5), rev(6,11), rev(26,30), rev(31,56), 0, rev(13,18), bits(12,12),\n"
        "            rev(20,25), bits(19,19), bits(63,63)]\n"
        "else:\n"
        "    m, a, b = rev(22,35), rev(36,42), rev(43,49)\n"
        "    want = [rev(0,1), rev(2,5), rev(6,11), rev(12,21), m >> 4, m & 15, a & 63, a >> 6, b & 63, b >> 6,\n"
        "            bits(50,50)]\n"
        "want.insert(0, 1 if 6 <= want[1] <= 12 else 0)\n"
        "sys.exit(0 if want == got else 2)\n";
    const struct {
        u8 device;
        const char *ult;
        bool zv59;
        STATUS_CODE status;
    } cases[] = {{0, "0", true, 0xC86A0003u},
                 {0, "0xC3A5F00DBEEF1234", true, ZEL_SUCCESS},
                 {0, "0x0123456789ABCDE0", true, 0xC86A0003u}, // field 2 reads 1
                 {1, "0x0123456789ABCDE4", true, ZEL_SUCCESS},  // WQ70: the ZV59 decoding
                 {2, "0x0007F3C2A5961828", false, 0xC86A0003u}, // field 2 reads 5
                 {2, "0x00055AA55AA55A14", false, ZEL_SUCCESS}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ult);
        std::string error;
        ASSERT_TRUE(Model(c.device).Configure("ult", c.ult, &error)) << error;
        ASSERT_EQ(Open(c.device), ZEL_SUCCESS);
        ZEL_ULT_DATA u = {};
        EXPECT_EQ(ZelGetUltData(handle_, &u), c.status);
        EXPECT_EQ(u.RawValue, strtoull(c.ult, nullptr, 16));
        std::vector<std::string> arguments = {"-c", script, c.ult, c.zv59 ? "1" : "0"};
        for (u32 field : {(u32)u.Valid, (u32)u.Field1, (u32)u.Field2, (u32)u.Field3, (u32)u.Field4, u.Field5,
                          (u32)u.Field5Low, (u32)u.FieldA, (u32)u.FieldABit6, (u32)u.FieldB, (u32)u.FieldBBit6,
                          (u32)u.Bit50})
            arguments.push_back(std::to_string(field));
        EXPECT_EQ(zel::os::RunProgramQuietly("/usr/bin/python3", arguments), 0);
        Release();
    }
}

} // namespace dulme_queue
} // namespace zkt::test
