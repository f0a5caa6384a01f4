// Strings, wildcard patterns, directory scans, the working directory, key
// traps, key-stroke scripts, text at a position and debug lines.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fake_terminal.h"
#include "sim/core/heap_shortage.h"
#include "sim/core/simulation.h"
#include "zel_os.h"

namespace orvu::test {
namespace {

namespace fs = std::filesystem;

TEST(OrvuStrings, CaseAndSeparators)
{
    EXPECT_EQ(OrvuCharToUpper('a'), 'A');
    // The brace follows 'z' directly in ASCII, so it catches a range check that goes one too far.
    EXPECT_EQ(OrvuCharToUpper('{'), '{');
    EXPECT_EQ(OrvuCharToLower('Z'), 'z');
    // Bytes outside ASCII pass through unchanged; the casts keep both sides the same type where
    // char is signed.
    EXPECT_EQ(OrvuCharToLower((char)0xC4), (char)0xC4);
    // The functions below rewrite the text in place, so it has to be an array and not a literal.
    char text[] = "Mixed\\Case\\path";
    OrvuFixPathSeparators(text);
    EXPECT_STREQ(text, "Mixed/Case/path");
    OrvuStrUpper(text);
    EXPECT_STREQ(text, "MIXED/CASE/PATH");
    OrvuStrLower(text);
    EXPECT_STREQ(text, "mixed/case/path");
    EXPECT_EQ(OrvuInsensitiveStrCmp("ABC", "abc"), 0);
    EXPECT_LT(OrvuInsensitiveStrCmp("abc", "ABD"), 0);
    // When one text is the beginning of the other, the longer one sorts later.
    EXPECT_GT(OrvuInsensitiveStrCmp("abcd", "ABC"), 0);
}

// Runs each name and pattern through both matchers; the last two columns are the case-sensitive
// and the case-insensitive answer.
TEST(OrvuStrings, WildcardPatterns)
{
    struct Case {
        const char *name;
        const char *pattern;
        u8 sensitive;
        u8 insensitive;
    };
    const Case cases[] = {
        {"report.txt", "*.txt", 1, 1},
        {"Report.TXT", "*.txt", 0, 1},
        {"report.txt", "!*.txt", 0, 0},
        {"report.log", "!*.txt", 1, 1},
        {"a", "a?", 1, 1},
        {"ab", "ab?", 1, 1},
        {"abc", "a?", 0, 0},
        {"", "", 1, 1},
        {"", "*", 1, 1},
        {"x", "", 0, 0},
        {"", "x", 0, 0},
        {"abc", "a*c", 1, 1},
        {"abbbc", "a*c", 1, 1},
        {"abcd", "a*c", 0, 0},
        {"a.b.c", "*.*", 1, 1},
        {"readme", "*.*", 0, 0},
        {"data01.bin", "data??.bin", 1, 1},
        {"data1.bin", "data??.bin", 0, 0},
        {"x.tar.gz", "*.t*z", 1, 1},
        {"abc", "a**", 1, 1},
        {"a", "a??*", 1, 1},
        {".", "!.", 0, 0},
        {"..", "!.", 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.name << "' against '" << c.pattern << "'");
        EXPECT_EQ(OrvuStrMatch(c.name, c.pattern), c.sensitive);
        EXPECT_EQ(OrvuInsensitiveStrMatch(c.name, c.pattern), c.insensitive);
    }
}

// A trial pattern of a star that cannot be allocated ends the comparison
// as no match.
TEST(OrvuStrings, AStarWithoutMemoryMatchesNothing)
{
    {
        zkt::sim::HeapShortage shortage(5); // the first trial of "*.txt": ".txt" and its end
        EXPECT_EQ(OrvuStrMatch("report.txt", "*.txt"), 0);
        // Shows that the failure really happened, so the 0 above comes from the refused
        // allocation, and that the matcher gave up after one refusal.
        EXPECT_EQ(shortage.refused(), 1u);
    }
    // The shortage ended with the block, and the same pair now matches.
    EXPECT_EQ(OrvuStrMatch("report.txt", "*.txt"), 1);
}

// Gives each scan test a fresh directory with two subdirectories and three files. The names mix
// cases on purpose: sorted by byte value, C.TXT would come before a.log, but the expected lists
// have it last of the files.
class OrvuScan : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("orvu-scan-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "z");
        fs::create_directories(root / "Docs");
        std::ofstream(root / "b") << "b";
        std::ofstream(root / "a.log") << "a";
        std::ofstream(root / "C.TXT") << "c";
    }
    void TearDown() override { fs::remove_all(root); }

