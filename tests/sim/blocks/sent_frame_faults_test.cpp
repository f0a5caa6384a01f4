// The sent-frame faults the gigabit, 100-megabit and 100-gigabit models
// share: which frames each setting loses or corrupts, counted from the moment
// it is made, a sustained loss or corruption and its end, and the values
// refused.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sim/blocks/sent_frame_faults.h"

namespace sent_frame_faults_test {

using zkt::sim::Frame;
using zkt::sim::SentFrameFaults;

// What became of frames 1..count with the settings `early` made (in order)
// before the first and `later` made after `before` frames: "." carried
// intact, "x" lost, "c" corrupted at the offset.
std::string Fates(const std::vector<std::pair<std::string, std::string>> &early,
                  const std::vector<std::pair<std::string, std::string>> &later, int before, int count, u32 offset)
{
    // Each call starts with a fresh object, so no setting or frame count carries over from one row
    // of the table to the next.
    SentFrameFaults faults;
    auto configure = [&](const std::vector<std::pair<std::string, std::string>> &settings) {
        for (const auto &[key, value] : settings) {
            // Starts false, so the check below passes only if Configure itself sets it for a key
            // it knows.
            bool handled = false;
            std::string error;
            EXPECT_TRUE(faults.Configure(key, value, &error, &handled)) << key << " " << value << ": " << error;
            EXPECT_TRUE(handled) << key;
        }
    };
    configure(early);
    std::string fates;
    for (int i = 0; i < count; i++) {
        // The index runs from 0, so `later` takes effect ahead of frame before + 1: with before =
        // 2, frame 3 is the first one counted under the new setting.
        if (i == before)
            configure(later);
        // A new frame for each turn, because Carries corrupts the bytes in place and a reused
        // frame would show an old corruption again.
        Frame frame(64, 0x11);
        const bool carried = faults.Carries(faults.Count(), frame);
        // Loss is tested first, so a lost frame reads "x" whatever its bytes hold. Only the byte
        // at `offset` is looked at, so `offset` must be below 64 and match the one in the setting.
        fates += !carried ? 'x' : frame[offset] != 0x11 ? 'c' : '.';
    }
    return fates;
}

TEST(SentFrameFaults, LosesAndCorruptsTheFramesNamed)
{
    // Each fates string has one character per frame, ten in all. For "4:9" set after two frames,
    // frame 3 counts as the first, so the fourth is frame 6 and the eighth is frame 10.
    const struct {
        const char *name;
        std::vector<std::pair<std::string, std::string>> early, later;
        const char *fates;
    } kCases[] = {
        {"nothing armed", {}, {}, ".........."},
        {"one frame lost", {{"drop-frame", "3"}}, {}, "..x......."},
        {"a second drop-frame moves the loss", {{"drop-frame", "3"}, {"drop-frame", "5"}}, {}, "....x....."},
        {"every frame lost", {{"drop-every", "1"}}, {}, "xxxxxxxxxx"},
        {"every third frame lost", {{"drop-every", "3"}}, {}, "..x..x..x."},
        {"counted from the setting", {}, {{"drop-every", "2"}}, "...x.x.x.x"},
        {"drop-every 0 ends the loss", {{"drop-every", "1"}}, {{"drop-every", "0"}}, "xx........"},
        {"one frame corrupted", {{"corrupt-frame", "2:9"}}, {}, ".c........"},
        {"every frame corrupted", {{"corrupt-every", "1:9"}}, {}, "cccccccccc"},
        {"every fourth frame corrupted, from the setting", {}, {{"corrupt-every", "4:9"}}, ".....c...c"},
        {"corrupt-every 0 ends the corruption", {{"corrupt-every", "1:9"}}, {{"corrupt-every", "0"}}, "cc........"},
        {"a lost frame is not also corrupted", {{"drop-frame", "2"}, {"corrupt-every", "1:9"}}, {}, "cxcccccccc"},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Fates(c.early, c.later, 2, 10, 9), c.fates);
    }
}

// A corruption past the frame's end leaves the frame as sent.
TEST(SentFrameFaults, OffsetPastTheFrameLeavesItIntact)
{
    SentFrameFaults faults;
    bool handled = false;
    // Offset 100 is a valid setting although the frame has 64 bytes, so the frame's length matters
    // only once Carries runs. The assertion stops a refused setting from letting the test pass
    // with nothing armed.
    ASSERT_TRUE(faults.Configure("corrupt-every", "1:100", nullptr, &handled));
    Frame frame(64, 0x11);
    EXPECT_TRUE(faults.Carries(faults.Count(), frame));
    EXPECT_EQ(frame, Frame(64, 0x11));
}

TEST(SentFrameFaults, RefusesMalformedValuesAndPassesOtherKeys)
{
    const struct {
        const char *key, *value, *error;
    } kRefused[] = {
        {"drop-frame", "0", "drop-frame must be a frame number from 1"},
        {"drop-frame", "2:4", "drop-frame must be a frame number from 1"},
        {"drop-every", "many", "drop-every must be a frame count (0 ends the loss)"},
        {"corrupt-frame", "3", "corrupt-frame must be N:OFFSET (N from 1, OFFSET below 16384)"},
        {"corrupt-frame", "3:16384", "corrupt-frame must be N:OFFSET (N from 1, OFFSET below 16384)"},
        {"corrupt-every", "0:4", "corrupt-every must be N:OFFSET (N from 1, OFFSET below 16384) or 0 (ends the corruption)"},
    };
    for (const auto &r : kRefused) {
        SentFrameFaults faults;
        bool handled = false;
        std::string error;
        EXPECT_FALSE(faults.Configure(r.key, r.value, &error, &handled)) << r.key << " " << r.value;
        // A known key with a bad value still counts as handled, which tells it apart from a key
        // that belongs to someone else.
        EXPECT_TRUE(handled);
        EXPECT_EQ(error, r.error);
    }
    SentFrameFaults faults;
    // Starts true, the opposite of the expected result, so Configure must clear it for a key it
    // does not know.
    bool handled = true;
    EXPECT_FALSE(faults.Configure("cable", "loopback", nullptr, &handled));
    EXPECT_FALSE(handled);
}

} // namespace sent_frame_faults_test
