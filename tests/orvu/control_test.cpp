// Controls: initialisation, keyboard string input by kind, the focus loop,
// progress bars and spinners.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "fake_terminal.h"

namespace orvu::test {
namespace {

using Controls = OrvuTest;

// The text is held as a std::string copy, so it outlives the local buffer that EditText hands to
// the library.
struct Edit {
    std::string text;
    EditExitCode code;
};

// Runs one edit from start to end: the start text goes into a local buffer, the keys are queued,
// and the call then reads them until an exit key comes or the keys run out. The start text and the
// maximum must both stay below 80, because strcpy checks no length and the terminator needs a byte
// too.
Edit EditText(FakeTerminal &terminal, const char *start, const std::string &keys, u32 maximum, u32 kind,
              u32 flags = 0, u8 moves = 0)
{
    char text[80] = "";
    strcpy(text, start);
    OrvuSetCursorPosition(10, 10);
    // The keys must be queued before the call: the test has a single thread, so nothing could type
    // while the library reads.
    terminal.Type(keys);
    const EditExitCode code = OrvuGetStringFromKeyboardExtended(text, maximum, kind, flags, moves);
    return {text, code};
}

TEST_F(Controls, StringInputAcceptsWhatItsKindAllows)
{
    // One row gives the start text, the keys and the limits, then the text and exit code expected
    // afterwards.
    struct Case {
        const char *start;
        const char *keys;
        u32 maximum;
        u32 kind;
        u32 flags;
        u8 moves;
        const char *text;
        EditExitCode code;
    };
    // Typing replaces the character under the cursor, so "old" with x gives "xld", while the
    // cursor-at-end flag gives "oldx". With moves set to 1 the arrows move inside the text: from
    // the end of "abc" two Lefts go from 3 to 1 and X replaces b, giving "aXc". With moves 0 an
    // arrow ends the input with its own code. The capitals HPMKGOQIRS must stay plain text
    // although they share values with special keys: S is 0x53, the Delete number in the script
    // test below.
    const Case cases[] = {
        {"", "09afAFg\r", 20, ORVU_INPUT_HEX, 0, 0, "09afAF", ORVU_EXIT_ENTER},
        {"", "12.5x\r", 20, ORVU_INPUT_DECIMAL_POINT, 0, 0, "12.5", ORVU_EXIT_ENTER},
        {"", "12.5x\r", 20, ORVU_INPUT_DECIMAL, 0, 0, "125", ORVU_EXIT_ENTER},
        {"", "10201\r", 20, ORVU_INPUT_BINARY, 0, 0, "1001", ORVU_EXIT_ENTER},
        {"", "a b\x01!\r", 20, ORVU_INPUT_ANY, 0, 0, "a b!", ORVU_EXIT_ENTER},
        {"", "\x7f\x7f" "ab\r", 20, ORVU_INPUT_ANY, 0, 0, "ab", ORVU_EXIT_ENTER},
        {"", "abcdef\r", 3, ORVU_INPUT_ANY, 0, 0, "abc", ORVU_EXIT_ENTER},
        {"", "abc\x7f" "d\r", 20, ORVU_INPUT_ANY, 0, 0, "abd", ORVU_EXIT_ENTER},
        {"", "ab\x7f\r", 20, ORVU_INPUT_HEX_NO_BACKSPACE, 0, 0, "ab", ORVU_EXIT_ENTER},
        {"old", "x\r", 20, ORVU_INPUT_ANY, 0, 0, "xld", ORVU_EXIT_ENTER},
        {"old", "x\r", 20, ORVU_INPUT_ANY, ORVU_EDIT_CURSOR_AT_END, 0, "oldx", ORVU_EXIT_ENTER},
        {"old", "\x7f\r", 20, ORVU_INPUT_ANY, ORVU_EDIT_CURSOR_AT_END, 0, "ol", ORVU_EXIT_ENTER},
        {"abc", "\033[D\033[DX\r", 20, ORVU_INPUT_ANY, ORVU_EDIT_CURSOR_AT_END, 1, "aXc", ORVU_EXIT_ENTER},
        {"ab", "\033[C\033[C\033[CZ\r", 20, ORVU_INPUT_ANY, 0, 1, "abZ", ORVU_EXIT_ENTER},
        {"", "HPMKGOQIRS\r", 20, ORVU_INPUT_ANY, 0, 0, "HPMKGOQIRS", ORVU_EXIT_ENTER},
        {"abc", "\t", 20, ORVU_INPUT_ANY, 0, 0, "abc", ORVU_EXIT_TAB},
        {"abc", "z\033", 20, ORVU_INPUT_ANY, 0, 0, "zbc", ORVU_EXIT_ESCAPE},
        {"", "\033[A", 20, ORVU_INPUT_ANY, 0, 0, "", ORVU_EXIT_UP},
        {"", "\033[B", 20, ORVU_INPUT_ANY, 0, 0, "", ORVU_EXIT_DOWN},
        {"", "\033[C", 20, ORVU_INPUT_ANY, 0, 0, "", ORVU_EXIT_RIGHT},
        {"", "\033[D", 20, ORVU_INPUT_ANY, 0, 0, "", ORVU_EXIT_LEFT},
        {"", "\033OQ", 20, ORVU_INPUT_ANY, 0, 0, "", ORVU_EXIT_F1 + 1},
        {"", "\033[21~", 20, ORVU_INPUT_ANY, 0, 0, "", ORVU_EXIT_F10},
        {"", "\033[1~", 20, ORVU_INPUT_ANY, 0, 0, "", ORVU_EXIT_HOME},
        {"", "\033[4~", 20, ORVU_INPUT_ANY, 0, 0, "", ORVU_EXIT_END},
        {"", "\033[6~", 20, ORVU_INPUT_ANY, 0, 0, "", ORVU_EXIT_PAGE_DOWN},
        {"", "\033[5~", 20, ORVU_INPUT_ANY, 0, 0, "", ORVU_EXIT_PAGE_UP},
        {"", "\033[2~", 20, ORVU_INPUT_ANY, 0, 0, "", ORVU_EXIT_INSERT},
        {"", "\033[24~a\r", 20, ORVU_INPUT_ANY, 0, 0, "a", ORVU_EXIT_ENTER},
        {"ab", "", 20, ORVU_INPUT_ANY, 0, 0, "ab", ORVU_EXIT_ESCAPE},
    };
    for (const Case &c : cases) {
        // PrintToString escapes control characters, so a failing row with Escape or Backspace in
        // its keys stays readable.
        SCOPED_TRACE(testing::Message() << "'" << c.start << "' + " << testing::PrintToString(std::string(c.keys)));
        const Edit edit = EditText(terminal, c.start, c.keys, c.maximum, c.kind, c.flags, c.moves);
        EXPECT_EQ(edit.text, c.text);
        EXPECT_EQ(edit.code, c.code);
        // Each row gets a freshly started library, so cursor or key state cannot pass from one row
        // to the next. The restart after the last row also leaves the library running for the call
        // below the loop.
        OrvuExitLibrary(0);
        ASSERT_EQ(Start(), ORVU_SUCCESS);
    }
    // A null text is answered with ENTER, whereas an edit that runs out of keys ends with ESCAPE,
    // as the last row of the table shows.
    EXPECT_EQ(OrvuGetStringFromKeyboardExtended(nullptr, 5, 0, 0, 0), ORVU_EXIT_ENTER);
}

// The Delete key ends the input with its own code. The terminal decoder
// gives no Delete (its sequence reads as Escape), so the key comes from a
// played-back key-stroke script, as a recorded Windows session holds it.
TEST_F(Controls, DeleteFromAKeyStrokeScriptEndsTheInput)
{
    // The process id keeps test runs that share a temporary directory from overwriting each
    // other's script.
    const std::string script = ::testing::TempDir() + "orvu-delete-" + std::to_string(getpid()) + ".txt";
    FILE *file = fopen(script.c_str(), "w");
    ASSERT_NE(file, nullptr);
    // An ASCII key is written as its code plus 256, so 'a' is 97 + 256 = 353. A special key is
    // written as its bare number, here 83.
    fputs("353\n83\n", file); // 'a' (ASCII), then special 0x53 (Delete)
    // Closing flushes the two lines to disk; the playback opens the file by name and must find
    // them there.
    fclose(file);
    ASSERT_EQ(OrvuPlayBackKeyStrokeScript(script.c_str()), ORVU_SUCCESS);
    char text[8] = "";
    // Delete ends the input but takes nothing away: the 'a' typed before it is still in the
    // buffer.
    EXPECT_EQ(OrvuGetStringFromKeyboardExtended(text, 5, ORVU_INPUT_ANY, 0, 0), ORVU_EXIT_DELETE);
    EXPECT_STREQ(text, "a");
    remove(script.c_str());
}

TEST_F(Controls, TypedTextIsEchoedAtTheCursor)
{
    // The decimal kind drops the 'a', so a refused key must leave neither a character nor a gap:
    // "42" stands at column 10, where EditText put the cursor, and the next cell stays blank.
    EditText(terminal, "", "4a2\r", 10, ORVU_INPUT_DECIMAL);
    EXPECT_EQ(ShadowRow(10).substr(10, 3), "42 ");
    EXPECT_EQ(ScreenRow(10).substr(10, 3), "42 ");
}

TEST_F(Controls, InitialisationByType)
{
    // The same object is initialised three times without being cleared, so each call has to
    // replace what the former type left, such as the width going from 10 to 78 to 1.
    Control control;
    // The last argument chooses the colours: with 1 they come from the colour scheme, with 0 from
    // the current drawing colours, as the spinner below shows.
    ASSERT_EQ(OrvuInitializeControl(&control, ORVU_CONTROL_SELECTABLE, 1), ORVU_SUCCESS);
    EXPECT_EQ(control.Width, 10);
    // A new control is its own neighbour, so a move towards a side that was not linked stays on
    // the same control and needs no null check.
    EXPECT_EQ(control.Left, &control);
    EXPECT_EQ(control.FocusBackground, OrvuGetColorSchemeHighlighterColor());
    EXPECT_EQ(control.FocusForeground, OrvuGetColorSchemeHighlighterTextColor());
    EXPECT_EQ(control.Foreground, OrvuGetColorSchemeForeground());
    EXPECT_EQ(control.LostFocusAction, OrvuSelectableLostFocus);
    ASSERT_EQ(OrvuInitializeControl(&control, ORVU_CONTROL_PROGRESS_BAR, 1), ORVU_SUCCESS);
    EXPECT_EQ(control.Width, 78);
    EXPECT_EQ(control.Style, 3);
    ASSERT_EQ(OrvuInitializeControl(&control, ORVU_CONTROL_SPINNER, 0), ORVU_SUCCESS);
    EXPECT_EQ(control.Width, 1);
    EXPECT_STREQ(control.Text, "-");
    EXPECT_EQ(control.Foreground, OrvuGetCurrentForegroundColor());
    EXPECT_EQ(OrvuInitializeControl(&control, 12, 1), ORVU_INVALID_PARAMETER);
    EXPECT_EQ(OrvuInitializeControl(nullptr, 1, 1), ORVU_INVALID_PARAMETER);
    EXPECT_EQ(_OrvuSelectableGotFocus(nullptr), ORVU_EXIT_NULL_CONTROL);
    EXPECT_EQ(_OrvuEditGotFocus(nullptr), ORVU_EXIT_NULL_CONTROL);
}

TEST_F(Controls, ProgressBarFillsItsShareAndShowsThePercentage)
{
    Control bar;
    OrvuInitializeControl(&bar, ORVU_CONTROL_PROGRESS_BAR, 1);
    // Half of 20 cells is 10, so columns 0 to 9 are filled. The two digits stand at columns 9 and
    // 10, one on each side of the edge, and the text must not disturb either background.
    bar.Style = 1;
    bar.Width = 20;
    bar.Row = 5;
    bar.Column = 0;
    bar.Value = 50;
    // The counter is cleared just before drawing, so it counts this bar alone: the whole bar must
    // reach the terminal in a single write.
    terminal.writes = 0;
    OrvuDrawProgressBarControl(&bar);
    EXPECT_EQ(terminal.writes, 1u);
    EXPECT_EQ(ShadowRow(5).substr(0, 20), "         50         ");
    const ScreenImage &shadow = *OrvuGetShadowScreen();
    for (u32 column = 0; column < 20; column++) {
        const bool filled = column < 10;
        EXPECT_EQ(shadow.Cells[5][column].Background, filled ? bar.FocusBackground : bar.Background) << column;
    }

    // Style 4 draws a box around the bar, which puts the filled cells one row down and one column
    // in. A full bar covers columns 1 to 17; column 18 stays unfilled even at 100 percent.
    bar.Style = 4;
    bar.Row = 10;
    bar.Value = 100;
    OrvuDrawProgressBarControl(&bar);
    EXPECT_EQ(shadow.Cells[10][0].Character, ORVU_BOX_UPPER_LEFT);
    EXPECT_EQ(shadow.Cells[11][1].Background, bar.FocusBackground);
    EXPECT_EQ(shadow.Cells[11][17].Background, bar.FocusBackground) << "17 cells: width - 2 - 1";
    EXPECT_NE(shadow.Cells[11][18].Background, bar.FocusBackground);
    EXPECT_EQ(ShadowRow(11).substr(9, 3), "100");
    // A style above the range is not refused: drawing lowers it to 6 and stores that in the
    // control itself.
    bar.Style = 9;
    OrvuDrawProgressBarControl(&bar);
    EXPECT_EQ(bar.Style, 6);
}

TEST_F(Controls, SpinnerTurnsThroughItsPhases)
{
    Control spinner;
    OrvuInitializeControl(&spinner, ORVU_CONTROL_SPINNER, 1);
    spinner.Row = 3;
    spinner.Column = 3;
    std::string shown;
    // The spin advances before it draws, so the first image is the backslash and not the "-" set
    // at initialisation. There are four phases, and the fifth spin shows the first image again.
    for (int i = 0; i < 5; i++) {
        OrvuSpinnerSpin(&spinner);
        shown.push_back((char)OrvuGetShadowScreen()->Cells[3][3].Character);
    }
    EXPECT_EQ(shown, "\\|/-\\");
    // A width of 3 changes the spinner from one turning character to growing dots. Value holds the
    // phase, so it is set back to 0 after the five spins above.
    spinner.Width = 3;
    spinner.Value = 0;
    std::string wide;
    for (int i = 0; i < 4; i++) {
        // In the dotted form drawing alone moves the phase on: four draws give one, two and three
        // dots, then blanks.
        OrvuDrawSpinnerControl(&spinner);
        wide += ShadowRow(3).substr(3, 3) + ",";
    }
    EXPECT_EQ(wide, ".  ,.. ,...,   ,");
}

// The action receives only the control and the code, with no context pointer, so it reports
// through this variable. The value -1 means that it has not run.
int g_function_key = -1;
void RecordFunctionKey(Control *, EditExitCode code)
{
    g_function_key = (int)code;
}

TEST_F(Controls, TheFocusLoopMovesBetweenNeighboursAndEndsOnAnAction)
{
    Control first, second;
    OrvuInitializeControl(&first, ORVU_CONTROL_SELECTABLE, 1);
    OrvuInitializeControl(&second, ORVU_CONTROL_SELECTABLE, 1);
    // Only the inner sides are linked. Nothing is set to the right of the second control, which is
    // what the extra Right key in the first run tries out.
    first.Right = &second;
    second.Left = &first;
    // The select action reports the Value of the control it ran on, so the last response tells
    // which control had the focus.
    first.Value = 1;
    second.Value = 2;
    first.EnterAction = second.EnterAction = _OrvuMessageBoxSelectAction;
    second.EscapeAction = _OrvuMessageBoxEscAction;
    second.FunctionKeyAction = RecordFunctionKey;

    terminal.Type("\033[C\033[C\r");
    OrvuGotFocus(&first);
    EXPECT_EQ(OrvuGetLastResponse(), 2u) << "Right moved to the second; the extra Right is ignored";
    EXPECT_EQ(second.HasFocus, 0);

    terminal.Type("\033[C\033");
    OrvuGotFocus(&first);
    // The response is 11 and not 1 or 2, so it comes from the second control's Escape action and
    // not from a control's Value.
    EXPECT_EQ(OrvuGetLastResponse(), 11u);

    g_function_key = -1;
    terminal.Type("\033[C\033OQ");
    OrvuGotFocus(&first);
    EXPECT_EQ(g_function_key, (int)(ORVU_EXIT_F1 + 1)) << "F2 runs the function-key action and ends the loop";

    // Escape on a control without an Escape action is ignored.
    terminal.Type("\033\r");
    // The first control has no Escape action, so the loop goes on to the Enter key and answers
    // with its Value, 1.
    OrvuGotFocus(&first);
    EXPECT_EQ(OrvuGetLastResponse(), 1u);
}

TEST_F(Controls, PageKeysReachTheControlsOnThePageRing)
{
    // Static, so that the lambda below can write to it without a capture; a lambda with a capture
    // would not convert to the plain function pointer the control stores.
    static Control *reached;
    Control a, b, c;
    for (Control *control : {&a, &b, &c}) {
        OrvuInitializeControl(control, ORVU_CONTROL_SELECTABLE, 1);
        control->FunctionKeyAction = [](Control *self, EditExitCode) { reached = self; };
    }
    // Only the Next links are set, and they must close into a ring. Page Down goes to Next, Page
    // Up to the control whose Next is the present one: from b that is a, and from a it is c.
    a.Next = &b;
    b.Next = &c;
    c.Next = &a;
    terminal.Type("\033[6~");
    OrvuGotFocus(&b);
    EXPECT_EQ(reached, &c);
    terminal.Type("\033[5~");
    OrvuGotFocus(&b);
    EXPECT_EQ(reached, &a);
    terminal.Type("\033[5~");
    OrvuGotFocus(&a);
    EXPECT_EQ(reached, &c);
}

TEST_F(Controls, EditFieldsMoveOnWithEnterAndMarkChanges)
{
    Control field, button;
    OrvuInitializeControl(&field, ORVU_CONTROL_EDIT_DECIMAL, 1);
    OrvuInitializeControl(&button, ORVU_CONTROL_SELECTABLE, 1);
    field.Row = 2;
    field.Column = 2;
    field.Width = 4;
    field.Right = &button;
    button.Left = &field;
    button.Value = 5;
    button.EnterAction = _OrvuMessageBoxSelectAction;
    // The width of 4 drops the 5. The first Enter then ends the edit and moves the focus to the
    // button on the right, and the second Enter selects it, which gives the response 5.
    terminal.Type("12345\r\r");
    OrvuGotFocus(&field);
    EXPECT_STREQ(field.Text, "1234") << "the width limits the text";
    EXPECT_EQ(field.Changed, 1);
    EXPECT_EQ(OrvuGetLastResponse(), 5u);
    EXPECT_EQ(ShadowRow(2).substr(2, 4), "1234");
}

// Only a different text is a change: what was typed past the end and erased
// again leaves the field unchanged, whatever stood behind its end before.
TEST_F(Controls, AnEditThatEndsOnTheSameTextIsNoChange)
{
    Control field;
    OrvuInitializeControl(&field, ORVU_CONTROL_EDIT_ANY, 1);
    field.Width = 8;
    field.EditFlags = ORVU_EDIT_CURSOR_AT_END;
    // With the cursor at the end, "CD" and two Backspaces go from AB to ABCD and back to AB, which
    // counts as no change. Adding C or erasing B leaves a different text and sets the mark.
    struct Case {
        const char *keys;
        const char *text;
        u8 changed;
    } cases[] = {
        {"CD\x7f\x7f\r", "AB", 0},
        {"\r", "AB", 0},
        {"C\r", "ABC", 1},
        {"\x7f\r", "A", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        // memcpy carries all seven bytes past the inner terminator, where strcpy would stop. A
        // typed C lands on that terminator, so unless a new one is written the text would run on
        // as "ABCDEF".
        memcpy(field.Text, "AB\0DEF", 7); // an older, longer text behind the end
        // The mark is cleared for each row, or a change in one row would still show in the next.
        field.Changed = 0;
        terminal.Type(c.keys);
        _OrvuEditGotFocus(&field);
        EXPECT_STREQ(field.Text, c.text);
        EXPECT_EQ(field.Changed, c.changed);
    }
}

TEST_F(Controls, FocusLoopsEndWhenNoKeyCanCome)
{
    Control lone;
    OrvuInitializeControl(&lone, ORVU_CONTROL_SELECTABLE, 1);
    // An edit without keys reads as Escape, and Escape without an action is ignored by the loop,
    // so the loop needs its own way out when input has ended.
    OrvuGotFocus(&lone); // no keys and no Escape action: must still return
    SUCCEED();
}

} // namespace
} // namespace orvu::test
