// Debug lines on every road they can take: each class enabled as the debug
// mask or the library-log mask, each way out (the OS layer's log, the debug
// log file, the library log beside either) and messages below, at and well
// above the line buffer. Each line lands once, whole and on a line of its
// own, in every file it is routed to and in no other.
#include <gtest/gtest.h>

#include <filesystem>

#include "../zel_test_support.h"

using zkt::test::ReadFile;

namespace {

// The ways out of a line.
enum Route { kOsLog, kDebugFile, kLibraryAndOsLog, kLibraryAndDebugFile };
enum Printer { kMasked, kTracked, kPlain };
enum Sink { kOs, kDebug, kLibrary, kSinkCount };

bool Routes(Route route, Sink sink, Printer printer)
{
    switch (sink) {
    case kOs:
        return route == kOsLog || route == kLibraryAndOsLog;
    case kDebug:
        return route == kDebugFile || route == kLibraryAndDebugFile;
    case kLibrary:
        // The unmasked print never goes to the library log.
        return printer != kPlain && (route == kLibraryAndOsLog || route == kLibraryAndDebugFile);
    default:
        return false;
    }
}

std::string Message(int id, size_t size)
{
    const std::string head = "<" + std::to_string(id) + ">";
    std::string text = head;
    for (int word = 0; text.size() < size; word++)
        text += " w" + std::to_string(word);
    text.resize(size > head.size() ? size : head.size());
    return text + "\n";
}

// How often the text stands in the file, each time at the start of a line.
size_t CountLines(const std::string &file, const std::string &text, bool *whole)
{
    size_t count = 0;
    for (size_t at = file.find(text); at != std::string::npos; at = file.find(text, at + 1)) {
        count++;
        const size_t line_start = file.rfind('\n', at);
        const size_t begin = line_start == std::string::npos ? 0 : line_start + 1;
        // Before the text only its prefix (the mask and time stamp, the
        // function and line of a tracked print) or an entry cut at the limit,
        // which lost its newline with its tail; no note of the log's own.
        const std::string before = file.substr(begin, at - begin);
        if (!before.empty() && before.find_first_of("0123456789abcdef<") != 0)
            *whole = false;
        if (before.find("---") != std::string::npos)
            *whole = false;
    }
    return count;
}

class DebugPrintRoutes : public testing::Test {
protected:
    zkt::test::VirtualHost host_;
    std::string debug_log_ = host_.scratch().file("debug.log");
    std::string library_log_ = host_.scratch().file(ZEL_SDK_LOG_FILE);

    void Use(Route route, u32 mask)
    {
        _ZelResetDebugPrintState();
        _ZelResetOsLogFile();
        std::filesystem::remove(host_.scratch().file("os.log"));
        std::filesystem::remove(debug_log_);
        std::filesystem::remove(library_log_);
        const bool library = route == kLibraryAndOsLog || route == kLibraryAndDebugFile;
        // The library log's class stands in its own mask; the debug mask
        // keeps only the unmasked print's bit when it is the library's road.
        ZelEnableDebugPrint(library ? (mask & ZEL_DEBUG_APPLICATION) : mask);
        if (route == kDebugFile || route == kLibraryAndDebugFile) {
            ASSERT_EQ(ZelDebugPrintOpenFile(debug_log_.c_str()), ZEL_SUCCESS);
        }
        if (library) {
            const auto cwd = std::filesystem::current_path();
            std::filesystem::current_path(host_.scratch().path());
            _ZelEnableSdkDebugPrint(mask);
            const STATUS_CODE opened = _ZelSdkDebugPrintOpenFile();
            std::filesystem::current_path(cwd);
            ASSERT_EQ(opened, ZEL_SUCCESS);
        }
    }
    std::string Read(Sink sink) const
    {
        switch (sink) {
        case kOs:
            return host_.os_log();
        case kDebug:
            return ReadFile(debug_log_);
        default:
            return ReadFile(library_log_);
        }
    }
};

TEST_F(DebugPrintRoutes, EachLineLandsOnceWholeOnEveryRoadItTakes)
{
    const size_t sizes[] = {10, 480, 499, 500, 501, 549, 600, 4000};
    int id = 0;
    for (const Route route : {kOsLog, kDebugFile, kLibraryAndOsLog, kLibraryAndDebugFile}) {
        for (const ZEL_DEBUG_CLASS &enabled : Global_DebugClasses) {
            ASSERT_NO_FATAL_FAILURE(Use(route, enabled.Mask | ZEL_DEBUG_APPLICATION));
            struct Sent {
                std::string body;
                bool shown;
                Printer printer;
            };
            std::vector<Sent> sent;
            for (const Printer printer : {kMasked, kTracked, kPlain}) {
                // Its own class, another one, and every class at once.
                const u32 other = enabled.Mask == 0x2 ? 0x4 : 0x2;
                for (const u32 mask : {enabled.Mask, other, 0xFFFFFFFFu}) {
                    if (printer == kPlain && mask != enabled.Mask)
                        continue;
                    for (const size_t size : sizes) {
                        const std::string text = Message(++id, size);
                        size_t limit = 500;
                        if (printer == kMasked)
                            ZelMaskedDebugPrint(mask, "%s", text.c_str());
                        else if (printer == kTracked)
                            _ZelMaskedDebugPrintWithTrackFunction(mask, "Caller", 7, "%s", text.c_str());
                        else
                            ZelDebugPrint("%s", text.c_str());
                        if (printer == kTracked)
                            limit -= std::string("Caller:7: ").size();
                        if (printer == kPlain)
                            limit = 499;
                        const bool shown = printer == kPlain || (mask & (enabled.Mask | ZEL_DEBUG_APPLICATION)) != 0;
                        sent.push_back({text.substr(0, limit), shown, printer});
                    }
                }
            }
            for (int sink = 0; sink < kSinkCount; sink++) {
                const std::string file = Read((Sink)sink);
                for (const Sent &line : sent) {
                    bool whole = true;
                    const size_t expected = line.shown && Routes(route, (Sink)sink, line.printer) ? 1 : 0;
                    ASSERT_EQ(CountLines(file, line.body, &whole), expected)
                        << "route " << route << " class " << enabled.Name << " sink " << sink << " printer "
                        << line.printer << ": " << line.body.substr(0, 20);
                    ASSERT_TRUE(whole) << "route " << route << " class " << enabled.Name << " sink " << sink << ": "
                                       << line.body.substr(0, 20);
                }
            }
        }
    }
}

} // namespace
