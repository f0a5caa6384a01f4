// Message boxes, the input box, the event box and the file dialog.
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fake_terminal.h"
#include "sim/core/heap_shortage.h"

namespace orvu::test {
namespace {

namespace fs = std::filesystem;

using Messages = OrvuTest;

// Plays the whole life of a box in one blocking call: the keys are queued first, F9 makes the
// fixture copy the screen while the box is open, and the copy is examined after the call has
// returned.
TEST_F(Messages, AShortMessageBoxSitsInTheMiddleOfAFiftyRowScreen)
{
    ScreenImage *before = new ScreenImage;
    // The ten characters fill columns 30 to 39 of row 23, so the box's left edge at column 32 cuts
    // through them. A box that failed to put back what it covered would show up in the comparison
    // below.
    OrvuPrintTextAt(23, 30, "underneath");
    OrvuSaveScreen(before);
    // Look at the box while it waits for its key.
    SnapshotOnF9();
    // ESC [20~ is F9, which takes the snapshot; the Enter after it presses OK and lets the call
    // return.
    terminal.Type("\033[20~\r");
    EXPECT_EQ(OrvuMessageBox("Hello", ORVU_MB_OK, ORVU_MB_COLOR_SCHEME), ORVU_RESPONSE_OK);
    const ScreenImage &during = Snapshot();
    auto row = [&](u32 r) { return SnapshotRow(r); };
    // The casts matter where char is signed: a box character above 127 would otherwise compare as
    // a negative number.
    EXPECT_EQ((u8)row(21)[32], ORVU_BOX_UPPER_LEFT);
    EXPECT_EQ((u8)row(21)[46], ORVU_BOX_UPPER_RIGHT);
    EXPECT_EQ((u8)row(27)[32], ORVU_BOX_LOWER_LEFT);
    EXPECT_EQ((u8)row(27)[46], ORVU_BOX_LOWER_RIGHT);
    EXPECT_EQ(row(23).substr(34, 5), "Hello");
    EXPECT_EQ(row(25).substr(34, 10), "    OK    ");
    EXPECT_EQ(during.Cells[25][34].Background, OrvuGetColorSchemeHighlighterColor()) << "OK has the focus";
    // Compares characters and colours of the whole shadow screen with the image saved before the
    // box opened.
    EXPECT_EQ(memcmp(before->Cells, OrvuGetShadowScreen()->Cells, sizeof(before->Cells)), 0)
        << "the screen is repainted afterwards";
    ExpectTerminalMatchesShadow();

    // Escape answers CANCEL even though this box has no such button, so callers of an OK box can
    // still get that value.
    terminal.Type("\033");
    EXPECT_EQ(OrvuMessageBox("Hello", ORVU_MB_OK, ORVU_MB_COLOR_SCHEME), ORVU_RESPONSE_CANCEL);
    // No key is queued here: null text is answered at once with its own code.
    EXPECT_EQ(OrvuMessageBox(nullptr, ORVU_MB_OK, 0), ORVU_RESPONSE_NULL_TEXT);
    delete before;
}

// Each row gives a button set, the keys typed and the answer expected. Focus starts on the first
// button, so Enter alone on YES_NO gives YES.
TEST_F(Messages, ButtonSetsAnswerTheirValues)
{
    struct Case {
        u32 type;
        const char *keys;
        u32 value;
    };
    // ESC [C is Right, ESC [D is Left, and Tab also moves forward. Two Rights in YES_NO_CANCEL go
    // from YES over NO to CANCEL; Right then Left returns to ABORT. The unknown type 99 answers OK
    // to Enter. F2 (ESC OQ) and no input at all both end as CANCEL.
    const Case cases[] = {
        {ORVU_MB_YES_NO, "\033[C\r", ORVU_RESPONSE_NO},
        {ORVU_MB_YES_NO, "\r", ORVU_RESPONSE_YES},
        {ORVU_MB_YES_NO_CANCEL, "\033[C\033[C\r", ORVU_RESPONSE_CANCEL},
        {ORVU_MB_ABORT_RETRY, "\033[C\033[D\r", ORVU_RESPONSE_ABORT},
        {ORVU_MB_ABORT_RETRY_CANCEL, "\t\r", ORVU_RESPONSE_RETRY},
        {ORVU_MB_OK_CANCEL, "\033[C\r", ORVU_RESPONSE_CANCEL},
        {99, "\r", ORVU_RESPONSE_OK},
        {ORVU_MB_YES_NO, "\033OQ", ORVU_RESPONSE_CANCEL},
        {ORVU_MB_YES_NO, "", ORVU_RESPONSE_CANCEL},
    };
    for (const Case &c : cases) {
        // PrintToString writes the escape bytes in readable form, so a failure message does not
        // send them to the terminal.
        SCOPED_TRACE(testing::Message() << "type " << c.type << " keys " << testing::PrintToString(std::string(c.keys)));
        terminal.Type(c.keys);
        EXPECT_EQ(OrvuMessageBox("Question?", c.type, ORVU_MB_COLOR_SCHEME), c.value);
        // A restart gives the next case a freshly started library, which matters most after the
        // cases that run out of input.
        OrvuExitLibrary(0);
        ASSERT_EQ(Start(), ORVU_SUCCESS);
    }
}

// The box position depends on the text, so the test searches the snapshot for the message instead
// of fixing a row.
TEST_F(Messages, ErrorBoxesAreRedAndTextIsNeverAFormat)
{
    SnapshotOnF9();
    terminal.Type("\033[20~\r");
    // The second string must be inserted as plain text. If the finished message went through a
    // formatter again, its %n would write through an argument that was not passed.
    OrvuShowError("Failed: %s", "%s%n%x");
    const ScreenImage &during = Snapshot();
    bool found = false;
    for (u32 row = 0; row < 50 && !found; row++) {
        const std::string text = SnapshotRow(row);
        const size_t at = text.find("Failed: %s%n%x");
        if (at != std::string::npos) {
            // One row up and one column left of the text lies between text and frame. In the
            // "Hello" box above, that is row 22, column 33, with the frame's corner at row 21,
            // column 32.
            found = true;
            EXPECT_EQ(during.Cells[row - 1][at - 1].Background, ORVU_RED) << "the ring inside the frame";
        }
    }
    EXPECT_TRUE(found);
}

// The first Enter moves from the field to OK and the second presses it, hence the doubled returns.
// Cancelling gives an empty string, not null, so it looks the same as an empty answer.
TEST_F(Messages, InputBoxesEditConfirmAndCancel)
{
    // The letters are dropped as they are typed, leaving 1, 2 and 3.
    terminal.Type("12ab3\r\r");
    EXPECT_STREQ(_OrvuInputBox("Number:", nullptr, ORVU_INPUT_BOX_DECIMAL, 0), "123") << "digits only";
    terminal.Type("12\033");
    EXPECT_STREQ(_OrvuInputBox("Number:", nullptr, ORVU_INPUT_BOX_DECIMAL, 0), "") << "cancelled";
    // Enter moves to OK, Right moves on to CANCEL, and the last Enter discards the typed name.
    terminal.Type("name\r\033[C\r");
    EXPECT_STREQ(_OrvuInputBox("Name:", nullptr, ORVU_INPUT_BOX_TEXT, 0), "") << "CANCEL chosen";
    terminal.Type("\r\r");
    EXPECT_STREQ(_OrvuInputBox("Name:", "default", ORVU_INPUT_BOX_TEXT, 0), "default");
    terminal.Type("5\r\r");
    EXPECT_STREQ(_OrvuInputBox("Number:", "4", ORVU_INPUT_BOX_DECIMAL, 0), "45") << "the cursor starts at the end";
    // Typing after coming back to the field starts the text over: the answer is "y", not "xy".
    terminal.Type("x\r\033[Ay\r\r");
    EXPECT_STREQ(_OrvuInputBox("Name:", nullptr, ORVU_INPUT_BOX_TEXT, 0), "y") << "Up from OK back to the field";
}

TEST_F(Messages, TheInputBoxLayout)
{
    SnapshotOnF9();
    // The snapshot comes after "ok" is typed and before Escape closes the box, so the field still
    // shows its text.
    terminal.Type("ok\033[20~\033");
    _OrvuInputBox("Prompt", nullptr, ORVU_INPUT_BOX_TEXT, 0);
    auto row = [&](u32 r) { return SnapshotRow(r); };
    // One line of prompt on 50 rows: top (50 - 1 - 7) / 2 = 21, left 2, right 76, bottom 29.
    EXPECT_EQ((u8)row(21)[2], ORVU_BOX_UPPER_LEFT);
    EXPECT_EQ((u8)row(29)[76], ORVU_BOX_LOWER_RIGHT);
    EXPECT_EQ(row(23).substr(4, 6), "Prompt");
    EXPECT_EQ(row(25).substr(5, 2), "ok");
    // Two buttons of ten columns stand side by side, OK from column 29 and CANCEL from column 39.
    EXPECT_EQ(row(27).substr(29, 20), "    OK      CANCEL  ");
}

// No key is typed, because showing and hiding are separate calls that return at once. Hide must
// restore the cells the box covered.
TEST_F(Messages, AnEventBoxComesAndGoesWithoutAKey)
{
    OrvuPrintTextAt(24, 20, "background text");
    ScreenImage *before = new ScreenImage;
    OrvuSaveScreen(before);
    ASSERT_EQ(OrvuShowEventBox("Working...", 0, 0, 255, 255), ORVU_SUCCESS);
    // (80 - 10) / 2 = 35, (50 - 1 - 7) / 2 = 21; the text one row in.
    EXPECT_EQ(ShadowRow(22).substr(37, 10), "Working...");
    EXPECT_EQ(OrvuGetShadowScreen()->Cells[21][35].Character, ORVU_BOX_UPPER_LEFT);
    OrvuHideEventBox();
    EXPECT_EQ(memcmp(before->Cells, OrvuGetShadowScreen()->Cells, sizeof(before->Cells)), 0);
    // The given place is the frame's corner, row 5 and column 7; the text starts one row down and
    // two columns right, at row 6, column 9, as in the centred box.
    ASSERT_EQ(OrvuShowEventBox("At a place", 5, 7, ORVU_YELLOW, ORVU_RED), ORVU_SUCCESS);
    EXPECT_EQ(ShadowRow(6).substr(9, 10), "At a place");
    EXPECT_EQ(OrvuGetShadowScreen()->Cells[6][9].Foreground, ORVU_YELLOW);
    EXPECT_EQ(OrvuGetShadowScreen()->Cells[6][9].Background, ORVU_RED);
    OrvuHideEventBox();
    EXPECT_EQ(OrvuShowEventBox(nullptr, 0, 0, 255, 255), ORVU_INVALID_PARAMETER);
    ExpectTerminalMatchesShadow();
    delete before;
}

// Runs the dialog on a small directory tree of its own. The current directory belongs to the whole
// process, so the fixture must put it back after each test.
class FileDialog : public Messages {
protected:
    void SetUp() override
    {
        Messages::SetUp();
        before = fs::current_path();
        // The process number keeps test processes running side by side out of each other's tree.
        root = fs::temp_directory_path() / ("orvu-dialog-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "inner");
        std::ofstream(root / "first.txt") << "1";
        std::ofstream(root / "second.txt") << "2";
        std::ofstream(root / "inner" / "deep.bin") << "3";
        fs::current_path(root);
    }
    void TearDown() override
    {
        // Leave the tree before deleting it; otherwise the process would stand in a directory that
        // no longer exists.
        fs::current_path(before);
        fs::remove_all(root);
        Messages::TearDown();
    }
    // Dirs first, the parent last: inner, first.txt, second.txt, ..
    const char *Open(const std::string &keys, u8 follow = 1, u8 no_controls = 0)
    {
        terminal.Type(keys);
        // No starting path is passed, so the dialog lists the current directory, which SetUp has
        // set to root.
        return OrvuOpenFileDialog(nullptr, ORVU_SCAN_FILTER_ALL, ORVU_SCAN_ORDER_DIRS_FIRST_PREV_LAST, nullptr, follow,
                                  1, no_controls);
    }
    fs::path before, root;
};

TEST_F(FileDialog, PicksAFileAndComesBackToTheDirectory)
{
    // Two Downs go from inner over first.txt to second.txt.
    const char *path = Open("\033[B\033[B\r");
    ASSERT_NE(path, nullptr);
    // The temporary directory may be reached through a symbolic link, while the dialog answers
    // with the resolved path, so the expected one is resolved too.
    EXPECT_EQ(std::string(path), fs::canonical(root).string() + "/second.txt");
    EXPECT_EQ(fs::current_path(), fs::canonical(root));
}

TEST_F(FileDialog, EntersADirectoryWhenFollowing)
{
    // The first Enter opens inner, where deep.bin is listed before the parent entry; the second
    // Enter picks it.
    const char *path = Open("\r\r");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), fs::canonical(root).string() + "/inner/deep.bin");
    EXPECT_EQ(fs::current_path(), fs::canonical(root)) << "changed back";
    path = Open("\r", 0);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), fs::canonical(root).string() + "/inner") << "a directory is a result";
}

