// Logging and failure reporting: suppression, upgraded warnings, sdal_fail,
// the log buffer's growth and shrink, stream logging, name tables and the
// text helpers.
#include <fstream>
#include <sstream>

#include "sdal_fixture.h"
#include "tests/support/test_paths.h"

namespace zkt::test {
namespace {

using SdalLog = SdalTest;

// With suppress_errors set, a warning is demoted to debug level 1 and follows the debug routing
// from there. It reaches the log only once debug is at least 1 and debug_to_log_fn is on, and it
// leaves the warning count alone either way.
TEST_F(SdalLog, SuppressedWarningCountsNothing)
{
    UseAgentRoad();
    sdal_->suppress_errors = 1;
    SDAL_LOG(sdal_, SDAL_WARNING, "quiet\n");
    EXPECT_EQ(sdal_->warnings, 0);
    EXPECT_EQ(sdal_->return_code, 0);
    EXPECT_EQ(Log(), ""); // debug 0 drops the demoted message
    sdal_->debug = 1;
    sdal_->debug_to_log_fn = 1;
    SDAL_LOG(sdal_, SDAL_WARNING, "demoted\n");
    EXPECT_NE(Log().find("DEBUG1 ("), std::string::npos);
    EXPECT_EQ(sdal_->warnings, 0);
}

TEST_F(SdalLog, UpgradedWarningIsAnErrorAndFailLowersAgain)
{
    UseAgentRoad();
    sdal_->upgrade_warnings = 1;
    SDAL_LOG(sdal_, SDAL_WARNING, "loud\n");
    // rfind with position 0 can match only at the start, so this checks that the log begins with
    // the error prefix.
    EXPECT_EQ(Log().rfind("ERROR (", 0), 0u) << Log();
    EXPECT_EQ(sdal_->return_code, -1);
    EXPECT_EQ(sdal_->errors, 1);
    // The macro's own result is -1, while return_code steps down from -1 to -2.
    EXPECT_EQ(SDAL_FAIL(sdal_, "again\n"), -1);
    EXPECT_EQ(sdal_->return_code, -2);
    // Reading the code also clears it, so the first call gives -2 and the second 0.
    EXPECT_EQ(sdal_get_return_code(sdal_), -2);
    EXPECT_EQ(sdal_get_return_code(sdal_), 0);
    // A positive code is not counted down from: 5 ends at -1 just as 0 does, while -3 moves on to
    // -4.
    for (auto [from, to] : {std::pair{5, -1}, std::pair{-3, -4}, std::pair{0, -1}}) {
        sdal_->return_code = from;
        sdal_fail(sdal_, "t", 1, "x\n");
        EXPECT_EQ(sdal_->return_code, to) << from;
    }
}

TEST_F(SdalLog, PrefixesAndLogFunctionRouting)
{
    UseAgentRoad();
    // A time stamp would break the exact comparison of the whole log below.
    sdal_->log_time_stamps = 0;
    // The prefix depends on caller and line: both give "INFO (fn:12): ", a line without a caller
    // gives "INFO: ", and neither leaves the bare text.
    sdal_log_add(sdal_, SDAL_INFO, "a\n", "fn", 12);
    sdal_log_add(sdal_, SDAL_INFO, "b\n", nullptr, 3);
    sdal_log_add(sdal_, SDAL_INFO, "c\n", nullptr, 0);
    EXPECT_EQ(Log(), "INFO (fn:12): a\nINFO: b\nc\n");
    EXPECT_EQ(sdal_log_type_to_str(22), std::string("INVALID"));
    // The reply text goes to data_char, not the log.
    sdal_log_add(sdal_, SDAL_DATA_CHAR, "reply", nullptr, 0);
    sdal_log_add(sdal_, SDAL_DATA_CHAR_ADD, "+more", nullptr, 0);
    EXPECT_STREQ(sdal_->data_char, "reply+more");
    EXPECT_EQ(Log().find("reply"), std::string::npos);
}

TEST_F(SdalLog, LogBufferGrowsAndShrinksAfterAClear)
{
    UseAgentRoad();
    const std::string big(20000, 'x');
    sdal_log_add(sdal_, SDAL_INFO, big.c_str(), nullptr, 0);
    // 20000 characters plus the terminating NUL need 20001 bytes.
    EXPECT_GE(sdal_->log_size, 20001);
    EXPECT_EQ(Log().size(), 20000u);
    sdal_log_clear(sdal_);
    sdal_log_add(sdal_, SDAL_INFO, "small", nullptr, 0);
    EXPECT_EQ(Log(), "small");
    // "small" takes 6 bytes with its NUL, and 1024 bytes of slack are kept on top.
    EXPECT_EQ(sdal_->log_size, 6 + 1024);
}

TEST_F(SdalLog, StreamLoggingAppendsToTheFile)
{
    UseAgentRoad();
    const std::string path = UniqueTempPath("sdal_stream.log");
    sdal_start_file_logging(sdal_, path.c_str());
    sdal_->stream_logging = 1;
    // Level 2 lets the DEBUG2 line through and drops the DEBUG3 one; the information entry does
    // not depend on the level.
    sdal_->debug = 2;
    SDAL_LOG(sdal_, SDAL_DEBUG2, "first\n");
    SDAL_LOG(sdal_, SDAL_DEBUG3, "hidden\n");
    sdal_log_add(sdal_, SDAL_INFO, "second\n", nullptr, 0);
    sdal_stop_file_logging(sdal_);
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("first\n"), std::string::npos);
    EXPECT_EQ(text.str().find("hidden"), std::string::npos);
    EXPECT_NE(text.str().find("second\n"), std::string::npos);
    std::remove(path.c_str());
}

TEST_F(SdalLog, OverlongMessageIsCutWithAWarning)
{
    UseAgentRoad();
    const std::string big(5000, 'y');
    SDAL_LOG(sdal_, SDAL_INFO, "%s", big.c_str());
    EXPECT_NE(Log().find("Output truncated."), std::string::npos);
    // A single cut message adds two to the counter, so it does not equal the number of messages
    // cut.
    EXPECT_EQ(sdal_->warnings, 2);
}

TEST_F(SdalLog, CallerBufferNeverWritesPastItsRoom)
{
    // A buffer with exactly 4096 bytes left does not grow; a text of 4096
    // characters is cut to what fits with its NUL instead of running one
    // byte past the allocation.
    UseAgentRoad();
    // Starting from null pointers and size 0, the first call allocates the buffer. Later calls may
    // move it, so buf, end and size are passed by address, and the caller frees the result.
    char *buf = nullptr, *end = nullptr;
    int size = 0;
    const std::string first(1025, 'a'), second(4096, 'b');
    EXPECT_EQ(sdal_buf_add(sdal_, &buf, &end, &size, "%s", first.c_str()), 1025);
    // 1025 characters are in use, so size is 5121 here; the boundary case below needs exactly this
    // remainder.
    ASSERT_EQ(size - (end - buf), 4096);
    EXPECT_EQ(sdal_buf_add(sdal_, &buf, &end, &size, "%s", second.c_str()), 4095);
    EXPECT_EQ(end - buf, size - 1);
    EXPECT_EQ(std::string(buf), first + std::string(4095, 'b'));
    // The next text finds the buffer grown.
    EXPECT_EQ(sdal_buf_add(sdal_, &buf, &end, &size, "%s", "c"), 1);
    // 5120 characters were held when the buffer grew, giving 10241 bytes in total.
    EXPECT_EQ(size, 5120 + 5121);
    free(buf);
}

TEST(SdalNames, TablesBothWays)
{
    EXPECT_STREQ(sdal_comm_method_to_str(0), "SBUS");
    EXPECT_STREQ(sdal_comm_method_to_str(99), "unknown");
    int value = -1;
    EXPECT_EQ(sdal_str_to_comm_method("sdra_sbus", &value), 1);
    EXPECT_EQ(value, 0);
    // Presetting -1 shows that a failed lookup leaves the output untouched.
    value = -1;
    EXPECT_EQ(sdal_str_to_comm_method("nothing", &value), 0);
    EXPECT_EQ(value, -1);
    EXPECT_STREQ(sdal_line_encoding_to_str(0), "NRZ");
    EXPECT_STREQ(sdal_ip_type_to_str(200), "KELVRA_UNKNOWN_IP (0xc8)");
    EXPECT_STREQ(sdal_ip_type_to_str(27), "Thermal Sensor");
    EXPECT_STREQ(sdal_cmp_mode_to_str(0x300), "0x0300");
    // Text that is no mode name is read as hexadecimal even without a 0x prefix.
    EXPECT_EQ(sdal_str_to_cmp_mode("1f", &value), 1);
    EXPECT_EQ(value, 0x1F);
    EXPECT_STREQ(sdal_process_id_to_str(0), "UNKNOWN_PROCESS");
    EXPECT_STREQ(sdal_rx_clock_cdc_to_str(10), "~qclk");
    // The 8 skips "PROCESS_" in the table's name, and "b" then matches "B" regardless of case. The
    // null name ends the table.
    EXPECT_EQ(sdal_name_to_value((const Sdal_name_t[]){{"PROCESS_B", 1}, {nullptr, 0}}, "b", 8, &value), 1);
}

TEST(SdalNames, NumbersAndBits)
{
    EXPECT_STREQ(sdal_bigint_to_str2(1234567, 1), "1,234,567");
    EXPECT_STREQ(sdal_bigint_to_str2(-1234, 1), "-1,234");
    EXPECT_STREQ(sdal_bigint_to_str2(123, 1), "123");
    // The lowest 64-bit value has no positive counterpart, so simply negating it before printing
    // would overflow.
    EXPECT_STREQ(sdal_bigint_to_str(INT64_MIN), "-9223372036854775808");
    char bits[64];
    EXPECT_STREQ(sdal_hex_2_bin(bits, 5, 0, 4), "0101");
    // A width of 33 bits is refused with a null result.
    EXPECT_EQ(sdal_hex_2_bin(bits, 5, 0, 33), nullptr);
    // Groups of eight are counted from the right, so 12 bits leave a short leading group of four.
    EXPECT_STREQ(sdal_hex_2_bin(bits, 0x1FF, 1, 12), "0001_11111111");
}

} // namespace
} // namespace zkt::test
