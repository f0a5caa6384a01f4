// The models' frame logs stay within their byte budget as well as their
// count, whatever the frames' sizes, and keep the most recent frames: a
// program sending jumbo frames for hours must not hold thousands of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "sim/blocks/frame_log.h"

namespace {

using zkt::sim::Frame;
using zkt::sim::FrameLog;

// A frame of `size` bytes (at least 4) carrying its number in its first bytes.
Frame Numbered(unsigned number, size_t size)
{
    Frame frame(size, 0xA5);
    std::memcpy(frame.data(), &number, sizeof number);
    return frame;
}

unsigned NumberOf(const Frame &frame)
{
    unsigned number = 0;
    std::memcpy(&number, frame.data(), sizeof number);
    return number;
}

// The kept frames are the newest ones, in order, none lost among them, and
// the log's byte count is theirs.
void ExpectMostRecent(const FrameLog &log, unsigned last)
{
    const auto &frames = log.frames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(NumberOf(frames.back()), last);
    size_t bytes = 0;
    for (size_t k = 0; k < frames.size(); k++) {
        bytes += frames[k].size();
        if (k > 0) {
            ASSERT_EQ(NumberOf(frames[k]), NumberOf(frames[k - 1]) + 1) << "at " << k;
        }
    }
    EXPECT_EQ(log.bytes(), bytes);
}

TEST(FrameLog, StaysWithinItsCountAndByteBudgetKeepingTheNewest)
{
    struct Row {
        const char *what;
        size_t entries, budget, frame_size;
        unsigned appended;
        size_t at_least; // frames the log holds at the end, at least
    };
    const Row rows[] = {
        {"small frames: the count holds", 1024, 1 << 20, 64, 5000, 512},
        {"jumbo frames: the budget holds", 8192, 1 << 20, 9000, 2000, 58},
        {"default limits, 4 KiB frames", zkt::sim::kModelFrameLogEntries, zkt::sim::kModelFrameLogBytes, 4096, 20000,
         zkt::sim::kModelFrameLogBytes / 2 / 4096},
        {"short run: everything kept", 8192, 1 << 20, 1500, 300, 300},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        FrameLog log(row.entries, row.budget);
        size_t peak_bytes = 0, peak_entries = 0;
        for (unsigned i = 0; i < row.appended; i++) {
            log.Append(Numbered(i, row.frame_size));
            peak_bytes = std::max(peak_bytes, log.bytes());
            peak_entries = std::max(peak_entries, log.frames().size());
        }
        EXPECT_LE(peak_bytes, row.budget);
        EXPECT_LE(peak_entries, row.entries);
        EXPECT_GE(log.frames().size(), row.at_least);
        ExpectMostRecent(log, row.appended - 1);
        if (row.appended <= row.at_least) {
            EXPECT_EQ(NumberOf(log.frames().front()), 0u);
        }
    }
}

TEST(FrameLog, MixedSizesAndAFrameLargerThanTheBudget)
{
    FrameLog log(8192, 64 * 1024);
    unsigned n = 0;
    for (; n < 3000; n++) {
        log.Append(Numbered(n, n % 7 == 0 ? 9018 : 60 + n % 1400));
        ASSERT_LE(log.bytes(), 64u * 1024);
    }
    ExpectMostRecent(log, n - 1);
    // A frame alone past the budget is still kept (a reader looks at the
    // last frame sent), and the older ones go; the next frame pushes it out.
    log.Append(Numbered(n, 100 * 1024));
    ASSERT_EQ(log.frames().size(), 1u);
    EXPECT_EQ(NumberOf(log.frames().back()), n);
    log.Append(Numbered(++n, 100));
    ExpectMostRecent(log, n);
    EXPECT_LE(log.bytes(), 64u * 1024);
}

// Copies appended past the limits go into the storage of dropped frames:
// a copy larger or smaller than the spare it lands in holds exactly its
// frame, and the budget still holds.
TEST(FrameLog, CopiesIntoDroppedFramesHoldTheirOwnBytes)
{
    FrameLog log(64, 1 << 20);
    unsigned n = 0;
    for (; n < 1000; n++) {
        const Frame frame = Numbered(n, n % 3 == 0 ? 1500 : 60 + n % 200);
        log.Append(frame);
        ASSERT_EQ(log.frames().back(), frame) << "frame " << n;
    }
    ExpectMostRecent(log, n - 1);
    for (const Frame &frame : log.frames()) {
        const unsigned number = NumberOf(frame);
        EXPECT_EQ(frame, Numbered(number, number % 3 == 0 ? 1500 : 60 + number % 200));
    }
    EXPECT_LE(log.frames().size(), 64u);
}

TEST(FrameLog, ATestAsksForALargerBudgetAndClearStartsAfresh)
{
    FrameLog log; // the models' defaults
    const size_t frame = 8192;
    const unsigned wanted = (unsigned)(2 * zkt::sim::kModelFrameLogBytes / frame);
    log.SetLimits(zkt::sim::kModelFrameLogEntries, 4 * zkt::sim::kModelFrameLogBytes);
    for (unsigned i = 0; i < wanted; i++)
        log.Append(Numbered(i, frame));
    ASSERT_EQ(log.frames().size(), wanted) << "the larger budget keeps every frame";
    ExpectMostRecent(log, wanted - 1);
    // Back to the default: the kept frames are cut to it at once, newest kept.
    log.SetLimits(zkt::sim::kModelFrameLogEntries, zkt::sim::kModelFrameLogBytes);
    EXPECT_LE(log.bytes(), zkt::sim::kModelFrameLogBytes);
    ExpectMostRecent(log, wanted - 1);
    log.Clear();
    EXPECT_TRUE(log.frames().empty());
    EXPECT_EQ(log.bytes(), 0u);
    log.Append(Numbered(7, 64));
    EXPECT_EQ(log.bytes(), 64u);
}

} // namespace
