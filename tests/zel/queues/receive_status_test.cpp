// The receive status word of an advanced (type 1) descriptor the port wrote
// back: the packet type of a ZV16 above the IPsec result, the IPsec result
// by its error code, and the RSS type with the hash kept in the adapter.
#include "queue_test_support.h"

namespace zkt::test {
namespace {

class ReceiveStatusTest : public QueueTest {
protected:
    void SetUp() override
    {
        QueueTest::SetUp();
        OpenLooped();
        ASSERT_EQ(ZelSetRxDescriptorType(handle_, 1), ZEL_SUCCESS);
    }
    // Receives one descriptor written back with these words, as the adapter
    // of the given MAC type code.
    s32 StatusOf(u32 code, u32 w0, u32 w1, u32 w2)
    {
        RX_QUEUE_CONTROL &r = rx(0);
        const u32 i = r.NextToCheck % r.DescriptorCount;
        ZEL_DESCRIPTOR d = {};
        d.Dword[0] = w0;
        d.Dword[1] = w1;
        d.Dword[2] = w2 | 0x3u; // done, end of packet
        d.Dword[3] = 64;        // length
        ZelUtoKMemcpy(static_cast<u8 *>(r.Ring) + 16 * i, &d, 16);
        regs().Poke(0x2810, (i + 1) % r.DescriptorCount); // as if the port had written it
        const u64 saved = adapter().MacType;
        adapter().MacType = ZEL_MAC_TYPE_CODE(ZEL_MODULE_GIGABIT, code);
        std::vector<u8> frame(2048);
        u32 size = (u32)frame.size();
        s32 status = 0;
        EXPECT_EQ(ZelReceiveData(handle_, frame.data(), &size, &status), ZEL_SUCCESS);
        adapter().MacType = saved;
        return status;
    }
};

// The packet type sits in bits 20-22, above the IPsec result in bits 16-19:
// lower down, types 1 and 2 would read as an IPsec "none" or "error 1".
TEST_F(ReceiveStatusTest, Zv16PacketTypeLiesAboveTheIpsecResult)
{
    struct Case {
        u32 type;
        u32 status;
    };
    for (const Case &c : {Case{5, 0x500001u}, Case{1, 0x100001u}, Case{2, 0x200001u}, Case{7, 0x700001u}}) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ((u32)StatusOf(62, 0x8000u | c.type << 4, 0, 0), c.status);
    }
    EXPECT_EQ((u32)StatusOf(62, 5u << 4, 0, 0), 1u) << "no packet type without bit 15";
}

TEST_F(ReceiveStatusTest, Zv16IpsecResultByErrorCode)
{
    for (u32 error = 0; error < 4; error++) {
        SCOPED_TRACE(error);
        const u32 status = (u32)StatusOf(62, 0x1000u, 0, (1u << 17) | error << 27);
        EXPECT_EQ(status & 0xF0000u, 0x10000u << error);
        EXPECT_EQ(status & 0xF00000u, 0u);
    }
}

TEST_F(ReceiveStatusTest, RssTypeAndHashOfLaterGenerations)
{
    const u32 status = (u32)StatusOf(64, 0x2u, 0xDEADBEEFu, 0);
    EXPECT_EQ(status, 1u | 2u << 23);
    EXPECT_EQ(adapter().LastRssHash, 0xDEADBEEFu);
    // A descriptor without an RSS type leaves the last hash as it was.
    EXPECT_EQ((u32)StatusOf(64, 0, 0x12345678u, 0), 1u);
    EXPECT_EQ(adapter().LastRssHash, 0xDEADBEEFu);
}

} // namespace
} // namespace zkt::test
