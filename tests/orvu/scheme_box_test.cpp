// Colour schemes, the box drawer, message wrapping, text in a box and the
// application background.
#include <string>
#include <vector>

#include "fake_terminal.h"

namespace orvu::test {
namespace {

using Boxes = OrvuTest;

// Reads the library's shadow screen, not the terminal's output, and takes the row first. The
// indexes are not checked here, so callers must stay within rows 0 to 49 and columns 0 to 79.
const ScreenCell &Cell(u32 row, u32 column)
{
    return OrvuGetShadowScreen()->Cells[row][column];
}

TEST_F(Boxes, FrameAndShadowLieWhereTheRecordSays)
{
    // The first entry of a frame pair is the background and the second the foreground, as the
    // checks on cell (5, 10) show.
    u32 frame[2] = {ORVU_CYAN, ORVU_YELLOW};
    BoxRecord box = {};
    // With a shadow, Bottom and Right name the shadow's row and column, so the frame ends one cell
    // earlier: rows 5 to 9 and columns 10 to 29.
    box.Top = 5;
    box.Left = 10;
    box.Bottom = 10;
    box.Right = 30;
    box.Fill = 1;
    box.FillColor = ORVU_GREEN;
    box.Shadow = 1;
    box.FrameColors = frame;
    // Red is neither the fill nor the shadow colour, so cells the box must leave alone can be told
    // apart, and the same pair shows later that the drawer restored the caller's colours.
    OrvuSetForegroundColor(ORVU_WHITE);
    OrvuSetBackgroundColor(ORVU_RED);
    OrvuClearScreen();
    // Zeroed after the clear so that only the box drawing is counted.
    terminal.writes = 0;
    ASSERT_EQ(OrvuDrawBox(&box), ORVU_SUCCESS);
    EXPECT_EQ(terminal.writes, 1u) << "one box, one write";
    EXPECT_EQ(Cell(5, 10).Character, ORVU_BOX_UPPER_LEFT);
    EXPECT_EQ(Cell(5, 29).Character, ORVU_BOX_UPPER_RIGHT);
    EXPECT_EQ(Cell(9, 10).Character, ORVU_BOX_LOWER_LEFT);
    EXPECT_EQ(Cell(9, 29).Character, ORVU_BOX_LOWER_RIGHT);
    EXPECT_EQ(Cell(7, 10).Character, ORVU_BOX_VERTICAL);
    EXPECT_EQ(Cell(5, 20).Character, ORVU_BOX_HORIZONTAL);
    EXPECT_EQ(Cell(5, 10).Foreground, ORVU_YELLOW);
    EXPECT_EQ(Cell(5, 10).Background, ORVU_CYAN);
    EXPECT_EQ(Cell(7, 15).Background, ORVU_GREEN) << "interior filled";
    // The shadow is shifted one cell down and one to the right. It therefore misses the frame's
    // first row at column 30 and its first column at row 10, which the two EXPECT_NE checks below
    // confirm.
    for (u32 row = 6; row <= 9; row++)
        EXPECT_EQ(Cell(row, 30).Background, ORVU_BLACK) << "shadow column, row " << row;
    for (u32 column = 11; column <= 30; column++)
        EXPECT_EQ(Cell(10, column).Background, ORVU_BLACK) << "shadow row, column " << column;
    EXPECT_NE(Cell(10, 10).Background, ORVU_BLACK);
    EXPECT_NE(Cell(5, 30).Background, ORVU_BLACK);
    EXPECT_EQ(OrvuGetCurrentForegroundColor(), ORVU_WHITE) << "colours put back";
    EXPECT_EQ(OrvuGetCurrentBackgroundColor(), ORVU_RED);
    ExpectTerminalMatchesShadow();
}

TEST_F(Boxes, BadCoordinatesDrawNothing)
{
    BoxRecord box = {};
    // Each row is top, left, bottom, right and breaks one rule: one row of height, one column of
    // width, a right edge past the 80 columns, a bottom edge past the 50 rows.
    const u8 bad[][4] = {{5, 10, 6, 30}, {5, 10, 10, 11}, {5, 10, 10, 81}, {5, 10, 51, 30}};
    // Discards what is already pending, so the comparison after the loop sees only what the
    // refused boxes sent.
    terminal.TakeOutput();
    for (const auto &b : bad) {
        box.Top = b[0];
        box.Left = b[1];
        box.Bottom = b[2];
        box.Right = b[3];
        EXPECT_EQ(OrvuDrawBox(&box), ORVU_OUT_OF_RANGE);
    }
    EXPECT_EQ(terminal.TakeOutput(), "");
    EXPECT_EQ(OrvuDrawBox(nullptr), ORVU_INVALID_PARAMETER);
    box = {};
    box.Top = 40;
    box.Left = 60;
    // The shadow takes row 50 and column 80, one past the last cell, while the frame itself still
    // ends at row 49 and column 79.
    box.Bottom = 50;
    box.Right = 80;
    box.Shadow = 1;
    box.FrameColors = nullptr;
    EXPECT_EQ(OrvuDrawBox(&box), ORVU_SUCCESS) << "the shadow may lie just off the screen";
}

TEST_F(Boxes, AWholeScreenBoxWithTheSchemeUsesTheScreenBorderAndNoShadow)
{
    // The setters below change the current scheme in place, so no select call is needed before
    // drawing.
    ColorScheme *scheme = OrvuGetCurrentColorScheme();
    // Shadows are turned on to prove that a whole-screen box ignores them; otherwise the lower
    // right corner would move in to (48, 78).
    OrvuSetColorSchemeShadows(scheme, 1);
    OrvuSetColorSchemeScreenBorders(scheme, 1, ORVU_LIGHT_RED, ORVU_MAGENTA);
    BoxRecord box = {};
    box.Bottom = 49;
    box.Right = 79;
    box.UseScheme = 1;
    ASSERT_EQ(OrvuDrawBox(&box), ORVU_SUCCESS);
    EXPECT_EQ(Cell(0, 0).Character, ORVU_BOX_UPPER_LEFT);
    EXPECT_EQ(Cell(49, 79).Character, ORVU_BOX_LOWER_RIGHT) << "no room taken by a shadow";
    EXPECT_EQ(Cell(49, 79).Foreground, ORVU_LIGHT_RED);
    EXPECT_EQ(Cell(49, 79).Background, ORVU_MAGENTA);
    EXPECT_EQ(Cell(20, 40).Background, scheme->Background);
    // The screen border occupies row 49, which leaves 48 as the last row for content.
    EXPECT_EQ(OrvuGetLastUsableScreenRow(), 48);
    OrvuSelectPremadeColorScheme(1);
    EXPECT_EQ(OrvuGetLastUsableScreenRow(), 49) << "a premade scheme starts from the defaults";
}

TEST_F(Boxes, TitlesArePlacedInTheTopLineAndCut)
{
    u32 frame[2] = {ORVU_BLUE, ORVU_WHITE};
    BoxRecord box = {};
    // Without a shadow, Bottom and Right belong to the frame, so columns 10 to 20 make a top line
    // of 11 cells.
    box.Top = 2;
    box.Left = 10;
    box.Bottom = 6;
    box.Right = 20;
    box.FrameColors = frame;
    box.Title = "[ab]";
    ASSERT_EQ(OrvuDrawBox(&box), ORVU_SUCCESS);
    // The title is centred: (11 - 4) / 2 gives 3 cells before it, counting the corner.
    EXPECT_EQ(ShadowRow(2).substr(10, 11), std::string("\xC9\xCD\xCD[ab]\xCD\xCD\xCD\xBB"));
    box.Title = "[a very long title]";
    box.Top = 10;
    box.Bottom = 14;
    ASSERT_EQ(OrvuDrawBox(&box), ORVU_SUCCESS);
    // Right - Left - 1 = 9 characters are kept. They start on the upper left corner and overwrite
    // it.
    EXPECT_EQ(ShadowRow(10).substr(10, 11), std::string("[a very l\xCD\xBB")) << "frame width - 1 from the corner";
}

TEST_F(Boxes, PanelsLeaveOneCellToTheFrame)
{
    u32 frame[2] = {ORVU_BLUE, ORVU_WHITE};
    u32 panel[2] = {ORVU_CYAN, ORVU_BLACK};
    BoxRecord box = {};
    // The frame lies on rows 2 and 10 and columns 2 and 20. One cell of fill follows on each side,
    // so the panel covers rows 4 to 8 and columns 4 to 18.
    box.Top = 2;
    box.Left = 2;
    box.Bottom = 10;
    box.Right = 20;
    box.Fill = 1;
    box.FillColor = ORVU_BLUE;
    box.FrameColors = frame;
    box.PanelColors = panel;
    ASSERT_EQ(OrvuDrawBox(&box), ORVU_SUCCESS);
    EXPECT_EQ(Cell(3, 5).Background, ORVU_BLUE);
    EXPECT_EQ(Cell(4, 3).Background, ORVU_BLUE);
    EXPECT_EQ(Cell(4, 4).Background, ORVU_CYAN);
    EXPECT_EQ(Cell(8, 18).Background, ORVU_CYAN);
    EXPECT_EQ(Cell(8, 19).Background, ORVU_BLUE);
    EXPECT_EQ(Cell(9, 10).Background, ORVU_BLUE);
}

// Runs the wrapper on buffers it owns and returns copies of the lines. Every call also checks that
// the reported widest line matches the longest one returned.
std::vector<std::string> Wrap(const char *text, u32 width, u32 max_lines = 20)
{
    // One extra char per line holds the terminator. The storage must outlive the pointers in lines
    // and must not be resized once they are taken.
    std::vector<std::vector<char>> storage(max_lines, std::vector<char>(width + 1));
    std::vector<char *> lines;
    for (auto &line : storage)
        lines.push_back(line.data());
    u8 count = 0, widest = 0;
    _OrvuParseMessageForBox(text, lines.data(), &count, &widest, max_lines, width);
    std::vector<std::string> result;
    u8 longest = 0;
    for (u8 i = 0; i < count; i++) {
        result.push_back(lines[i]);
        longest = std::max<u8>(longest, (u8)result.back().size());
    }
    EXPECT_EQ(widest, longest);
    return result;
}

using Lines = std::vector<std::string>;

TEST(OrvuWrap, MessageTextsBreakAtBlanksAndLineFeeds)
{
    EXPECT_EQ(Wrap("one two three", 7), (Lines{"one two", "three"}));
    const std::string word(100, 'w');
    EXPECT_EQ(Wrap(word.c_str(), 70), (Lines{std::string(70, 'w'), std::string(30, 'w')}));
    EXPECT_EQ(Wrap("a\n\nb", 70), (Lines{"a", "", "b"}));
    // Line feeds before the first text are dropped, whereas the empty line between two texts above
    // is kept.
    EXPECT_EQ(Wrap("\n\r\nlead", 70), (Lines{"lead"}));
    EXPECT_EQ(Wrap("line one\r\nline two", 70), (Lines{"line one", "line two"}));
    // The run of two blanks is consumed at the break and yields no empty line.
    EXPECT_EQ(Wrap("a  b", 1), (Lines{"a", "b"}));
    EXPECT_EQ(Wrap("", 70), Lines{});
    EXPECT_EQ(Wrap("\n\n", 70), Lines{});
    // A width of 81, more than the screen's 80 columns, gives no lines at all.
    EXPECT_EQ(Wrap("text", 81), Lines{});
    // Text beyond max_lines is dropped and the lines already filled are kept.
    EXPECT_EQ(Wrap("1 2 3 4 5", 1, 3), (Lines{"1", "2", "3"}));
}

TEST_F(Boxes, TextInABoxIsWrappedInsideTheFrame)
{
    u32 frame[2] = {ORVU_BLUE, ORVU_WHITE};
    BoxRecord box = {};
    box.Top = 1;
    box.Left = 1;
    box.Bottom = 5;
    // The frame takes columns 1 and 12, leaving ten cells inside. "alpha beta" fills them exactly
    // and "gamma 42" is padded with two blanks.
    box.Right = 12;
    box.FrameColors = frame;
    OrvuTypeTextInBox(&box, "%s %d", "alpha beta gamma", 42);
    // The call sets Fill in the caller's own record.
    EXPECT_EQ(box.Fill, 1);
    EXPECT_EQ(ShadowRow(2).substr(2, 10), "alpha beta");
    EXPECT_EQ(ShadowRow(3).substr(2, 10), "gamma 42  ");
}

TEST_F(Boxes, SchemesDefaultsPremadeAndSetters)
{
    ColorScheme *scheme = nullptr;
    ASSERT_EQ(OrvuCreateEmptyColorScheme(&scheme), ORVU_SUCCESS);
    EXPECT_EQ(scheme->Background, ORVU_BLUE);
    EXPECT_EQ(scheme->Foreground, ORVU_WHITE);
    EXPECT_EQ(scheme->HighlighterColor, ORVU_LIGHT_GREY);
    EXPECT_EQ(scheme->HotkeyText, ORVU_YELLOW);
    // The foreground comes first, and 16 is past the last of the sixteen colours. This setter
    // refuses the whole call, while the highlighter setter below skips the bad colour, applies the
    // good one and reports success.
    EXPECT_EQ(OrvuSetColorSchemeColors(scheme, 16, 1), ORVU_INVALID_PARAMETER);
    EXPECT_EQ(scheme->Foreground, ORVU_WHITE) << "nothing changed";
    EXPECT_EQ(OrvuSetColorSchemeHighlighterColors(scheme, 99, ORVU_RED), ORVU_SUCCESS);
    EXPECT_EQ(scheme->HighlighterColor, ORVU_LIGHT_GREY) << "bad colours are ignored";
    EXPECT_EQ(scheme->HighlighterText, ORVU_RED);
    EXPECT_EQ(OrvuSetColorSchemeColors(scheme, ORVU_BLACK, ORVU_CYAN), ORVU_SUCCESS);
    ASSERT_EQ(OrvuSelectColorScheme(scheme), ORVU_SUCCESS);
    EXPECT_EQ(OrvuGetColorSchemeBackground(), ORVU_CYAN);
    EXPECT_EQ(OrvuGetColorSchemePanelBackground(), ORVU_CYAN) << "no panels: the panel takes the scheme colours";
    EXPECT_EQ(OrvuGetCurrentBackgroundColor(), ORVU_CYAN);
    // Freeing the scheme while it is selected must not leave it current; the library falls back to
    // its default record.
    ASSERT_EQ(OrvuFreeColorScheme(scheme), ORVU_SUCCESS);
    EXPECT_EQ(OrvuGetColorSchemeBackground(), ORVU_BLUE) << "the default is current again";

    EXPECT_EQ(OrvuSelectPremadeColorScheme(2), ORVU_SUCCESS);
    EXPECT_EQ(OrvuGetColorSchemeBackground(), ORVU_CYAN);
    EXPECT_EQ(OrvuGetColorSchemeHighlighterColor(), ORVU_BLACK);
    EXPECT_EQ(OrvuGetCurrentColorScheme()->Shadows, 1);
    // The reset to the defaults happens before the number is rejected, so a failed call still
    // replaces scheme 2: cyan becomes blue and the shadows go off.
    EXPECT_EQ(OrvuSelectPremadeColorScheme(3), ORVU_INVALID_PARAMETER);
    EXPECT_EQ(OrvuGetColorSchemeBackground(), ORVU_BLUE) << "the reset stays";
    EXPECT_EQ(OrvuGetCurrentColorScheme()->Shadows, 0);
    EXPECT_EQ(OrvuSelectPremadeColorScheme(0), ORVU_SUCCESS);
    EXPECT_EQ(OrvuGetCurrentColorScheme()->Shadows, 1);
    ColorScheme copy;
    ASSERT_EQ(OrvuCopyDefaultColorScheme(&copy), ORVU_SUCCESS);
    EXPECT_EQ(copy.Shadows, 1) << "the premade scheme changed the library's own record";
    OrvuSelectPremadeColorScheme(1);
}

TEST_F(Boxes, TheApplicationClearCanBeReplaced)
{
    // Static variables let the lambda use calls without a capture, which it needs to convert to a
    // plain function pointer.
    static int calls;
    static int step = 3;
    // Statics survive a repeated run of the test in one process, so the count is reset here.
    calls = 0;
    OrvuRegisterClearScreen([](void *context) { calls += *(int *)context; }, &step);
    OrvuClearScreenApp();
    EXPECT_EQ(calls, 3);
    OrvuUnregisterClearScreen();
    // Puts a character on the screen so that the blank row below proves the built-in clear ran
    // once the callback was removed.
    OrvuPrintTextAt(0, 0, "x");
    OrvuClearScreenApp();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(ShadowRow(0), std::string(80, ' '));
    EXPECT_EQ(Cell(0, 0).Background, ORVU_BLUE) << "cleared in the scheme's colours";
}

} // namespace
} // namespace orvu::test