TEST_F(FileDialog, EscapeGivesNothingAndF8AsksForAPath)
{
    EXPECT_EQ(Open("\033"), nullptr);
    // ESC [19~ is F8, which opens an input box: one Enter leaves its field, the next presses OK.
    // The path does not have to exist.
    const char *typed = Open("\033[19~/some/typed/path\r\r");
    ASSERT_NE(typed, nullptr);
    EXPECT_STREQ(typed, "/some/typed/path");
    EXPECT_EQ(Open("\033[19~\r\r"), nullptr) << "an empty answer";
    // With the controls off F8 opens nothing, and the Escape closes the dialog itself.
    EXPECT_EQ(Open("\033[19~\033", 1, 1), nullptr) << "no F8 without controls";
}

TEST_F(FileDialog, ShowsTheDirectoryAndTheTitle)
{
    SnapshotOnF9();
    Open("\033[20~\033");
    // The newline between rows keeps a search from matching text that runs from one row into the
    // next.
    std::string all;
    for (u32 r = 0; r < 50; r++)
        all += SnapshotRow(r) + "\n";
    EXPECT_NE(all.find("[ Open File... ]"), std::string::npos);
    EXPECT_NE(all.find("[Current Directory and Controls]"), std::string::npos);
    EXPECT_NE(all.find("[F8] Manual Entry  " + fs::canonical(root).string() + "/"), std::string::npos);
    EXPECT_NE(all.find("first.txt"), std::string::npos);
}

