// The system-on-chip family adapter's raw admin-queue command on a simulated
// board: the descriptor and buffer words, the buffer chosen by the opcode's
// expected length, what the firmware receives, and the answer's keys.
#include <array>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "palmgate_family_support.h"

namespace {

using namespace zkt::test;

// The digits of bytes as one little-endian number, most significant first.
template <size_t N> std::string Digits(const std::array<u8, N> &bytes)
{
    std::string text;
    char pair[3];
    for (size_t i = N; i-- > 0;) {
        std::snprintf(pair, sizeof(pair), "%02X", bytes[i]);
        text += pair;
    }
    return text;
}

std::array<u8, 32> Descriptor(u16 flags, u16 opcode, u16 length = 0)
{
    std::array<u8, 32> desc{};
    desc[0] = (u8)flags;
    desc[1] = (u8)(flags >> 8);
    desc[2] = (u8)opcode;
    desc[3] = (u8)(opcode >> 8);
    desc[4] = (u8)length;
    desc[5] = (u8)(length >> 8);
    for (size_t i = 8; i < 32; i++)
        desc[i] = 0xFF; // cookie, parameters and address all ones
    return desc;
}

std::array<u8, 40> Counting()
{
    std::array<u8, 40> buffer{};
    for (size_t i = 0; i < buffer.size(); i++)
        buffer[i] = (u8)(0xA0 + i);
    return buffer;
}

u32 Get32(const zkt::sim::QueueDescriptor &desc, size_t at) { return zkt::sim::DescGet32(desc, at); }

class PalmgateAdminQ : public PalmgateFamilyTest {
protected:
    void SetUp() override
    {
        Boards(PalmgateBoard(0, {"port-module 0:18:0x1B"}));
        adapter = Add(1);
        ASSERT_NE(adapter, nullptr) << added_;
        Model(0).firmware().ClearCommands();
    }
    u32 Send(std::list<std::string> words, std::string &out) { return adapter->SendAdminQueueCommand(words, out); }
    Adapter_PalmgateNS *adapter = nullptr;
};

TEST_F(PalmgateAdminQ, RefusedWordsSendNothing)
{
    const std::string c = "C:" + Digits(Descriptor(0, 0x0605)), b = "B:" + Digits(Counting());
    const std::string digits64 = c.substr(2), digits80 = b.substr(2);
    const std::vector<std::list<std::string>> refused = {
        {},
        {c},
        {b},
        {c, b, "X"},
        {c, b, "PHY:JASTRO"},
        {"c:" + digits64, b},
        {c, "b:" + digits80},
        {"C:" + digits64.substr(1), b},
        {"C:" + digits64 + "0", b},
        {c, "B:" + digits80.substr(1)},
        {c, "B:" + digits80 + "0"},
        {"C:" + digits64.substr(1) + "G", b},
        {"C:" + digits64.substr(0, 32) + ":" + digits64.substr(32), b},
        {"", b},
        {c, c},
    };
    for (const auto &words : refused) {
        std::string out = "untouched";
        EXPECT_EQ(Send(words, out), 1u) << (words.empty() ? "(none)" : words.front());
        EXPECT_EQ(out, "untouched");
    }
    EXPECT_TRUE(Model(0).firmware().commands().empty());
}

TEST_F(PalmgateAdminQ, AcceptedWordFormsAndTheAnswer)
{
    const std::string c = Digits(Descriptor(0, 0x0605)), b = Digits(Counting());
    const std::vector<std::list<std::string>> accepted = {
        {"C:" + c, "B:" + b},
        {"B:" + b, "C:" + c},
        {"C::" + c, "B:" + b},
        {"C:" + Digits(Descriptor(0, 0x0001)), "B:" + b, "C:" + c}, // the later descriptor counts
    };
    for (const auto &words : accepted) {
        Model(0).firmware().ClearCommands();
        std::string out;
        ASSERT_EQ(Send(words, out), 0u) << words.front();
        ASSERT_EQ(Model(0).firmware().Opcodes(), (std::vector<u16>{0x0605})) << words.front();
        const auto tree = ParseJson(out);
        EXPECT_EQ(TopKeys(tree),
                  (std::vector<std::string>{"HINT", "ERROR-MSG", "BUFFER", "DATA-ADDRESS-LOW", "DATA-ADDRESS-HIGH",
                                            "PARAM-1", "PARAM-0", "COOKIE-LOW", "COOKIE-HIGH", "RETURN-VALUE",
                                            "DATA-LENGTH", "OPCODE", "FE-FLAG", "EI-FLAG", "SI-FLAG", "BUF-FLAG",
                                            "VFC-FLAG", "RD-FLAG", "LB-FLAG", "VFE-FLAG", "ERR-FLAG", "CMP-FLAG",
                                            "DD-FLAG"}));
        EXPECT_EQ(tree.get<std::string>("HINT"), "Flags to set: NONE");
        EXPECT_EQ(tree.get<std::string>("ERROR-MSG"), "No Error");
        EXPECT_EQ(tree.get<std::string>("OPCODE"), "0605");
        EXPECT_EQ(Texts(tree.get_child("COOKIE-HIGH")), (std::vector<std::string>{"ff", "ff", "ff", "ff"}));
        EXPECT_EQ(tree.get<std::string>("DD-FLAG"), "true");
    }
    // Lower-case digits are accepted.
    std::string lower = c;
    for (char &ch : lower)
        ch = (char)std::tolower(ch);
    std::string out;
    EXPECT_EQ(Send({"C:" + lower, "B:" + b}, out), 0u);
}

// Expected length 0: no buffer, the buffer and read flags cleared and the
// address fields zero, whatever the operator wrote (left as written, they
// would send the firmware's DMA to an address of the operator's choosing);
// the answer's buffer is forty zero bytes. The other fields go out as
// written, top bits and all.
TEST_F(PalmgateAdminQ, NoBufferForAnOpcodeWithoutData)
{
    std::string out;
    ASSERT_EQ(Send({"C:" + Digits(Descriptor(0x1400, 0x0605, 40)), "B:" + Digits(Counting())}, out), 0u);
    const auto &sent = Model(0).firmware().commands().back();
    EXPECT_EQ(zkt::sim::DescGet16(sent.request, 0) & 0x1400, 0);
    EXPECT_EQ(Get32(sent.request, 24), 0u);
    EXPECT_EQ(Get32(sent.request, 28), 0u);
    EXPECT_EQ(Get32(sent.request, 8), 0xFFFFFFFFu);
    EXPECT_EQ(Get32(sent.request, 16), 0xFFFFFFFFu);
    EXPECT_EQ(Get32(sent.request, 20), 0xFFFFFFFFu);
    EXPECT_TRUE(sent.buffer_in.empty());
    const auto tree = ParseJson(out);
    EXPECT_EQ(Texts(tree.get_child("BUFFER")), std::vector<std::string>(40, "00"));
    EXPECT_EQ(Texts(tree.get_child("DATA-ADDRESS-LOW")), (std::vector<std::string>{"00", "00", "00", "00"}));
}

// Expected length 24 (0x0601): the 40-byte buffer, byte 39 from the first
// digit pair, at the access layer's own address and length.
TEST_F(PalmgateAdminQ, SmallBufferGoesWithTheCommand)
{
    std::string out;
    ASSERT_EQ(Send({"C:" + Digits(Descriptor(0x1400, 0x0601, 0x300)), "B:" + Digits(Counting())}, out), 0u) << out;
    const auto &sent = Model(0).firmware().commands().back();
    const std::array<u8, 40> expected = Counting();
    EXPECT_EQ(sent.buffer_in, std::vector<u8>(expected.begin(), expected.end()));
    EXPECT_EQ(zkt::sim::DescGet16(sent.request, 4), 40) << "the length is the buffer's";
    EXPECT_NE(Get32(sent.request, 28), 0xFFFFFFFFu) << "the address is the access layer's";
    const auto tree = ParseJson(out);
    const std::vector<std::string> buffer = Texts(tree.get_child("BUFFER"));
    ASSERT_EQ(buffer.size(), 40u);
    EXPECT_EQ(buffer.front(), "a0");
    EXPECT_EQ(buffer.back(), "c7") << "the first digit pair comes back last";
}

// Expected length above 40 (0x0687): a 4096-byte buffer whose first 40
// bytes are the operator's and come back.
TEST_F(PalmgateAdminQ, LargeBufferCarriesTheOperatorsBytesFirst)
{
    std::string out;
    ASSERT_EQ(Send({"C:" + Digits(Descriptor(0x1400, 0x0687)), "B:" + Digits(Counting())}, out), 0u) << out;
    const auto &sent = Model(0).firmware().commands().back();
    EXPECT_EQ(zkt::sim::DescGet16(sent.request, 4), 4096);
    ASSERT_EQ(sent.buffer_in.size(), 4096u);
    EXPECT_EQ(sent.buffer_in[0], 0xA0);
    EXPECT_EQ(sent.buffer_in[39], 0xC7);
    EXPECT_EQ(sent.buffer_in[40], 0x00);
    EXPECT_EQ(Texts(ParseJson(out).get_child("BUFFER")).front(), "a0");
}

// A send the firmware refuses still answers 0: the error text of the
// return value the descriptor holds, and that descriptor.
TEST_F(PalmgateAdminQ, RefusedSendStillAnswers)
{
    Model(0).faults().Arm(0x0605, Refused(14));
    std::string out;
    ASSERT_EQ(Send({"C:" + Digits(Descriptor(0, 0x0605)), "B:" + Digits(Counting())}, out), 0u);
    const auto tree = ParseJson(out);
    EXPECT_EQ(tree.get<std::string>("ERROR-MSG"), "Invalid argument");
    EXPECT_EQ(Texts(tree.get_child("RETURN-VALUE")), (std::vector<std::string>{"0e", "00"}));
    EXPECT_EQ(tree.get<std::string>("ERR-FLAG"), "true");
}

// A send the firmware never completes has no answer to show: the access
// layer's time-out is the result and the text stays untouched, rather than
// a "No Error" drawn from a return value nobody wrote.
TEST_F(PalmgateAdminQ, UncompletedSendAnswersItsStatus)
{
    zkt::sim::QueueFault silent;
    silent.kind = zkt::sim::QueueFault::Kind::NoWriteBack;
    Model(0).faults().Arm(0x0605, silent);
    std::string out = "untouched";
    EXPECT_NE(Send({"C:" + Digits(Descriptor(0, 0x0605)), "B:" + Digits(Counting())}, out), 0u);
    EXPECT_EQ(out, "untouched");
}

} // namespace
