// Start-up, terminal modes, output, clipping, box characters per terminal
// type, colours, cursor, save and restore, writes per update, key decoding and
// queueing, Ctrl-Break and directory reading.
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "fake_terminal.h"
#include "library_state.h"

namespace orvu::test {
namespace {

using Screen = OrvuTest;

// Full-screen mode is refused off a terminal while line mode is accepted. Neither call may save or
// change the input modes, so one check on the sum of both counters covers the two starts.
TEST_F(Screen, StartOffATerminalAnswersTheFailureAndSendsNothing)
{
    OrvuExitLibrary(0);
    terminal.TakeOutput();
    terminal.is_terminal = false;
    // Cleared after the exit above, so that what is counted comes from the two starts alone.
    terminal.saves = terminal.raw_sets = 0;
    EXPECT_EQ(Start(1, 1), ORVU_INIT_FAILED);
    EXPECT_EQ(Start(1, 0), ORVU_SUCCESS) << "line mode off a terminal is fine";
    EXPECT_EQ(terminal.saves + terminal.raw_sets, 0u);
    EXPECT_TRUE(emulator.Row(0).find_first_not_of(' ') == std::string::npos);
    // Off a terminal nothing waits for keys.
    KeyStroke key = {1, 1};
    // Success with code 0 means that no key came, so a caller has to look at the code as well as
    // the status. The key is preset to ones to show that the call really writes it.
    EXPECT_EQ(OrvuWaitForKeyPress(&key), ORVU_SUCCESS);
    EXPECT_EQ(key.Code, 0);
    EXPECT_EQ(OrvuGetPendingKeyStroke(&key), ORVU_NO_KEYSTROKE);
    EXPECT_EQ(OrvuIsKeyboardAvailable(), 0);
}

// Full-screen start has to read the input modes before it sends a byte or goes raw. If it did
// either first, a failed read would leave a changed terminal with no saved modes to return to.
TEST_F(Screen, StartWhoseInputModesCannotBeReadLeavesTheTerminalUntouched)
{
    OrvuExitLibrary(0);
    terminal.TakeOutput();
    terminal.save_fails = true;
    terminal.raw_sets = 0;
    EXPECT_EQ(Start(1, 1), ORVU_INIT_FAILED);
    EXPECT_EQ(terminal.writes, 0u);
    EXPECT_EQ(terminal.raw_sets, 0u);
    // Cleared after the failed start, so the check below sees the exit alone. Even an exit asked
    // to reset the terminal restores nothing when nothing was saved.
    terminal.restores = 0;
    EXPECT_EQ(OrvuExitLibrary(1), ORVU_SUCCESS);
    EXPECT_EQ(terminal.writes, 0u) << "nothing to give back either";
    EXPECT_EQ(terminal.restores, 0u);
}

TEST_F(Screen, FullScreenStartResetsTheTerminalAndGoesRaw)
{
    OrvuExitLibrary(0);
    terminal.TakeOutput();
    terminal.writes = 0;
    // Start is bypassed here, so the fake terminal's table is installed by hand. It has to be in
    // place before the library starts, because start-up already reads modes and writes.
    OrvuSetTerminal(terminal.Table());
    ASSERT_EQ(OrvuInitializeLibraryEx(0, 1), ORVU_SUCCESS);
    const std::string output = terminal.TakeOutput();
    // With position 0, rfind can match only at the very beginning, which makes this a prefix test.
    EXPECT_EQ(output.rfind("\033c\033%@", 0), 0u) << "reset and default character set first";
    EXPECT_NE(output.find("\033[2J"), std::string::npos);
    EXPECT_EQ(terminal.writes, 1u) << "the whole start-up screen is one write";
    EXPECT_TRUE(terminal.raw);
    EXPECT_EQ(terminal.last_raw_full_screen, 1);
    EXPECT_EQ(OrvuGetScreenRows(), 25);
    EXPECT_EQ(OrvuGetScreenMode(), 0);
    EXPECT_EQ(OrvuIsCursorEnabled(), 0);

    // The start-up output was taken above, so the reset sequence found below can only come from
    // this exit.
    OrvuExitLibrary(1);
    EXPECT_FALSE(terminal.raw) << "modes given back";
    EXPECT_NE(terminal.TakeOutput().find("\033c"), std::string::npos) << "reset at exit";
    EXPECT_EQ(OrvuIsCursorEnabled(), 1);
}

// Text is cut at the right edge and does not wrap. From column 70 ten of the hundred characters
// fit, and the cursor then rests at column 80, one past the last cell, where further text is
// dropped until the cursor is moved.
TEST_F(Screen, PrintingStopsAtColumnEighty)
{
    const std::string hundred(100, 'a');
    ASSERT_EQ(OrvuSetCursorPosition(3, 70), ORVU_SUCCESS);
    OrvuPrintText("%s", hundred.c_str());
    u8 row = 0, column = 0;
    OrvuGetCursorPosition(&row, &column);
    EXPECT_EQ(column, 80);
    // The library's own record and the emulated screen are both read, so a clip made in just one
    // of them would show.
    EXPECT_EQ(ShadowRow(3).substr(70), std::string(10, 'a'));
    EXPECT_EQ(ScreenRow(3).substr(70), std::string(10, 'a'));
    OrvuPrintText("more");
    EXPECT_EQ(terminal.output.find("more"), std::string::npos);

    // Counting the bytes sent shows that the library cuts the text itself and does not leave the
    // overflow to the terminal.
    const std::string long_text(300, 'b');
    OrvuSetCursorPosition(4, 0);
    OrvuPrintText("%s", long_text.c_str());
    const std::string output = terminal.TakeOutput();
    EXPECT_EQ(std::count(output.begin(), output.end(), 'b'), 80);
}

// Clipping applies in line mode too, so the line end has to set the column back to 0. Without that
// the second line would start at column 75, only 5 of its characters would fit, and the count
// would be 80 instead of 150.
TEST_F(Screen, LineModeStartsTheColumnOverAtALineEnd)
{
    OrvuExitLibrary(0);
    ASSERT_EQ(Start(0, 0), ORVU_SUCCESS);
    terminal.TakeOutput();
    const std::string line(75, 'c');
    OrvuPrintText("%s\n", line.c_str());
    OrvuPrintText("%s\n", line.c_str());
    const std::string output = terminal.TakeOutput();
    EXPECT_EQ(std::count(output.begin(), output.end(), 'c'), 150) << "the second line is not clipped";
    EXPECT_EQ(OrvuSetCursorPosition(0, 0), ORVU_OUT_OF_RANGE) << "no cursor moves in line mode";
}

TEST_F(Screen, BoxCharactersFollowTheTerminalType)
{
    struct Case {
        const char *term;
        u8 character;
        const char *expected;
    };
    const Case cases[] = {
        {"ansi", 201, "-"},
        {"ansi", 186, "|"},
        {"ansi", 205, "-"},
        {"ansi", 188, "-"},
        {"ansi", 190, "\xBE"},
        {"xterm", 201, "\033(0l\033(B"},
        {"xterm", 186, "\033(0x\033(B"},
        {"xterm", 187, "\033(0k\033(B"},
        {"xterm", 188, "\033(0j\033(B"},
        {"xterm", 200, "\033(0m\033(B"},
        {"xterm", 205, "\033(0q\033(B"},
        {"xterm", 190, "\xBE"},
        {nullptr, 201, "\033(0l\033(B"},
        {"ansi-color", 186, "\033(0x\033(B"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.term ? c.term : "(no TERM)") << " " << (int)c.character);
        OrvuExitLibrary(0);
        // The terminal type is given at start-up, so each case needs a restart. The output of the
        // start and of the cursor move is then dropped to leave only the printed character and its
        // colours.
        ASSERT_EQ(Start(1, 1, c.term), ORVU_SUCCESS);
        OrvuSetCursorPosition(1, 1);
        terminal.TakeOutput();
        OrvuPrintText("%c", (char)c.character);
        const std::string output = terminal.TakeOutput();
        // The character itself follows the colour sequences.
        EXPECT_EQ(output.substr(output.size() - strlen(c.expected)), c.expected);
        EXPECT_EQ(OrvuGetShadowScreen()->Cells[1][1].Character, c.character) << "stored as printed";
    }
}

// A refused call must leave the terminal alone. Background 9 has a status of its own, apart from
// the plain range error that 16 gets, since numbers up to 15 do exist as foreground colours.
TEST_F(Screen, ColourAndCursorErrorsSendNothing)
{
    terminal.TakeOutput();
    EXPECT_EQ(OrvuSetBackgroundColor(9), ORVU_BAD_BACKGROUND);
    EXPECT_EQ(OrvuSetForegroundColor(16), ORVU_INVALID_PARAMETER);
    EXPECT_EQ(OrvuSetBackgroundColor(16), ORVU_INVALID_PARAMETER);
    EXPECT_EQ(OrvuSetCursorPosition(0, 80), ORVU_OUT_OF_RANGE);
    EXPECT_EQ(OrvuSetCursorPosition(50, 0), ORVU_OUT_OF_RANGE);
    EXPECT_EQ(terminal.TakeOutput(), "");

    OrvuExitLibrary(0);
    ASSERT_EQ(Start(0, 1), ORVU_SUCCESS);
    // The row limit follows the mode chosen at start: row 25 is refused here with 25 rows, while
    // above it took row 50 to fail.
    EXPECT_EQ(OrvuSetCursorPosition(25, 0), ORVU_OUT_OF_RANGE);
    EXPECT_EQ(OrvuSetCursorPosition(24, 79), ORVU_SUCCESS);
    EXPECT_EQ(OrvuSetForegroundColor(14), ORVU_SUCCESS);
    // Terminal positions count from 1, so row 24, column 79 is sent as 25;80. Colour 14 becomes
    // bold plus yellow. The exact match also proves that the refused move sent nothing.
    EXPECT_EQ(terminal.TakeOutput(), "\033[25;80H\033[1;33m");
    EXPECT_EQ(OrvuGetCurrentForegroundColor(), 14u);
}

TEST_F(Screen, SaveClearRestoreGivesBackEveryCellAndTheTerminalAgrees)
{
    OrvuSetForegroundColor(14);
    OrvuSetBackgroundColor(1);
    OrvuPrintTextAt(2, 5, "Yellow on blue");
    OrvuSetForegroundColor(0);
    OrvuSetBackgroundColor(7);
    OrvuPrintTextAt(49, 70, "%c%c%c end", 201, 205, 187);
    OrvuSetForegroundColor(15);
    OrvuSetBackgroundColor(4);
    // The text is passed as an argument, so its own percent signs have to arrive as plain
    // characters and not be taken as a format.
    OrvuPrintTextAt(20, 0, "%s", "100% sure, no format: %s %n");
    ExpectTerminalMatchesShadow();

    ScreenImage *saved = new ScreenImage;
    ASSERT_EQ(OrvuSaveScreen(saved), ORVU_SUCCESS);
    // Clearing in another colour changes what is on the screen, so the restore has real work to do
    // before the comparison.
    OrvuSetBackgroundColor(0);
    OrvuClearScreen();
    EXPECT_EQ(ShadowRow(2), std::string(80, ' '));
    terminal.writes = 0;
    ASSERT_EQ(OrvuRestoreScreen(saved), ORVU_SUCCESS);
    EXPECT_EQ(terminal.writes, 1u) << "a whole repaint is one write";
    EXPECT_EQ(memcmp(saved->Cells, OrvuGetShadowScreen()->Cells, sizeof(saved->Cells)), 0);
    EXPECT_EQ(ShadowRow(20).substr(0, 28), "100% sure, no format: %s %n ");
    ExpectTerminalMatchesShadow();
    // A restore does not bring the cursor back to where printing had stopped, at row 20, column
    // 27. It leaves it at row 0, column 80, where text is clipped, so callers must set a position
    // before they print.
    u8 row = 9, column = 9;
    OrvuGetCursorPosition(&row, &column);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(column, 80);
    EXPECT_EQ(OrvuSaveScreen(nullptr), ORVU_INVALID_PARAMETER);
    EXPECT_EQ(OrvuRestoreScreen(nullptr), ORVU_INVALID_PARAMETER);
    delete saved;
}

// The limit is one byte for each of the 50 x 80 cells plus 30 bytes of sequences per row, 5500 in
// all. Even a three-byte sequence for each cell would add 12000 bytes and fail.
TEST_F(Screen, ARepaintSendsFarLessThanOneSequencePerCell)
{
    ScreenImage *image = new ScreenImage;
    OrvuSaveScreen(image);
    terminal.TakeOutput();
    OrvuRestoreScreen(image);
    // 4000 cells of one colour: a cursor move per row and the colours once per row.
    EXPECT_LT(terminal.TakeOutput().size(), 4000u + 50u * 30u);
    delete image;
}

// The decoder returns how many bytes the key used, and the caller goes on from there. One key can
// have several spellings: ESC O P, ESC [ [ A and ESC [ 11 ~ all give 0x3B. A sequence without a
// key of its own reads as 27 but is still used up whole, so its tail is not typed as letters. ESC
// followed by ESC or Enter uses one byte, which leaves the second as a key of its own.
TEST_F(Screen, DecodesTheKeySequences)
{
    struct Case {
        const char *bytes;
        u8 code;
        u8 ascii;
        u32 length;
    };
    const Case cases[] = {
        {"\033[A", 0x48, 0, 3},   {"\033[B", 0x50, 0, 3},    {"\033[C", 0x4D, 0, 3},   {"\033[D", 0x4B, 0, 3},
        {"\033[H", 0x47, 0, 3},   {"\033[F", 0x4F, 0, 3},    {"\033OA", 0x48, 0, 3},   {"\033OP", 0x3B, 0, 3},
        {"\033OQ", 0x3C, 0, 3},   {"\033OR", 0x3D, 0, 3},    {"\033OS", 0x3E, 0, 3},   {"\033OH", 0x47, 0, 3},
        {"\033[[A", 0x3B, 0, 4},  {"\033[[C", 0x3D, 0, 4},   {"\033[[E", 0x3F, 0, 4},  {"\033[15~", 0x3F, 0, 5},
        {"\033[17~", 0x40, 0, 5}, {"\033[18~", 0x41, 0, 5},  {"\033[19~", 0x42, 0, 5}, {"\033[20~", 0x43, 0, 5},
        {"\033[21~", 0x44, 0, 5}, {"\033[23~", 0x85, 0, 5},  {"\033[24~", 0x86, 0, 5}, {"\033[11~", 0x3B, 0, 5},
        {"\033[14~", 0x3E, 0, 5}, {"\033[1~", 0x47, 0, 4},   {"\033[2~", 0x52, 0, 4},  {"\033[4~", 0x4F, 0, 4},
        {"\033[5~", 0x49, 0, 4},  {"\033[6~", 0x51, 0, 4},   {"\033[3~", 27, 0, 4},    {"\033[1;5A", 27, 0, 6},
        {"\033[5;2~", 27, 0, 6},  {"\033", 27, 0, 1},        {"\033x", 27, 0, 2},      {"\033\033", 27, 0, 1},    {"\033\r", 27, 0, 1},
        {"\x7f", 8, 1, 1},        {"a", 'a', 1, 1},          {"\r", 13, 1, 1},         {"\033[Z", 27, 0, 3},
        {"\033OX", 27, 0, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        // Both fields are preset to a value no case expects, so a field the decoder forgot to
        // write would fail.
        KeyStroke key = {0xAA, 0xAA};
        EXPECT_EQ(_OrvuDecodeKeyStroke((const u8 *)c.bytes, (u32)strlen(c.bytes), &key), c.length);
        EXPECT_EQ(key.Code, c.code);
        EXPECT_EQ(key.Ascii, c.ascii);
    }
}

// One read can hold many keys, and none may be lost or merged. The escape sequences stand between
// plain letters, so a wrong length would shift each key after it. The lone ESC at the end has
// nothing following it and counts as the Escape key.
TEST_F(Screen, EveryKeyOfOneReadIsQueued)
{
    terminal.Type(std::string("ab\033[Ac\033OP\033[15~d\x7f") + "\033");
    const KeyStroke expected[] = {{'a', 1}, {'b', 1}, {0x48, 0}, {'c', 1}, {0x3B, 0},
                                  {0x3F, 0}, {'d', 1}, {8, 1},    {27, 0}};
    for (const KeyStroke &want : expected) {
        KeyStroke key = {0, 0};
        ASSERT_EQ(_OrvuGetPendingKeyStroke(&key), ORVU_SUCCESS);
        EXPECT_EQ(key.Code, want.Code);
        EXPECT_EQ(key.Ascii, want.Ascii);
    }
    KeyStroke key = {1, 1};
    EXPECT_EQ(_OrvuGetPendingKeyStroke(&key), ORVU_NO_KEYSTROKE);
    EXPECT_EQ(key.Code, 0);
}

// The sequence arrives in pieces: "ESC [", then "2", then "4~x". Its start must be held and not
// reported as Escape while more input follows, and the "x" behind the tilde must stay queued for
// the next call.
TEST_F(Screen, AnEscapeSequenceSplitOverTwoReadsIsOneKey)
{
    terminal.Type("\033[");
    terminal.Type("2");
    terminal.Type("4~x");
    KeyStroke key = {0, 0};
    ASSERT_EQ(OrvuWaitForKeyPress(&key), ORVU_SUCCESS);
    EXPECT_EQ(key.Code, 0x86);
    EXPECT_EQ(key.Ascii, 0);
    ASSERT_EQ(OrvuWaitForKeyPress(&key), ORVU_SUCCESS);
    EXPECT_EQ(key.Code, 'x');
    // The input has closed: waiting returns without a key instead of hanging.
    ASSERT_EQ(OrvuWaitForKeyPress(&key), ORVU_SUCCESS);
    EXPECT_EQ(key.Code, 0);
    EXPECT_EQ(OrvuIsKeyboardAvailable(), 0);
}

TEST_F(Screen, OutputWaitingForTheScreenIsSentBeforeKeysAreRead)
{
    terminal.writes = 0;
    {
        orvu::OutputBatch batch;
        OrvuPrintTextAt(1, 1, "prompt");
        terminal.Type("k");
        KeyStroke key;
        OrvuWaitForKeyPress(&key);
        // Checked while the batch is still open, so the text cannot have been sent by the end of
        // the batch. Without this flush a user would be asked for a key with the prompt unseen.
        EXPECT_NE(terminal.output.find("prompt"), std::string::npos);
    }
}

TEST_F(Screen, InterruptSetsTheCtrlBreakFlagInsteadOfEndingTheProgram)
{
    OrvuResetCtrlBreak();
    EXPECT_EQ(OrvuWasCtrlBreakPressed(), 0);
    // The handler has run by the time raise returns, so the flag can be read at once. Under the
    // default action SIGINT would end the whole test program.
    raise(SIGINT);
    EXPECT_EQ(OrvuWasCtrlBreakPressed(), 1);
    OrvuResetCtrlBreak();
    EXPECT_EQ(OrvuWasCtrlBreakPressed(), 0);
}

TEST_F(Screen, DirectoriesAreReadWithTheKindOfEachEntry)
{
    namespace fs = std::filesystem;
    // The process id keeps test programs that run at the same time apart, and a leftover directory
    // of that name is removed first.
    const fs::path root = fs::temp_directory_path() / ("orvu-dir-" + std::to_string(getpid()));
    fs::remove_all(root);
    ASSERT_EQ(OrvuCreateDirectory(root.c_str()), ORVU_SUCCESS);
    EXPECT_EQ(OrvuCreateDirectory(root.c_str()), ORVU_INVALID_PARAMETER) << "exists already";
    std::ofstream(root / "file.txt") << "x";
    fs::create_directory(root / "sub");
    fs::create_symlink(root / "sub", root / "link");

    const std::string with_slash = root.string() + "/";
    for (const std::string &path : {root.string(), with_slash}) {
        DirHandle *handle = OrvuOpenDir(path.c_str());
        ASSERT_NE(handle, nullptr);
        std::set<std::string> files, directories;
        // The second pass shows that a rewound handle lists the same entries again. Sets are
        // compared because the order in which a directory is read is not fixed.
        for (int pass = 0; pass < 2; pass++) {
            files.clear();
            directories.clear();
            while (DirHandle *entry = OrvuReadDir(handle))
                (entry->Kind == ORVU_ENTRY_DIRECTORY ? directories : files).insert(entry->Name);
            EXPECT_EQ(OrvuRewindDir(handle), ORVU_SUCCESS);
            EXPECT_EQ(handle->Name, nullptr);
        }
        EXPECT_EQ(files, (std::set<std::string>{"file.txt", "link"})) << "links are not followed";
        EXPECT_EQ(directories, (std::set<std::string>{".", "..", "sub"}));
        EXPECT_EQ(OrvuCloseDir(handle), ORVU_SUCCESS);
    }
    EXPECT_EQ(OrvuOpenDir((root / "file.txt").c_str()), nullptr);
    EXPECT_EQ(OrvuOpenDir((root / "missing").c_str()), nullptr);
    fs::remove_all(root);
}

} // namespace
} // namespace orvu::test