    // Returns the names in the order the scan delivered them. They are copied into strings because
    // the list is freed before the return.
    std::vector<std::string> Scan(u32 filter, u32 order, const char *const *patterns = nullptr)
    {
        DirEntry *list = nullptr;
        const u32 count = OrvuScanDir(root.c_str(), &list, filter, order, patterns);
        std::vector<std::string> names;
        for (u32 i = 0; i < count; i++)
            names.push_back(list[i].Name);
        OrvuFreeDirEntryList(list, count);
        return names;
    }

    fs::path root;
};

using Names = std::vector<std::string>;

// As the lists show, filter 0 takes everything, 1 directories, 2 files, 3 files and "..", 4 files
// and ".", 5 files and both. Order 0 puts directories first and 1 files first; 2 and 3 do the same
// with ".." moved to the end; 4 sorts by name alone.
TEST_F(OrvuScan, FiltersAndOrders)
{
    EXPECT_EQ(Scan(3, 2), (Names{"a.log", "b", "C.TXT", ".."}));
    EXPECT_EQ(Scan(0, 0), (Names{".", "..", "Docs", "z", "a.log", "b", "C.TXT"}));
    EXPECT_EQ(Scan(0, 1), (Names{"a.log", "b", "C.TXT", ".", "..", "Docs", "z"}));
    EXPECT_EQ(Scan(0, 2), (Names{".", "Docs", "z", "a.log", "b", "C.TXT", ".."}));
    EXPECT_EQ(Scan(0, 3), (Names{"a.log", "b", "C.TXT", ".", "Docs", "z", ".."}));
    EXPECT_EQ(Scan(0, 4), (Names{".", "..", "a.log", "b", "C.TXT", "Docs", "z"}));
    EXPECT_EQ(Scan(1, 4), (Names{".", "..", "Docs", "z"}));
    EXPECT_EQ(Scan(2, 4), (Names{"a.log", "b", "C.TXT"}));
    EXPECT_EQ(Scan(4, 4), (Names{".", "a.log", "b", "C.TXT"}));
    EXPECT_EQ(Scan(5, 4), (Names{".", "..", "a.log", "b", "C.TXT"}));
    // Only the count is checked, since the file system decides the unsorted order.
    EXPECT_EQ(Scan(2, 5).size(), 3u) << "order 5 keeps the directory's own order";
}

// A pattern list ends with a null pointer, and a name is kept when one of its patterns fits.
TEST_F(OrvuScan, PatternLists)
{
    const char *const text_files[] = {"*.txt", nullptr};
    EXPECT_EQ(Scan(2, 4, text_files), (Names{"C.TXT"})) << "patterns ignore case";
    const char *const two[] = {"*.txt", "*.log", nullptr};
    EXPECT_EQ(Scan(2, 4, two), (Names{"a.log", "C.TXT"}));
    // The inverted pattern removes the exact name "." and leaves "..".
    const char *const not_current[] = {"!.", nullptr};
    EXPECT_EQ(Scan(1, 4, not_current), (Names{"..", "Docs", "z"}));
    // A list with no patterns in it filters nothing, so all three files remain.
    const char *const empty[] = {nullptr};
    EXPECT_EQ(Scan(2, 4, empty).size(), 3u);
}

TEST_F(OrvuScan, NothingToListGivesNoList)
{
    // The impossible pointer value shows whether the scan wrote to the list: it has to become null
    // even when nothing is found.
    DirEntry *list = (DirEntry *)1;
    // The path names a file, not a directory.
    EXPECT_EQ(OrvuScanDir((root / "b").c_str(), &list, 0, 0, nullptr), 0u);
    EXPECT_EQ(list, nullptr);
    list = (DirEntry *)1;
    const char *const none[] = {"*.none", nullptr};
    EXPECT_EQ(OrvuScanDir(root.c_str(), &list, 2, 0, none), 0u);
    EXPECT_EQ(list, nullptr);
    // Numbers outside the tables never reach a filter or a comparison.
    list = (DirEntry *)1;
    // Filters run from 0 to 5, so 6 is the first number out of range.
    EXPECT_EQ(OrvuScanDir(root.c_str(), &list, 6, 0, nullptr), 0u);
    EXPECT_EQ(list, nullptr);
    list = (DirEntry *)1;
    EXPECT_EQ(OrvuScanDir(root.c_str(), &list, 0, 600, nullptr), 0u);
    EXPECT_EQ(list, nullptr);
    list = (DirEntry *)1;
    EXPECT_EQ(OrvuCustomScanDir(root.c_str(), &list, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(list, (DirEntry *)1) << "no filter leaves the list alone";
}

// A name that cannot be copied ends the scan with no list; the names
// copied before it are given back (the leak check sees any that are not).
TEST_F(OrvuScan, ANameThatCannotBeCopiedGivesNoList)
{
    // With its end this name takes 38 bytes, a size no other name in the directory needs, so the
    // refusal hits this copy.
    const std::string odd(37, 'n');
    std::ofstream(root / odd) << "n";
    DirEntry *list = (DirEntry *)1;
    {
        zkt::sim::HeapShortage shortage((u32)odd.size() + 1);
        EXPECT_EQ(OrvuScanDir(root.c_str(), &list, 0, 5, nullptr), 0u);
        EXPECT_EQ(shortage.refused(), 1u);
    }
    EXPECT_EQ(list, nullptr);
    // Three files from SetUp and the one with the long name.
    EXPECT_EQ(Scan(2, 4).size(), 4u) << "the next scan lists every file";
}

TEST_F(OrvuScan, WorkingDirectory)
{
    const std::string before = fs::current_path().string();
    // OrvuChangeDir may change the path it is given, so it gets writable arrays, not literals.
    char root_path[] = "/";
    ASSERT_EQ(OrvuChangeDir(root_path), ORVU_SUCCESS);
    EXPECT_STREQ(OrvuGetWorkingDirectory(), "/");
    std::string with_backslash = root.string() + "\\";
    ASSERT_EQ(OrvuChangeDir(with_backslash.data()), ORVU_SUCCESS);
    // Compared as C strings, because the library shortens the text in the buffer while the
    // std::string keeps its old size.
    EXPECT_STREQ(with_backslash.c_str(), root.c_str()) << "the trailing backslash is taken off";
    // The answer is the resolved path with a slash added, whereas the root directory above stays a
    // single "/".
    EXPECT_EQ(std::string(OrvuGetWorkingDirectory()), fs::canonical(root).string() + "/");
    char missing[] = "/no/such/directory/here";
    EXPECT_EQ(OrvuChangeDir(missing), ORVU_INVALID_PARAMETER);
    // A current directory that was removed cannot be read: the text is empty.
    fs::create_directories(root / "gone");
    // The process has to stand in the directory while it is removed; that makes the path
    // unreadable.
    fs::current_path(root / "gone");
    fs::remove(root / "gone");
    EXPECT_STREQ(OrvuGetWorkingDirectory(), "");
    // Go back before TearDown deletes the tree.
    fs::current_path(before);
}

using Keys = OrvuTest;

// A trap is a plain function pointer, so the count lives in a global that the test using it sets
// to 0 first.
int g_trap_calls;
void CountTrap(void *context)
{
    // The context pointer carries a number, not an address: registered with 1 it counts calls,
    // with null it adds nothing.
    g_trap_calls += (int)(intptr_t)context;
}

// Shows the difference between the two reads: waiting runs the trap and goes on to the next key,
// while a pending read runs the trap and also returns the key.
TEST_F(Keys, KeyTrapsRunAndAreConsumedWhileWaiting)
{
    g_trap_calls = 0;
    ASSERT_EQ(OrvuRegisterKeyTrapFunction(0x3F, CountTrap, (void *)1), ORVU_SUCCESS);
    // ESC [15~ is F5, whose code is the trapped 0x3F. The wait uses it up and returns the q typed
    // after it.
    terminal.Type("\033[15~");
    terminal.Type("q");
    KeyStroke key = {0, 0};
    ASSERT_EQ(OrvuWaitForKeyPress(&key), ORVU_SUCCESS);
    EXPECT_EQ(g_trap_calls, 1);
    EXPECT_EQ(key.Code, 'q');

    terminal.Type("\033[15~");
    ASSERT_EQ(OrvuGetPendingKeyStroke(&key), ORVU_SUCCESS);
    EXPECT_EQ(g_trap_calls, 2);
    EXPECT_EQ(key.Code, 0x3F) << "a pending read still returns the trapped key";
    EXPECT_EQ(OrvuUnregisterKeyTrapFunction(0x3F), ORVU_SUCCESS);
    // The first call removed the entry, so a second one finds nothing to remove.
    EXPECT_EQ(OrvuUnregisterKeyTrapFunction(0x3F), ORVU_OUT_OF_RANGE);
}

TEST_F(Keys, TheTrapTableHoldsTwentyFiveKeys)
{
    for (u8 key = 1; key <= 25; key++)
        ASSERT_EQ(OrvuRegisterKeyTrapFunction(key, CountTrap, nullptr), ORVU_SUCCESS);
    EXPECT_EQ(OrvuRegisterKeyTrapFunction(26, CountTrap, nullptr), ORVU_OUT_OF_RANGE);
    // The table is full, yet key 7 is accepted because it reuses its own entry; a null function is
    // allowed.
    EXPECT_EQ(OrvuRegisterKeyTrapFunction(7, nullptr, nullptr), ORVU_SUCCESS) << "a held key is replaced";
    // Each key comes out once, so replacing 7 took no extra place, and the table is empty again at
    // the end.
    for (u8 key = 1; key <= 25; key++)
        ASSERT_EQ(OrvuUnregisterKeyTrapFunction(key), ORVU_SUCCESS);
}

// A script holds one decimal number a line: the key code plus 256 when the key is a character. 'A'
// is 65 + 256 = 321 and Enter 13 + 256 = 269.
TEST_F(Keys, RecordingStopsAtF1AndPlaybackFeedsTheKeysEveryTwoHundredMilliseconds)
{
    const fs::path script = fs::temp_directory_path() / ("orvu-keys-" + std::to_string(getpid()) + ".txt");
    ASSERT_EQ(OrvuRecordKeyStrokeScript(script.c_str()), ORVU_SUCCESS);
    // ESC [24~ is F12, recorded as plain 134 because it is no character. ESC OP is F1, which ends
    // the recording, so the z after it must not be written.
    terminal.Type("A\r\033[24~\033OPz");
    KeyStroke key;
    // Reads A, Enter, F12 and F1; the key left at the end is F1.
    for (int i = 0; i < 4; i++)
        ASSERT_EQ(OrvuWaitForKeyPress(&key), ORVU_SUCCESS);
    EXPECT_EQ(key.Code, 0x3B) << "F1 is handed over";
    ASSERT_EQ(OrvuWaitForKeyPress(&key), ORVU_SUCCESS);
    EXPECT_EQ(key.Code, 'z');
    std::ifstream recorded(script);
    std::string content((std::istreambuf_iterator<char>(recorded)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "321\n269\n134\n") << "nothing after F1, not F1 itself";

    std::ofstream(script) << "321\n269\n";
    ASSERT_EQ(OrvuPlayBackKeyStrokeScript(script.c_str()), ORVU_SUCCESS);
    // Queued before playback starts, this key must wait until the script has run out.
    terminal.Type("k");
    const u64 start = ZelGetTimeStamp();
    ASSERT_EQ(OrvuWaitForKeyPress(&key), ORVU_SUCCESS);
    EXPECT_EQ(key.Code, 'A');
    EXPECT_EQ(key.Ascii, 1);
    ASSERT_EQ(OrvuWaitForKeyPress(&key), ORVU_SUCCESS);
    EXPECT_EQ(key.Code, 13);
    EXPECT_EQ(key.Ascii, 1);
    // The time stamps count nanoseconds: two keys at 200 ms each make at least 400,000,000.
    EXPECT_GE(ZelGetTimeStamp() - start, 400000000ull);
    ASSERT_EQ(OrvuWaitForKeyPress(&key), ORVU_SUCCESS);
    EXPECT_EQ(key.Code, 'k') << "back to the keyboard at the end of the script";

    std::ofstream(script) << "321\nnot a number\n269\n";
    ASSERT_EQ(OrvuPlayBackKeyStrokeScript(script.c_str()), ORVU_SUCCESS);
    EXPECT_EQ(OrvuWaitForKeyPress(&key), ORVU_SUCCESS);
    // The first wait took 321. This one meets the unreadable line and reports no key, and the 269
    // after it is not played.
    EXPECT_EQ(OrvuWaitForKeyPress(&key), ORVU_NO_KEYSTROKE) << "a line without a number ends the playback";

    EXPECT_EQ(OrvuPlayBackKeyStrokeScript(nullptr), ORVU_INVALID_PARAMETER);
    EXPECT_EQ(OrvuPlayBackKeyStrokeScript("/no/such/script"), ORVU_INVALID_PARAMETER);
    fs::remove(script);
}

TEST_F(Keys, PendingF1StopsAScriptAndPlaybackReplacesTheKeyboard)
{
    const fs::path script = fs::temp_directory_path() / ("orvu-pending-" + std::to_string(getpid()) + ".txt");
    // 322 is 256 + 66, the character 'B'.
    std::ofstream(script) << "322\n";
    ASSERT_EQ(OrvuPlayBackKeyStrokeScript(script.c_str()), ORVU_SUCCESS);
    terminal.Type("x");
    KeyStroke key;
    ASSERT_EQ(OrvuGetPendingKeyStroke(&key), ORVU_SUCCESS);
    // The typed x is used up by this read, not kept: the later reads give F1 and then nothing.
    EXPECT_EQ(key.Code, 'B') << "the script's key replaces the live one";
    // Starts the script again from its first line, so a B would be ready if F1 did not stop it.
    ASSERT_EQ(OrvuPlayBackKeyStrokeScript(script.c_str()), ORVU_SUCCESS);
    terminal.Type("\033OP");
    ASSERT_EQ(OrvuGetPendingKeyStroke(&key), ORVU_SUCCESS);
    EXPECT_EQ(key.Code, 0x3B) << "F1 stops the script and comes back itself";
    EXPECT_EQ(OrvuGetPendingKeyStroke(&key), ORVU_NO_KEYSTROKE);
    fs::remove(script);
}

TEST_F(Keys, TextAtAPositionAndCentred)
{
    // Three characters on 80 columns start at (80 - 3) / 2 = 38.
    EXPECT_EQ(OrvuCenterTextAt(4, "%s", "abc"), ORVU_SUCCESS);
    EXPECT_EQ(ShadowRow(4).substr(38, 3), "abc");
    // The widest text that fits: (80 - 79) / 2 = 0, so it starts at the left edge and leaves the
    // last column blank.
    const std::string wide(79, 'w');
    EXPECT_EQ(OrvuCenterTextAt(5, "%s", wide.c_str()), ORVU_SUCCESS);
    EXPECT_EQ(ShadowRow(5).substr(0, 80), wide + " ");
    const std::string longer(100, 'l');
    EXPECT_EQ(OrvuPrintTextAt(6, 0, "%s", longer.c_str()), ORVU_SUCCESS);
    EXPECT_EQ(ShadowRow(6), std::string(79, 'l') + " ") << "cut to 79 characters";
    // Empties the collected output, so the last check sees just what the two refused calls sent.
    terminal.TakeOutput();
    // Rows run from 0 to 49 here, so 50 is the first one outside.
    EXPECT_EQ(OrvuPrintTextAt(50, 0, "off"), ORVU_OUT_OF_RANGE);
    EXPECT_EQ(OrvuCenterTextAt(60, "off"), ORVU_OUT_OF_RANGE);
    EXPECT_EQ(terminal.TakeOutput(), "");
}

TEST_F(Keys, DebugLinesUseTheSecondLastRowAndPutTheCursorBack)
{
    OrvuSetCursorPosition(10, 10);
    // The line gets a blank on each side, so "state 7" covers nine columns of row 48.
    OrvuDebugPrint("state %d", 7);
    EXPECT_EQ(ShadowRow(48).substr(0, 9), " state 7 ");
    u8 row = 0, column = 0;
    OrvuGetCursorPosition(&row, &column);
    EXPECT_EQ(row, 10);
    EXPECT_EQ(column, 10);
    // Erasing takes the same format and arguments as printing, since the length of the formatted
    // text tells how many cells to blank.
    OrvuDebugErase("state %d", 7);
    EXPECT_EQ(ShadowRow(48).substr(0, 9), std::string(9, ' '));
    // The key is queued first, or the pause would have nothing to end it.
    terminal.Type("k");
    OrvuDebugPause("waiting");
    EXPECT_EQ(ShadowRow(48).substr(0, 9), std::string(9, ' '));
    // The row is already blank again, so the bytes sent to the terminal are the evidence that the
    // text was shown.
    EXPECT_NE(terminal.output.find("waiting"), std::string::npos) << "shown while waiting";
}

} // namespace
} // namespace orvu::test
