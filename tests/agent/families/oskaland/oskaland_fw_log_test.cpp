// The 100-gigabit family's firmware logging on a simulated function, in a
// scratch working directory: one module's logging, stopping every module,
// one record read, the DNL log capture with its event thread and the file
// it writes in each format.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "../../zel/zel_test_support.h"
#include "oskaland_test_support.h"

namespace zkt::test {
namespace {

using Words = std::list<std::string>;

std::string FileText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines a text capture writes for these events.
std::string TextLines(const std::vector<std::vector<u8>> &events, bool hex)
{
    std::string text;
    char item[8];
    for (const auto &event : events) {
        for (u8 b : event) {
            std::snprintf(item, sizeof item, hex ? "0x%02x " : "%u ", b);
            text += item;
        }
        text += "\r\n";
    }
    return text;
}

class OskalandFwLog : public OskalandAdapter {
protected:
    void SetUp() override
    {
        kept_ = std::filesystem::current_path();
        std::filesystem::current_path(scratch_.path());
        OskalandAdapter::SetUp();
        adapter_ = Add(1);
        ASSERT_NE(adapter_, nullptr);
        Firmware().ClearCommands();
    }
    void TearDown() override
    {
        Run("DEL");
        OskalandAdapter::TearDown();
        std::filesystem::current_path(kept_);
    }
    sim::OzukFirmware &Firmware() { return Model(0).firmware(); }
    sim::OzukFwEvents &Events() { return Model(0).fw_events(); }
    // The logging commands sent since the last look, as (on, valid, buffer).
    std::vector<std::tuple<u8, u8, std::vector<u8>>> Logging()
    {
        std::vector<std::tuple<u8, u8, std::vector<u8>>> seen;
        for (const auto &c : Sent(0, 0xFF09))
            seen.emplace_back(c.request[16], c.request[18], c.buffer_in);
        Firmware().ClearCommands();
        return seen;
    }
    boost::property_tree::ptree Capture(Words words, u32 expected = 0)
    {
        std::string json;
        EXPECT_EQ(adapter_->ConfigureAqFwLogForDNL(words, json), expected) << words.front();
        return json.empty() ? boost::property_tree::ptree{} : ParseJson(json);
    }
    // Gives the capture thread the processor until the file holds at least
    // this much (a bounded number of looks).
    bool Grows(const std::string &path, size_t bytes)
    {
        for (long i = 0; i < 5000000; i++) {
            if (std::filesystem::exists(path) && std::filesystem::file_size(path) >= bytes)
                return true;
            std::this_thread::yield();
        }
        return false;
    }
    ScratchDir scratch_;
    std::filesystem::path kept_;
    Adapter_Oskaland *adapter_ = nullptr;
};

TEST_F(OskalandFwLog, ModuleLoggingWords)
{
    using Sent = std::vector<std::tuple<u8, u8, std::vector<u8>>>;
    const struct {
        Words words;
        u32 status;
        Sent sent;
    } cases[] = {
        {{"MODULE:DNL"}, 0, {{1, 1, {4, 0xF0}}}},
        {{"SEVERITY:ERROR", "MODULE:DNL", "X"}, 0, {{1, 1, {4, 0x80}}}},
        {{"MODULE:GENERAL"}, 1, {}},
        {{"SEVERITY:ERROR"}, 1, {}},
        {{"MODULE:DNL", "SEVERITY:LOUD"}, 1, {}},
        {{"MODULE::DNL"}, 1, {}},
        {{}, 1, {}},
    };
    for (const auto &c : cases) {
        Words words = c.words;
        EXPECT_EQ(adapter_->FwStartLog(words), c.status);
        EXPECT_EQ(Logging(), c.sent);
    }
    // Stopping asks every module (only the DNL call is taken), then stops all.
    // The stop-all (like the log clear below) carries no buffer, so it goes
    // without the buffer flags and length: a descriptor that announces a
    // buffer it does not attach would point the firmware at no data.
    Words stop = {"X", "PHY:OKL"};
    ASSERT_EQ(adapter_->FwStopLog(stop), 0u);
    EXPECT_EQ(Logging(), (Sent{{1, 1, {4, 0x00}}, {0, 0, {}}}));
    Words none;
    ASSERT_EQ(adapter_->FwStopLog(none), 0u);
    EXPECT_EQ(Logging().size(), 2u);
    Words badPhy = {"PHY:NONE"};
    EXPECT_EQ(adapter_->FwStopLog(badPhy), 1u);
    EXPECT_TRUE(Logging().empty());
}

TEST_F(OskalandFwLog, OneRecordAsAscii85Codes)
{
    Words none;
    std::string result;
    testing::internal::CaptureStdout();
    EXPECT_EQ(adapter_->FwGetLog(none, result), 0xC86A2023u) << "nothing waiting";
    Events().PostEvent(0x0607, {}, 0);
    EXPECT_EQ(adapter_->FwGetLog(none, result), 0u);
    Events().PostEvent(0xFF09, std::vector<u8>(32, 0), 32, 3);
    EXPECT_EQ(adapter_->FwGetLog(none, result), 0u) << "a return value";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No events to log\nNo events to log\nNo events to log\n");
    EXPECT_EQ(result, "");
    Events().PostEvent(0xFF09, std::vector<u8>(32, 0), 32);
    ASSERT_EQ(adapter_->FwGetLog(none, result), 0u);
    std::string codes;
    for (int i = 0; i < 8; i++)
        codes += "122";
    EXPECT_EQ(ParseJson(result).get<std::string>("FW-LOG"), codes);

    ASSERT_EQ(adapter_->GetAqFwLog(result), 0u);
    const auto tree = ParseJson(result);
    EXPECT_EQ(TopKeys(tree), (std::vector<std::string>{"ERROR-MSG", "BUFFER"}));
    EXPECT_EQ(tree.get<std::string>("ERROR-MSG"), "No Error");
    const std::vector<std::string> bytes = Texts(tree.get_child("BUFFER"));
    ASSERT_EQ(bytes.size(), 4096u);
    EXPECT_EQ(bytes[0], "66") << "'f' of the peer's log text";
    EXPECT_EQ(bytes[4095], "00");
    Firmware().ClearCommands();
    ASSERT_EQ(adapter_->ClearAqFwLog(), 0u);
    const auto cleared = Sent(0, 0xFF11);
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(cleared[0].request[16], 1);
    EXPECT_TRUE(cleared[0].buffer_in.empty());
}

TEST_F(OskalandFwLog, CaptureWordsRefusedBeforeAnything)
{
    for (const Words &bad : std::vector<Words>{{},
                                               {"F:HEX"},
                                               {"EN:MAYBE"},
                                               {"EN:TRUE", "F:XML"},
                                               {"EN:TRUE", "POLL:12A"},
                                               {"EN:TRUE", "POLL:4294967296"},
                                               {"EN:TRUE", "MODULE:FOO"},
                                               {"EN:TRUE", "SIDE:HOST"}}) {
        std::string json;
        EXPECT_EQ(adapter_->ConfigureAqFwLogForDNL(bad, json), 1u) << (bad.empty() ? "" : bad.back());
        EXPECT_TRUE(Firmware().commands().empty());
    }
    // Off before any start: the stop's error line, 1.
    Capture({"EN:FALSE"}, 1);
    // BIN needs the header file: reported in the result, nothing sent.
    const auto refused = Capture({"EN:TRUE"});
    EXPECT_FALSE(refused.get<bool>("LOG-STATUS"));
    EXPECT_EQ(refused.get<std::string>("LOG-MESSAGE"),
              "Logging failed. Header file 'okl_fw_logger_header.bin' not found.");
    EXPECT_TRUE(Logging().empty());
}

// A poll interval is a count of milliseconds however it is written: leading
// zeros make the word longer, not the number larger.
TEST_F(OskalandFwLog, PollIntervalWithLeadingZeros)
{
    const auto on = Capture({"EN:TRUE", "F:HEX", "POLL:000000000010"});
    EXPECT_TRUE(on.get<bool>("LOG-STATUS"));
    EXPECT_FALSE(Capture({"EN:FALSE"}).get<bool>("LOG-STATUS"));
}

// A capture in each format: the file holds the peer's posted events in
// order; a second start while it runs changes nothing; the name carries the
// zero-padded time and the DNL version.
// A second start is refused before it renames anything or sends the logging
// command again: renaming while the running thread still writes the first
// file would make "Last output file:" name a file that never received a
// record. The time is zero-padded because unpadded digits give different
// times one name (11 January and 1 November of a year both read 2021111).
TEST_F(OskalandFwLog, CaptureFilesInEachFormat)
{
    std::ofstream("okl_fw_logger_header.bin", std::ios::binary) << "HEADER\x01";
    Firmware().dnl_version_major = 1;
    Firmware().dnl_version_minor = 2;
    for (const char *format : {"HEX", "DEC", "BIN"}) {
        SCOPED_TRACE(format);
        // Events the last capture left in the queue are taken first.
        testing::internal::CaptureStdout();
        Words none;
        std::string ignored;
        while (adapter_->FwGetLog(none, ignored) == 0) {
        }
        testing::internal::GetCapturedStdout();
        Events().posted.clear();
        const auto on = Capture({std::string("F:") + format, "EN:TRUE", "POLL:10", "DIR:/nowhere"});
        ASSERT_TRUE(on.get<bool>("LOG-STATUS"));
        const std::string message = on.get<std::string>("LOG-MESSAGE");
        const std::string prefix = "Logging Enabled. Writing to file:";
        ASSERT_EQ(message.substr(0, prefix.size()), prefix);
        const std::string name = message.substr(prefix.size());
        EXPECT_TRUE(std::regex_match(name, std::regex(R"(DnlLog_\d{8}_\d{6}_LM_FW_Ver_1\.2\.bin)"))) << name;
        EXPECT_EQ(Logging(), (std::vector<std::tuple<u8, u8, std::vector<u8>>>{{1, 1, {4, 0xF0}}}));
        // Again while it runs: refused, the same file, nothing sent.
        std::string json;
        Words again = {"EN:TRUE", "F:DEC", "MODULE:LLDP"};
        EXPECT_EQ(adapter_->ConfigureAqFwLogForDNL(again, json), 1u);
        EXPECT_EQ(adapter_->lastFwLogFileName, name);
        EXPECT_TRUE(Logging().empty());

        ASSERT_TRUE(Grows(name, 400));
        const auto off = Capture({"EN:FALSE", std::string("F:") + format});
        EXPECT_FALSE(off.get<bool>("LOG-STATUS"));
        EXPECT_EQ(off.get<std::string>("LOG-MESSAGE"), "Logging Disabled. Last output file:" + name);
        EXPECT_EQ(Logging(), (std::vector<std::tuple<u8, u8, std::vector<u8>>>{{0, 1, {4, 0x00}}}));

        // Every event written was posted, in order, from the first one.
        const std::string text = FileText(name);
        const auto &posted = Events().posted;
        size_t written = 0;
        if (std::string(format) == "BIN") {
            ASSERT_EQ(text.substr(0, 7), "HEADER\x01");
            ASSERT_EQ((text.size() - 7) % 40, 0u);
            written = (text.size() - 7) / 40;
            std::string bytes;
            for (size_t i = 0; i < written && i < posted.size(); i++)
                bytes.append(posted[i].begin(), posted[i].end());
            EXPECT_EQ(text.substr(7), bytes);
        } else {
            for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2)
                written++;
            ASSERT_LE(written, posted.size());
            EXPECT_EQ(text, TextLines({posted.begin(), posted.begin() + (long)written}, format[0] == 'H'));
        }
        EXPECT_GT(written, 0u);
        std::filesystem::remove(name);
    }
}

// An empty header file adds nothing to a BIN capture, and the events still
// follow (copying an empty header once marked the capture file failed, so
// the capture answered "Logging Enabled" and wrote nothing). A capture file
// that cannot take the header is a capture that cannot start.
TEST_F(OskalandFwLog, EmptyHeaderFileAndAHeaderThatCannotBeWritten)
{
    std::ofstream("okl_fw_logger_header.bin", std::ios::binary).close();
    Events().posted.clear();
    const auto on = Capture({"EN:TRUE", "POLL:10"});
    ASSERT_TRUE(on.get<bool>("LOG-STATUS"));
    const std::string name = adapter_->lastFwLogFileName;
    ASSERT_TRUE(Grows(name, 80));
    Capture({"EN:FALSE"});
    const std::string text = FileText(name);
    const auto &posted = Events().posted;
    ASSERT_EQ(text.size() % 40, 0u);
    std::string bytes;
    for (size_t i = 0; i < text.size() / 40 && i < posted.size(); i++)
        bytes.append(posted[i].begin(), posted[i].end());
    EXPECT_EQ(text, bytes);
    std::filesystem::remove(name);

    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no device that refuses every write";
    std::ofstream("okl_fw_logger_header.bin", std::ios::binary) << "HDR";
    adapter_->fwLogFileName = "/dev/full";
    EXPECT_EQ(adapter_->ThreadedFwEventStartStop(true, 0, "BIN"), ZEL_OS_IO_FAILURE);
    EXPECT_EQ(adapter_->fwEventThread, nullptr);
    EXPECT_FALSE(adapter_->fwLoggerRunning);
}

// The thread's body on chosen events: 100 bytes at most, an empty event a
// line end alone (nothing in BIN), events of a return value or of another
// opcode skipped.
TEST_F(OskalandFwLog, EventThreadWritesWhatItTakes)
{
    const std::vector<u8> long150(150, 0xAB);
    for (const char *format : {"HEX", "DEC", "BIN"}) {
        SCOPED_TRACE(format);
        adapter_->fwLogFileName = std::string("direct.") + format;
        Events().PostEvent(0xFF09, {0x01, 0x02, 0xAB}, 3);
        Events().PostEvent(0xFF09, {0x0A}, 1, 5);
        Events().PostEvent(0x0607, {0x0B}, 1);
        Events().PostEvent(0xFF09, {}, 0);
        Events().PostEvent(0xFF09, long150, 150);
        ASSERT_EQ(adapter_->ThreadedFwEventStartStop(true, 0, format), 0u);
        EXPECT_EQ(adapter_->ThreadedFwEventStartStop(true, 0, format), 1u) << "one thread at a time";
        const bool binary = std::string(format) == "BIN";
        const std::vector<std::vector<u8>> kept = {{0x01, 0x02, 0xAB}, {}, std::vector<u8>(100, 0xAB)};
        std::string expected;
        if (binary) {
            for (const auto &event : kept)
                expected.append(event.begin(), event.end());
        } else {
            expected = TextLines(kept, format[0] == 'H');
        }
        EXPECT_TRUE(Grows(adapter_->fwLogFileName, expected.size()));
        ASSERT_EQ(adapter_->ThreadedFwEventStartStop(false, 0, ""), 0u);
        EXPECT_EQ(FileText(adapter_->fwLogFileName), expected);
        EXPECT_EQ(adapter_->ThreadedFwEventStartStop(false, 0, ""), 1u) << "stopped already";
    }
    EXPECT_EQ(TextLines({{0x01, 0x02, 0xAB}}, true), "0x01 0x02 0xab \r\n");
    // A format of no file: the body ends at once.
    bool run = true;
    EXPECT_EQ(adapter_->GetFwEvent(&run, 0, "XML"), 1u);
    // A file that cannot be opened: no thread, and an I/O failure. A thread
    // that polled with nowhere to write would take the firmware's events off
    // the queue and lose them while the command reported a running capture;
    // a thread that cannot be created likewise answers non-zero, not success.
    adapter_->fwLogFileName = "no/such/dir/file.bin";
    EXPECT_EQ(adapter_->ThreadedFwEventStartStop(true, 0, "DEC"), ZEL_OS_IO_FAILURE);
    EXPECT_EQ(adapter_->fwEventThread, nullptr);
    EXPECT_FALSE(adapter_->fwLoggerRunning);
}

// A capture file that cannot be created is the file's fault, not the
// operator's words: the command names an I/O failure instead of sending the
// operator to the help for words that were right, and the firmware's logging
// goes off again.
TEST_F(OskalandFwLog, ACaptureFileThatCannotBeCreatedIsNoWordError)
{
    const std::filesystem::path gone = scratch_.path() / "gone";
    std::filesystem::create_directory(gone);
    std::filesystem::current_path(gone);
    std::error_code removed;
    std::filesystem::remove(gone, removed);
    if (removed) {
        std::filesystem::current_path(scratch_.path());
        GTEST_SKIP() << "the working directory cannot be removed here";
    }
    const std::string answer = Run("SNIVA LINK DNL-LOGGER EN:TRUE F:HEX");
    std::filesystem::current_path(scratch_.path());
    EXPECT_EQ(answer.find("Invalid input parameters"), std::string::npos) << answer;
    EXPECT_NE(answer.find("SNIVA LINK DNL-LOGGER failed. IO Failure"), std::string::npos) << answer;
    EXPECT_FALSE(adapter_->fwLoggerRunning);
    const auto logging = Logging();
    ASSERT_EQ(logging.size(), 2u);
    EXPECT_EQ(std::get<0>(logging.front()), 1u) << "switched on";
    EXPECT_EQ(std::get<0>(logging.back()), 0u) << "and off again";
}

// A start at once followed by a stop leaves the file: empty in the text
// formats, the header alone in BIN; HEX and DEC need no header file.
TEST_F(OskalandFwLog, StartThenStopLeavesTheFile)
{
    for (const char *format : {"HEX", "DEC"}) {
        adapter_->fwLogFileName = std::string("quick.") + format;
        ASSERT_EQ(adapter_->ThreadedFwEventStartStop(true, 0, format), 0u);
        ASSERT_EQ(adapter_->ThreadedFwEventStartStop(false, 0, ""), 0u);
        EXPECT_TRUE(std::filesystem::exists(adapter_->fwLogFileName));
        EXPECT_EQ(FileText(adapter_->fwLogFileName), "") << format;
    }
    std::ofstream("okl_fw_logger_header.bin", std::ios::binary) << "HDR";
    adapter_->fwLogFileName = "quick.bin";
    ASSERT_EQ(adapter_->ThreadedFwEventStartStop(true, 0, "BIN"), 0u);
    ASSERT_EQ(adapter_->ThreadedFwEventStartStop(false, 0, ""), 0u);
    EXPECT_EQ(FileText("quick.bin"), "HDR");
    std::filesystem::remove("okl_fw_logger_header.bin");

    // Through the command without a header file: HEX starts and stops.
    const auto on = Capture({"EN:TRUE", "F:HEX"});
    EXPECT_TRUE(on.get<bool>("LOG-STATUS"));
    const auto off = Capture({"EN:FALSE"});
    EXPECT_FALSE(off.get<bool>("LOG-STATUS"));
    EXPECT_TRUE(std::filesystem::exists(adapter_->lastFwLogFileName));
}

// DEL while a capture runs stops and joins its thread first.
TEST_F(OskalandFwLog, RemovingTheAdapterStopsTheCapture)
{
    const auto on = Capture({"EN:TRUE", "F:DEC", "POLL:1"});
    ASSERT_TRUE(on.get<bool>("LOG-STATUS"));
    EXPECT_NE(Run("DEL").find("Removed"), std::string::npos);
    adapter_ = nullptr;
}

} // namespace
} // namespace zkt::test
