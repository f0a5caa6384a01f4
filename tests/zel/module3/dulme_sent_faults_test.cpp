// The sent-frame faults of the 10-gigabit port on its frames, whichever way
// they take: out on a cable to the far end (here the test's end) or back
// through the MAC loopback. loopback-drop-every is the loss of looped frames
// only: a frame on the cable passes it.
#include <string>
#include <vector>

#include "dulme_queue_support.h"
#include "sim/blocks/cable.h"

namespace zkt::test {
namespace dulme_queue {
namespace {

using zkt::sim::Frame;

// The far end of the port's cable: what arrives there.
struct FarEnd : zkt::sim::CableEnd {
    explicit FarEnd(const std::string &cable) { zkt::sim::PlugCable(this, cable); }
    ~FarEnd() override { zkt::sim::UnplugCable(this); }
    void FromCable(const Frame &frame, u8) override { heard.push_back(frame); }
    std::vector<Frame> heard;
};

constexpr STATUS_CODE kNothingReceived = 0xC86A2014u;

} // namespace

TEST_F(DulmeQueueTest, SentFrameFaultsReachCabledAndLoopedFrames)
{
    // The fates of three frames sent after the setting: '.' arrives as
    // sent, 'x' is lost, 'c' arrives with byte 60 inverted. The cable's
    // rows come first: the looped ones put the port in loopback.
    struct Case {
        const char *name;
        bool looped;
        const char *key, *value;
        const char *fates;
    } const cases[] = {
        {"cable: the second frame lost", false, "drop-frame", "2", ".x."},
        {"cable: every frame lost", false, "drop-every", "1", "xxx"},
        {"cable: the third frame corrupted", false, "corrupt-frame", "3:60", "..c"},
        {"cable: every second frame corrupted", false, "corrupt-every", "2:60", ".c."},
        {"cable: the looped frames' loss leaves the cable alone", false, "loopback-drop-every", "1", "..."},
        {"looped: the second frame lost", true, "drop-frame", "2", ".x."},
        {"looped: the third frame corrupted", true, "corrupt-frame", "3:60", "..c"},
        {"looped: every looped frame lost", true, "loopback-drop-every", "1", "xxx"},
    };
    OpenWithTraffic(0);
    std::string error;
    ASSERT_TRUE(Model(0).Configure("cable", "c1", &error)) << error;
    FarEnd far("c1");
    bool looping = false;
    u8 seed = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.looped && !looping) {
            MacLoopback();
            looping = true;
        }
        ASSERT_TRUE(Model(0).Configure(c.key, c.value, &error)) << error;
        far.heard.clear();
        std::vector<Frame> expected;
        for (const char fate : std::string(c.fates)) {
            std::vector<u8> sent = PatternFrame(200, seed++);
            Frame arriving(sent.begin(), sent.end());
            ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, sent.data(), (u32)sent.size(), 0, nullptr), ZEL_SUCCESS);
            EXPECT_EQ(Model(0).dma().SentFrames().back(), arriving) << "the sent-frame log keeps it as sent";
            if (fate == 'c')
                arriving[60] ^= 0xFF;
            if (fate != 'x')
                expected.push_back(arriving);
        }
        if (looping) {
            std::vector<Frame> back;
            for (;;) {
                std::vector<u8> buffer(2048);
                u32 length = (u32)buffer.size();
                s32 status = 0;
                const STATUS_CODE result = ZelReceiveDataOnQueue(handle_, 0, buffer.data(), &length, &status);
                if (result == kNothingReceived)
                    break;
                ASSERT_EQ(result, ZEL_SUCCESS);
                back.emplace_back(buffer.begin(), buffer.begin() + length);
            }
            EXPECT_EQ(back, expected);
            EXPECT_TRUE(far.heard.empty()) << "a looped frame stays off the cable";
        } else {
            EXPECT_EQ(far.heard, expected);
        }
        // The sustained faults end before the next row.
        for (const char *key : {"drop-every", "corrupt-every", "loopback-drop-every"})
            ASSERT_TRUE(Model(0).Configure(key, "0", &error)) << error;
    }
}

} // namespace dulme_queue
} // namespace zkt::test
