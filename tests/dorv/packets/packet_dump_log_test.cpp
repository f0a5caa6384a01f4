// The packet hex dump through the debug print, for packets from one byte to
// a jumbo frame, with the dump's class on, off and among all classes, into
// the debug log and the library log beside it: every byte once, in order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "packet_test_support.h"

namespace zkt::test {
namespace {

std::string Slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The dumped bytes, in order, once the lines' mask and time prefixes are
// taken out: each row's print carries its own prefix before its line break.
std::vector<u8> DumpedBytes(const std::string &log, size_t from, int *lengths)
{
    static const std::regex prefix("[0-9a-f]{8}:[0-9]{5}: ");
    const std::string body = std::regex_replace(log.substr(from), prefix, "");
    std::vector<u8> bytes;
    std::istringstream lines(body);
    std::string line;
    *lengths = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("PacketLength = ", 0) == 0) {
            (*lengths)++;
            continue;
        }
        std::istringstream words(line);
        std::string word;
        while (words >> word)
            bytes.push_back(static_cast<u8>(std::stoul(word, nullptr, 16)));
    }
    return bytes;
}

class PacketDumpLog : public PacketFixture {
protected:
    void TearDown() override
    {
        _ZelResetDebugPrintState();
        PacketFixture::TearDown();
    }
};

TEST_F(PacketDumpLog, EveryByteOnceOnEachLogItIsRoutedTo)
{
    const std::string debug_log = UniqueTempPath("packet_dump.log");
    // The library log is opened in the current folder: a folder of this test's own.
    const std::string folder = UniqueTempPath("packet_dump");
    std::filesystem::create_directories(folder);
    const std::string library_log = folder + "/" + ZEL_SDK_LOG_FILE;
    for (const bool library : {false, true}) {
        for (const u32 mask : {0x20u, 0x40u, 0xFFFFFFFFu}) {
            for (const u16 length : {1, 15, 16, 17, 1500, 4097, 9018}) {
                _ZelResetDebugPrintState();
                std::filesystem::remove(debug_log);
                std::filesystem::remove(library_log);
                ZelEnableDebugPrint(library ? 0 : mask);
                ASSERT_EQ(ZelDebugPrintOpenFile(debug_log.c_str()), ZEL_SUCCESS);
                if (library) {
                    const auto cwd = std::filesystem::current_path();
                    std::filesystem::current_path(folder);
                    _ZelEnableSdkDebugPrint(mask);
                    ASSERT_EQ(_ZelSdkDebugPrintOpenFile(), ZEL_SUCCESS);
                    std::filesystem::current_path(cwd);
                }
                const size_t debug_start = Slurp(debug_log).size();
                const size_t library_start = library ? Slurp(library_log).size() : 0;
                std::vector<u8> packet(length);
                for (u32 i = 0; i < length; i++)
                    packet[i] = static_cast<u8>(i * 7 + i / 256); // no 256-byte repeat
                _DorvDebugPrintPacket(packet.data(), length);
                ZelDebugPrintCloseFile();
                _ZelSdkDebugPrintCloseFile();

                const bool shown = (mask & 0x20u) != 0;
                const std::string where = std::string(library ? "library " : "debug ") + std::to_string(mask) +
                                          " length " + std::to_string(length);
                int headings = 0;
                const std::string debug_text = Slurp(debug_log);
                const size_t closing = debug_text.find("-------------Closing");
                const auto bytes = DumpedBytes(debug_text.substr(0, closing), debug_start, &headings);
                EXPECT_EQ(bytes, shown ? packet : std::vector<u8>()) << where;
                EXPECT_EQ(headings, shown ? 1 : 0) << where;
                if (library) {
                    const std::string text = Slurp(library_log);
                    const auto copied = DumpedBytes(text.substr(0, text.find("-------------Closing")), library_start,
                                                    &headings);
                    EXPECT_EQ(copied, shown ? packet : std::vector<u8>()) << where;
                    EXPECT_EQ(headings, shown ? 1 : 0) << where;
                }
            }
        }
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace zkt::test
