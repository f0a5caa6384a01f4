// The console library over its Windows back end, under wine, on a console
// stand-in that keeps the cells it was given (character and attribute) and
// hands out queued key records: colours, the cursor, clipped printing,
// repainting, keys, and a message box and a menu as they are drawn.
#include <gtest/gtest.h>
#include <windows.h>

#include <signal.h>

#include <deque>
#include <string>
#include <vector>

#include "orvu.h"
#include "orvu_windows.h"

namespace orvu::test {
namespace {

using orvu::windows::KeyRecord;

class FakeConsole final : public orvu::windows::Console {
public:
    FakeConsole() { Clear(); }
    bool Present() override { return true; }
    bool IsConsole() override { return true; }
    bool GetModes(u32 *input, u32 *output) override
    {
        *input = input_mode;
        *output = output_mode;
        return true;
    }
    void SetModes(u32 input, u32 output) override
    {
        input_mode = input;
        output_mode = output;
    }
    bool BufferInfo(u16 *rows, u16 *columns, u16 *attribute) override
    {
        *rows = kRows;
        *columns = kColumns;
        *attribute = initial_attribute;
        return true;
    }
    void SetBufferSize(u16, u16) override {}
    void SetWindow(u16 rows, u16) override { window_rows = rows; }
    void SetAttribute(u16 value) override { attribute = value; }
    void SetCursor(u16 r, u16 c) override
    {
        row = r;
        column = c;
    }
    void ShowCursor(bool show) override { cursor_shown = show; }
    void Write(const char *text, u32 count) override
    {
        for (u32 i = 0; i < count; i++) {
            if (row < kRows && column < kColumns) {
                cells[row][column] = text[i];
                attributes[row][column] = attribute;
            }
            column++;
        }
    }
    void Fill() override { Clear(); }
    bool KeyPending() override { return !keys.empty(); }
    KeyRecord ReadKey() override
    {
        snapshots.push_back(Text());
        KeyRecord key = keys.front();
        keys.pop_front();
        return key;
    }

    std::string Row(int r) const { return std::string(cells[r], kColumns); }
    std::string Text() const
    {
        std::string all;
        for (int r = 0; r < kRows; r++)
            all += Row(r) + "\n";
        return all;
    }
    void Clear()
    {
        memset(cells, ' ', sizeof(cells));
        memset(attributes, 0, sizeof(attributes));
    }

    static constexpr int kRows = 50, kColumns = 80;
    char cells[kRows][kColumns];
    u16 attributes[kRows][kColumns];
    u16 attribute = 0x07, initial_attribute = 0x17; // grey on blue
    u16 row = 0, column = 0, window_rows = 0;
    u32 input_mode = 0x1F7, output_mode = 0x3;
    bool cursor_shown = true;
    std::deque<KeyRecord> keys;
    std::vector<std::string> snapshots; // the screen at each key read
};

class WindowsConsole : public ::testing::Test {
protected:
    void SetUp() override { orvu::windows::SetConsole(&console); }
    void TearDown() override
    {
        OrvuExitLibrary(0);
        orvu::windows::SetConsole(nullptr);
    }
    void Start(u8 rows_mode, u8 full_screen = 1) { ASSERT_EQ(OrvuInitializeLibraryEx(rows_mode, full_screen), 0u); }

