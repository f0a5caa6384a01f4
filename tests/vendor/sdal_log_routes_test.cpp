// Every debug level against every route a line can take (the stream, the log
// function, both, neither) and messages of every size the log's buffers step
// through: each entry lands once, whole, on exactly the routes it is sent to.
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "sdal_fixture.h"
#include "tests/support/test_paths.h"

namespace zkt::test {
namespace {

// A log function that keeps each call as its own entry.
std::vector<std::string> *g_entries = nullptr;
int RecordingLogFn(Sdal_t *, int, const char *text, int length)
{
    if (g_entries)
        g_entries->emplace_back(text, (size_t)length);
    return 0;
}

size_t Count(const std::string &haystack, const std::string &needle)
{
    size_t count = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
        count++;
    return count;
}

// A text that does not repeat: a marker, then numbered words up to the size.
std::string Message(int id, size_t size)
{
    // The numbered words are made once per size; the marks make each entry its own.
    static std::map<size_t, std::string> words;
    std::string &body = words[size];
    for (int word = 0; body.size() < size; word++)
        body += " w" + std::to_string(word);
    const std::string head = "<entry " + std::to_string(id) + ">";
    const std::string text = head + body;
    return text.substr(0, size > head.size() ? size : head.size()) + "<end " + std::to_string(id) + ">\n";
}

enum Route { kNone = 0, kStream = 1, kLogFn = 2, kBoth = 3 };
enum Sink { kBuiltIn, kRecording };

class SdalLogRoutes : public SdalTest {
protected:
    void SetUp() override
    {
        UseAgentRoad();
        sdal_->log_time_stamps = 0;
        g_entries = &entries_;
        path_ = UniqueTempPath("sdal_routes.log");
        sdal_start_file_logging(sdal_, path_.c_str());
    }
    void TearDown() override
    {
        g_entries = nullptr;
        sdal_stop_file_logging(sdal_);
        std::remove(path_.c_str());
    }
    void Use(Route route, Sink sink, uint level)
    {
        sdal_->debug = level;
        sdal_->stream_logging = (route & kStream) ? 1 : 0;
        sdal_->debug_to_log_fn = (route & kLogFn) ? 1 : 0;
        sdal_register_logging_fn(sdal_, sink == kBuiltIn ? sdal_built_in_logging_fn : RecordingLogFn, nullptr,
                                 nullptr);
    }
    std::string Stream() const
    {
        std::ifstream file(path_);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // What the log function received: the built-in log, or the recorded calls.
    std::string Received(Sink sink) const
    {
        if (sink == kBuiltIn)
            return Log();
        std::string all;
        for (const auto &entry : entries_)
            all += entry;
        return all;
    }

    std::vector<std::string> entries_;
    std::string path_;
};

// The sizes step across the library's buffers: the log's first allocation,
// the 1 KiB slack kept after a shrink, the formatting buffer of 4096 bytes
// and a message several times that, handed over whole.
const size_t kSizes[] = {10, 1100, 4000, 9000, 20000};
const int kMessageLevels[] = {SDAL_DEBUG0, SDAL_DEBUG1, SDAL_DEBUG5, SDAL_DEBUG8, SDAL_DEBUG15};

TEST_F(SdalLogRoutes, EachDebugEntryLandsOnceOnEachRouteItIsSentTo)
{
    struct Sent {
        std::string text, head, tail, where;
        size_t on_stream, on_fn;
    };
    int id = 0;
    for (const Sink sink : {kBuiltIn, kRecording}) {
        for (const Route route : {kNone, kStream, kLogFn, kBoth}) {
            for (uint level = 0; level <= 15; level++) {
                Use(route, sink, level);
                std::vector<Sent> sent;
                for (const int sel : kMessageLevels) {
                    for (const size_t size : kSizes) {
                        Sent entry;
                        entry.text = Message(++id, size);
                        entry.head = "<entry " + std::to_string(id) + ">";
                        entry.tail = "<end " + std::to_string(id) + ">\n";
                        sdal_log_add(sdal_, sel, entry.text.c_str(), "caller", 7);
                        const bool shown = sel <= (int)level;
                        entry.on_stream = shown && (route & kStream) ? 1 : 0;
                        entry.on_fn = shown && (route & kLogFn) ? 1 : 0;
                        entry.where = "sink " + std::to_string(sink) + " route " + std::to_string(route) + " debug " +
                                      std::to_string(level) + " level " + std::to_string(sel) + " size " +
                                      std::to_string(size);
                        if (entry.on_fn && sink == kBuiltIn) {
                            // The last entry is this message, not a note the log made about itself.
                            ASSERT_NE(sdal_->log_last_entry, nullptr) << entry.where;
                            const std::string prefix = "DEBUG" + std::to_string(sel) + " (caller:7): ";
                            ASSERT_EQ(std::string(sdal_->log_last_entry).find(prefix + entry.head), 0u) << entry.where;
                        }
                        sent.push_back(entry);
                    }
                }
                // Every entry's text is its own: counting at the end finds
                // each one lost, doubled or cut, wherever it went.
                const std::string received = Received(sink);
                const std::string stream = Stream();
                for (const Sent &entry : sent) {
                    ASSERT_EQ(Count(received, entry.text), entry.on_fn) << entry.where;
                    ASSERT_EQ(Count(received, entry.head), entry.on_fn) << entry.where;
                    ASSERT_EQ(Count(received, entry.tail), entry.on_fn) << entry.where;
                    ASSERT_EQ(Count(stream, entry.text), entry.on_stream) << entry.where;
                    ASSERT_EQ(Count(stream, entry.head), entry.on_stream) << entry.where;
                }
                sdal_log_clear(sdal_);
                entries_.clear();
                std::remove(path_.c_str());
            }
        }
    }
}

// Errors, warnings and information go to the log function whatever the
// debug routing says; information goes to the stream too, and a text cut
// by the formatting buffer is marked as cut exactly once.
TEST_F(SdalLogRoutes, TypedEntriesAndCutTextsAtEveryLevel)
{
    for (const Sink sink : {kBuiltIn, kRecording}) {
        for (const Route route : {kNone, kStream, kLogFn, kBoth}) {
            for (uint level = 0; level <= 15; level += 5) {
                Use(route, sink, level);
                for (const size_t size : kSizes) {
                    const std::string text = Message((int)size, size);
                    SDAL_LOG(sdal_, SDAL_INFO, "%s", text.c_str());
                    const std::string where = "sink " + std::to_string(sink) + " route " + std::to_string(route) +
                                              " debug " + std::to_string(level) + " size " + std::to_string(size);
                    const std::string received = Received(sink);
                    const bool cut = text.size() > 4094;
                    const std::string shown = cut ? text.substr(0, 4095) : text;
                    ASSERT_EQ(Count(received, shown), 1u) << where;
                    ASSERT_EQ(Count(received, "Output truncated."), cut ? 1u : 0u) << where;
                    if (route & kStream) {
                        ASSERT_EQ(Count(Stream(), shown), 1u) << where;
                    }
                    sdal_log_clear(sdal_);
                    entries_.clear();
                    std::remove(path_.c_str());
                }
            }
        }
    }
}

} // namespace
} // namespace zkt::test