// The dialog's answer is the entry with the chosen item's number: an entry
// whose short name cannot be made is shown by its full name, not left out,
// so the items after it still stand for their own entries.
TEST_F(Messages, AFileDialogItemStandsForItsOwnEntryWhenShortNamesRunShort)
{
    char first[] = "a.txt", second[] = "bbbbbb.txt", third[] = "cc.txt";
    DirEntry entries[3] = {{first, ORVU_ENTRY_FILE}, {second, ORVU_ENTRY_FILE}, {third, ORVU_ENTRY_FILE}};
    SnapshotOnF9();
    terminal.Type("\033[B\033[20~\r");
    SelectionScreen screen;
    u8 item = 0;
    {
        // "bbbbbb.txt" with its end takes 11 bytes, while the other names take 6 and 7. The block
        // ends the shortage before the checks allocate strings.
        zkt::sim::HeapShortage shortage(sizeof(second)); // the short name of the second entry only
        _OrvuCreateOpenFileDialog(&screen, entries, "[ Files ]", 3, &item, 0, 1);
    }
    // Items count from 0, so one Down from a.txt is item 1, the second entry.
    ASSERT_EQ(item, 1);
    std::string all;
    for (u32 r = 0; r < 50; r++)
        all += SnapshotRow(r) + "\n";
    EXPECT_NE(all.find("bbbbbb.txt"), std::string::npos) << all;
    EXPECT_NE(all.find("cc "), std::string::npos) << "the others keep their short names";
}

} // namespace
} // namespace orvu::test
