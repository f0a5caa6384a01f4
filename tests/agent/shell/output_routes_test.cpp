// Every priority a text can carry, to the console, to an output file and to
// both, with buffering off and with thresholds below, at and far above the
// texts' sizes: each text reaches each channel whose mask takes it once, in
// order and whole, and no other, also when the channel goes away with text
// still waiting in its buffer.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "console_channel.h"
#include "file_channel.h"
#include "shell_test_support.h"
#include "tests/support/test_paths.h"

namespace {

std::string Slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Text(int id, size_t size) {
    const std::string head = "<" + std::to_string(id) + ">";
    std::string text = head;
    for (int word = 0; text.size() < size; word++) text += " w" + std::to_string(word);
    text.resize(size > head.size() ? size : head.size());
    return text + "\r\n";
}

enum Route { kConsole = 1, kFile = 2, kBoth = 3 };

TEST(OutputRoutes, EachTextOnceOnEveryChannelWhoseMaskTakesIt) {
    const std::string path = zkt::test::UniqueTempPath("output_routes.log");
    const u32 priorities[] = {PRI_SILENT, PRI_ACK, PRI_VERBOSE, PRI_WARNING, PRI_ERROR};
    const size_t sizes[] = {10, 1000, 4096, 9000};
    struct Buffering {
        u8 on;
        u32 threshold;
    };
    const Buffering bufferings[] = {{0, 65535}, {1, 100}, {1, 4096}, {1, 65535}};
    int id = 0;
    for (const Route route : {kConsole, kFile, kBoth}) {
        for (const u32 mask : {u32(PRI_SILENT), u32(PRI_VERBOSE | PRI_ERROR), u32(ALLPRI)}) {
            for (const Buffering &buffering : bufferings) {
                std::filesystem::remove(path);
                interfaces = new IoController;
                if (route & kConsole) {
                    ASSERT_EQ(interfaces->AddConsoleWithMask(mask), 0);
                }
                if (route & kFile) {
                    ASSERT_EQ(interfaces->AddFile(path.c_str(), FILE_OUTPUT), 0);
                    for (int i = 0; i < IO_SLOTS; i++) {
                        if (interfaces->Slot(i) && interfaces->Slot(i)->type == INTERFACE_FILE)
                            interfaces->Slot(i)->mask = mask;
                    }
                }
                setbuffers(INTERFACE_CONSOLE, buffering.on, buffering.threshold);
                setbuffers(INTERFACE_FILE, buffering.on, buffering.threshold);
                std::string expected;
                testing::internal::CaptureStdout();
                for (const u32 priority : priorities) {
                    for (const size_t size : sizes) {
                        const std::string text = Text(++id, size);
                        vexasend(text.c_str(), priority);
                        if (mask & priority) expected += text;
                    }
                }
                // The channels go away with what their buffers still hold.
                delete interfaces;
                interfaces = nullptr;
                const std::string console = testing::internal::GetCapturedStdout();
                const std::string where = "route " + std::to_string(route) + " mask " + std::to_string(mask) +
                                          " buffering " + std::to_string(buffering.on) + "/" +
                                          std::to_string(buffering.threshold);
                // Off a terminal the console writes plain lines: line feeds alone.
                std::string plain = expected;
                plain.erase(std::remove(plain.begin(), plain.end(), '\r'), plain.end());
                if (route & kConsole) {
                    EXPECT_EQ(console, plain) << where;
                }
                if (route & kFile) {
                    EXPECT_EQ(Slurp(path), expected) << where;
                }
                if (!(route & kConsole)) {
                    EXPECT_EQ(console, "") << where;
                }
                if (!(route & kFile)) {
                    EXPECT_FALSE(std::filesystem::exists(path)) << where;
                }
            }
        }
    }
    std::filesystem::remove(path);
}

}  // namespace