    FakeConsole console;
};

TEST_F(WindowsConsole, ColoursBecomeAttributes)
{
    Start(0);
    EXPECT_EQ(OrvuSetForegroundColor(16), 1u) << "only 0 to 15";
    EXPECT_EQ(OrvuSetBackgroundColor(15), 0u) << "bright white background";
    EXPECT_EQ(OrvuSetForegroundColor(14), 0u);
    EXPECT_EQ(OrvuSetBackgroundColor(1), 0u);
    OrvuSetCursorPosition(3, 0);
    OrvuPrintText("X");
    EXPECT_EQ(console.cells[3][0], 'X');
    EXPECT_EQ(console.attributes[3][0], 0x1E) << "yellow on blue";
    EXPECT_EQ(OrvuGetCurrentForegroundColor(), 14u);
}

TEST_F(WindowsConsole, CursorWithinTheScreen)
{
    struct {
        u8 mode, row, column;
        STATUS_CODE status;
    } cases[] = {
        {0, 25, 0, 0xC86C0006}, {1, 25, 0, 0}, {0, 24, 79, 0}, {0, 0, 80, 0xC86C0006}, {1, 0, 80, 0xC86C0006},
        {1, 49, 0, 0},          {1, 50, 0, 0xC86C0006},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.mode << ": " << (int)c.row << "," << (int)c.column);
        Start(c.mode);
        EXPECT_EQ(OrvuSetCursorPosition(c.row, c.column), c.status);
        if (c.status == 0) {
            EXPECT_EQ(console.row, c.row);
            EXPECT_EQ(console.column, c.column);
        }
        OrvuExitLibrary(0);
    }
}

// The console's own cursor follows the library's: a menu hides it, a field
// that takes input shows it, and the exit gives it back, so a menu does not
// blink a cursor where it last drew and the shell gets one back. Start-up
// leaves it shown: the agent's prompt is typed at it.
TEST_F(WindowsConsole, CursorVisibilityReachesTheConsole)
{
    Start(1);
    EXPECT_TRUE(console.cursor_shown) << "start-up leaves the console's cursor";
    EXPECT_EQ(OrvuIsCursorEnabled(), 0);
    OrvuShowCursor(0);
    EXPECT_FALSE(console.cursor_shown);
    OrvuShowCursor(1);
    EXPECT_TRUE(console.cursor_shown);
    EXPECT_EQ(OrvuIsCursorEnabled(), 1);
    OrvuShowCursor(0);
    OrvuExitLibrary(0);
    EXPECT_TRUE(console.cursor_shown) << "given back at exit";
}

// A screen mode chosen after start-up sizes the console's window to the
// rows the library now draws, so a 25-row screen has no 25 stale rows under it.
TEST_F(WindowsConsole, ScreenModeSizesTheWindow)
{
    Start(1);
    EXPECT_EQ(console.window_rows, 50);
    for (u8 mode : {0, 1, 0}) {
        SCOPED_TRACE((int)mode);
        EXPECT_EQ(OrvuSetScreenMode(mode), 0u);
        EXPECT_EQ(console.window_rows, mode ? 50 : 25);
    }
}

TEST_F(WindowsConsole, PrintingIsCutAtTheRightEdge)
{
    Start(0);
    const std::string hundred(100, 'z');
    struct {
        u8 column;
        size_t shown;
    } cases[] = {{0, 80}, {75, 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE((int)c.column);
        OrvuClearScreen();
        OrvuSetCursorPosition(2, c.column);
        OrvuPrintText("%s", hundred.c_str());
        const std::string row = console.Row(2);
        EXPECT_EQ(row.find_first_not_of('z', c.column), std::string::npos);
        EXPECT_EQ(std::count(row.begin(), row.end(), 'z'), (long)c.shown);
        const ScreenImage *shadow = OrvuGetShadowScreen();
        EXPECT_EQ(shadow->Cells[2][79].Character, 'z');
    }
}

TEST_F(WindowsConsole, SavedScreenRepaintsLiterally)
{
    Start(0);
    static ScreenImage saved;
    ASSERT_EQ(OrvuSaveScreen(&saved), 0u);
    saved.Cells[4][10].Character = '%';
    saved.Cells[4][11].Character = 'd';
    OrvuClearScreen();
    ASSERT_EQ(OrvuRestoreScreen(&saved), 0u);
    EXPECT_EQ(console.cells[4][10], '%') << "a cell is printed as text, never as a format";
    EXPECT_EQ(console.cells[4][11], 'd');
    EXPECT_EQ(OrvuRestoreScreen(nullptr), 1u);
}

TEST_F(WindowsConsole, KeyRecordsDecode)
{
    Start(0);
    struct {
        KeyRecord record;
        KeyStroke key;
    } cases[] = {
        {{27, 0}, {27, 0}},        // Escape
        {{0, 0x3B}, {0x3B, 0}},    // F1
        {{0xE0, 0x48}, {0x48, 0}}, // up
        {{'a', 0}, {0x61, 1}},
        {{0, 0x44}, {0x44, 0}},    // F10
        // Keys without a sequence of their own keep their scan code, so a
        // wait for any key ends on them too.
        {{0, 0x0F}, {0x0F, 0}},    // Shift-Tab
        {{0, 0x2D}, {0x2D, 0}},    // Alt-X
        {{0xE0, 0x73}, {0x73, 0}}, // Ctrl-Left
        {{0, 0x8B}, {0x8B, 0}},    // Alt-F11
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.record.first << " " << (int)c.record.second);
        console.keys.push_back(c.record);
        KeyStroke key = {0xEE, 0xEE};
        ASSERT_EQ(_OrvuGetPendingKeyStroke(&key), 0u);
        EXPECT_EQ(key.Code, c.key.Code);
        EXPECT_EQ(key.Ascii, c.key.Ascii);
    }
    KeyStroke none = {0xEE, 0xEE};
    EXPECT_EQ(_OrvuGetPendingKeyStroke(&none), 0x486C0003u);
    EXPECT_EQ(none.Code, 0);
    EXPECT_EQ(none.Ascii, 0);
}

TEST_F(WindowsConsole, MessageBoxAndMenuAreDrawn)
{
    Start(1);
    console.keys.push_back({'\r', 0});
    OrvuMessageBox("Adapter test finished", ORVU_MB_OK, ORVU_MB_COLOR_SCHEME);
    ASSERT_FALSE(console.snapshots.empty());
    EXPECT_NE(console.snapshots.back().find("Adapter test finished"), std::string::npos) << console.snapshots.back();

    static const MenuItem kMenu[] = {{'O', "Open", "Opens a file"}, {'Q', "Quit", "Leaves"}, {0, "End", nullptr}};
    SelectionScreen screen;
    u8 item = 0;
    console.snapshots.clear();
    console.keys.push_back({'q', 0});
    OrvuCreateMenuScreen(&screen, "[ Main ]", kMenu, &item, 1);
    EXPECT_EQ(item, 1);
    ASSERT_FALSE(console.snapshots.empty());
    const std::string &drawn = console.snapshots.front();
    EXPECT_NE(drawn.find("Open"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("Quit"), std::string::npos) << drawn;
}

TEST_F(WindowsConsole, ModesAndClearThroughTheConsole)
{
    Start(1);
    EXPECT_EQ(console.input_mode & 0x6, 0u) << "no line input, no echo";
    EXPECT_EQ(console.output_mode & 0x2, 0u) << "no wrap at the end of a line";
    EXPECT_EQ(console.window_rows, 50);
    OrvuExitLibrary(0);
    EXPECT_EQ(console.input_mode, 0x1F7u);
    EXPECT_EQ(console.output_mode, 0x3u);
}

TEST_F(WindowsConsole, LineModeTakesTheConsoleColours)
{
    console.initial_attribute = 0x17; // grey on blue
    Start(0, 0);
    const ColorScheme *scheme = OrvuGetCurrentColorScheme();
    const std::pair<u32, u32> grey_on_blue = {7, 1}, blue_on_grey = {1, 7};
    struct {
        const char *pair;
        std::pair<u32, u32> colours; // foreground, background
        std::pair<u32, u32> expected;
    } pairs[] = {
        {"screen", {scheme->Foreground, scheme->Background}, grey_on_blue},
        {"box borders", {scheme->BoxBorderForeground, scheme->BoxBorderBackground}, grey_on_blue},
        {"screen borders", {scheme->ScreenBorderForeground, scheme->ScreenBorderBackground}, grey_on_blue},
        {"panels", {scheme->PanelText, scheme->PanelBackground}, grey_on_blue},
        {"highlighter", {scheme->HighlighterText, scheme->HighlighterColor}, blue_on_grey},
        {"hot keys", {scheme->HotkeyText, scheme->HotkeyBackground}, blue_on_grey},
    };
    for (const auto &p : pairs)
        EXPECT_EQ(p.colours, p.expected) << p.pair;
    EXPECT_EQ(scheme->Shadows, 0);
    EXPECT_EQ(OrvuGetCurrentBackgroundColor(), 1u);
}

TEST_F(WindowsConsole, FullScreenGivesTheConsoleColoursBackAtExit)
{
    console.initial_attribute = 0x2E; // yellow on green
    Start(0);
    EXPECT_EQ(console.attribute & 0xFF, 0x1F) << "the default scheme: bright white on blue";
    OrvuExitLibrary(0);
    EXPECT_EQ(console.attribute & 0xFF, 0x2E);
}

TEST_F(WindowsConsole, BreakSignalsSetTheFlagAndTheHandlerStays)
{
    Start(0, 0);
    for (int signal_number : {SIGINT, SIGBREAK, SIGABRT}) {
        SCOPED_TRACE(signal_number);
        OrvuResetCtrlBreak();
        for (int again = 0; again < 2; again++) {
            raise(signal_number);
            EXPECT_EQ(OrvuWasCtrlBreakPressed(), 1) << "the program goes on; the handler is there again";
            OrvuResetCtrlBreak();
        }
    }
    OrvuEnableOrvuCtrlBreakHandling(0);
    EXPECT_EQ(signal(SIGBREAK, SIG_DFL), SIG_DFL) << "the default handling is back";
}

TEST(WindowsDirectory, ListingOverTheFileSearch)
{
    char folder[MAX_PATH];
    ASSERT_NE(GetTempPathA(sizeof(folder), folder), 0u);
    const std::string base = std::string(folder) + "orvu_dir_" + std::to_string(GetCurrentProcessId());
    ASSERT_EQ(OrvuCreateDirectory(base.c_str()), 0u);
    EXPECT_NE(OrvuCreateDirectory(base.c_str()), 0u) << "it exists";
    CloseHandle(CreateFileA((base + "\\entry.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    for (const std::string &path : {base + "\\", base}) {
        SCOPED_TRACE(path);
        DirHandle *listing = OrvuOpenDir(path.c_str());
        ASSERT_NE(listing, nullptr);
        bool file = false;
        while (DirHandle *entry = OrvuReadDir(listing))
            if (std::string(entry->Name) == "entry.txt")
                file = entry->Kind == ORVU_ENTRY_FILE;
        EXPECT_TRUE(file);
        EXPECT_EQ(OrvuRewindDir(listing), 0u);
        EXPECT_NE(OrvuReadDir(listing), nullptr) << "again from the first entry";
        EXPECT_EQ(OrvuCloseDir(listing), 0u);
    }
    EXPECT_EQ(OrvuOpenDir((base + "\\missing").c_str()), nullptr);
    DeleteFileA((base + "\\entry.txt").c_str());
    RemoveDirectoryA(base.c_str());
}

} // namespace
} // namespace orvu::test
