// The 100-gigabit adapter's packet settings: the report after construction,
// the bounds and words that are refused with nothing stored, the defaults
// between the words around them, the destination address's byte order, the
// refusal while a transmit worker exists and the packet count the worker
// copies.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "oskaland_test_support.h"

namespace zkt::test {
namespace {

using Words = std::list<std::string>;

class OskalandPacketsTest : public OskalandAdapter {
protected:
    void SetUp() override
    {
        OskalandAdapter::SetUp();
        adapter_ = Add(1);
        ASSERT_NE(adapter_, nullptr);
    }
    u32 Set(Words words) { return adapter_->SetPacketConfig(words); }
    std::vector<std::string> Report()
    {
        Words none;
        std::string json;
        EXPECT_EQ(adapter_->GetPacketConfig(none, json), 0u);
        std::vector<std::string> members;
        for (const auto &[key, value] : ParseJson(json))
            members.push_back(key + "=" + value.data());
        return members;
    }
    std::string Member(const std::string &key)
    {
        for (const std::string &member : Report())
            if (member.rfind(key + "=", 0) == 0)
                return member.substr(key.size() + 1);
        return "missing";
    }
    Adapter_Oskaland *adapter_ = nullptr;
};

TEST_F(OskalandPacketsTest, ReportAfterConstruction)
{
    EXPECT_EQ(Report(), (std::vector<std::string>{
                            "DESTINATION-ADDRESS=FFFFFFFFFFFF", "ENABLE-RANDOM-PACKET-DATA=false",
                            "ENABLE-RANDOM-PACKET-SIZE=false", "MIN-RANDOM-PACKET-SIZE=64",
                            "MAX-RANDOM-PACKET-SIZE=1024", "PACKET-SIZE=1512", "RESET-ADAPTER=true",
                            "IGNORE-LINK-STATUS=false", "PACKET-FORMAT=MARCHING"}));
}

TEST_F(OskalandPacketsTest, WordsBoundsAndDefaults)
{
    const struct {
        Words words;
        u32 status;
        const char *key, *value; // after the command
    } kCases[] = {
        {{"SIZE:47"}, 1, "PACKET-SIZE", "1512"},
        {{"SIZE:48"}, 0, "PACKET-SIZE", "48"},
        {{"SIZE:9720"}, 0, "PACKET-SIZE", "9720"},
        {{"SIZE:9721"}, 1, "PACKET-SIZE", "1512"},
        {{"SIZE:40000"}, 1, "PACKET-SIZE", "1512"},
        {{"SIZE:-5"}, 1, "PACKET-SIZE", "1512"},
        {{"SIZE:"}, 1, "PACKET-SIZE", "1512"},
        {{"MAX-RND-SIZE:50"}, 1, "MAX-RANDOM-PACKET-SIZE", "1024"},
        {{"MIN-RND-SIZE:2000"}, 1, "MIN-RANDOM-PACKET-SIZE", "64"},
        {{"MIN-RND-SIZE:2000", "MAX-RND-SIZE:2000"}, 0, "MIN-RANDOM-PACKET-SIZE", "2000"},
        {{"MAX-RND-SIZE:64", "MIN-RND-SIZE:100"}, 1, "MAX-RANDOM-PACKET-SIZE", "1024"},
        {{"F:LEGACY"}, 1, "PACKET-FORMAT", "MARCHING"},
        {{"F:ALL-5A"}, 0, "PACKET-FORMAT", "ALL-5A"},
        {{"A:0000000000A"}, 1, "DESTINATION-ADDRESS", "FFFFFFFFFFFF"},
        {{"A:0000000000ABC"}, 1, "DESTINATION-ADDRESS", "FFFFFFFFFFFF"},
        {{"A:00000000000G"}, 1, "DESTINATION-ADDRESS", "FFFFFFFFFFFF"},
        {{"A:0x00000000AB"}, 1, "DESTINATION-ADDRESS", "FFFFFFFFFFFF"},
        {{"A:0000000000ab"}, 0, "DESTINATION-ADDRESS", "AB0000000000"},
        {{"M:DEFAULT", "SIZE:100"}, 0, "PACKET-SIZE", "100"},
        {{"SIZE:100", "M:DEFAULT"}, 0, "PACKET-SIZE", "1512"},
        {{"SIZE:100", "M:RESTORE"}, 0, "PACKET-SIZE", "100"},
        {{"RESET:FALSE"}, 0, "RESET-ADAPTER", "false"},
        {{"I:TRUE", "EN-RND-DATA:TRUE", "EN-RND-SIZE:TRUE"}, 0, "IGNORE-LINK-STATUS", "true"},
        {{"SIZE:100", "COUNT:5"}, 1, "PACKET-SIZE", "1512"}, // nothing of the valid word stored
        {{"SIZE:100", ""}, 1, "PACKET-SIZE", "1512"},
        {{"EN-RND-DATA:YES"}, 1, "ENABLE-RANDOM-PACKET-DATA", "false"},
        {{"PHY:OKL", "SIDE:LINE", "SIZE:200", "SIZE:300"}, 0, "PACKET-SIZE", "300"},
        {{"SIDE:HOST", "SIZE:200"}, 1, "PACKET-SIZE", "1512"},
        {{}, 0, "PACKET-SIZE", "1512"},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.words.empty() ? "no words" : c.words.front());
        ASSERT_EQ(Set({"M:DEFAULT"}), 0u);
        EXPECT_EQ(Set(c.words), c.status);
        EXPECT_EQ(Member(c.key), c.value);
    }
    ASSERT_EQ(Set({"F:ALL-5A", "A:0000000000AB"}), 0u);
    EXPECT_EQ(adapter_->txrxParameters.PacketFormat, 0xFFFFFFFFFF020007ull);
    EXPECT_EQ(adapter_->packetDestAddress[0], 0xABu) << "least significant byte first";
    EXPECT_EQ(adapter_->packetDestAddress[1], 0u);
    // M:DEFAULT leaves the link setting alone.
    ASSERT_EQ(Set({"I:TRUE", "M:DEFAULT"}), 0u);
    EXPECT_EQ(Member("IGNORE-LINK-STATUS"), "true");
}

TEST_F(OskalandPacketsTest, WorkerCopiesTheRecordAndBlocksChanges)
{
    EXPECT_EQ(adapter_->TransmitParameters().PacketsToSend, 0xFFFFFFFFu);
    adapter_->setPacketsCount(1000);
    EXPECT_EQ(adapter_->TransmitParameters().PacketsToSend, 1000u);
    adapter_->setPacketsCount(0);
    EXPECT_EQ(adapter_->TransmitParameters().PacketsToSend, 1000u) << "a count of 0 keeps the last";
    ASSERT_EQ(Set({"SIZE:256", "I:TRUE", "RESET:FALSE"}), 0u);
    EXPECT_EQ(adapter_->TransmitParameters().PacketSize, 256u);
    adapter_->setPacketsCount(10);

    ASSERT_EQ(adapter_->ThreadedTransmit(), 0u);
    ASSERT_TRUE(adapter_->txThreadRunning);
    EXPECT_EQ(Set({"SIZE:100"}), 0u) << "refused with a warning";
    EXPECT_EQ(Member("PACKET-SIZE"), "256");
    EXPECT_EQ(adapter_->KillTxThread(), 0u);
    EXPECT_EQ(Set({"SIZE:100"}), 0u);
    EXPECT_EQ(Member("PACKET-SIZE"), "100");
    // A second start after a stop that only cleared the flag joins the
    // first worker before it starts the next.
    ASSERT_EQ(adapter_->ThreadedTransmit(), 0u);
    adapter_->txThreadRunning = false;
    ASSERT_EQ(adapter_->ThreadedTransmit(), 0u);
    EXPECT_EQ(adapter_->KillTxThread(), 0u);
}

} // namespace
} // namespace zkt::test
