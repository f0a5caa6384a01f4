// The fake terminal, the terminal emulator and the library test base.
#include "fake_terminal.h"

#include <stdlib.h>
#include <string.h>

#include "sim/core/simulation.h"

namespace orvu::test {

namespace {

// The callbacks in the table are captureless lambdas, so they reach the object through the context
// pointer alone. It must be the FakeTerminal that the constructor stored in Context.
FakeTerminal &Of(void *context)
{
    return *(FakeTerminal *)context;
}

// The terminal's colour digit to the PC colour number.
const u32 kPcColor[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Gives the DEC letter a terminal draws for a box character, for example 201 gives 'l', the upper
// left corner. A result of 0 means the character is not drawn in the line-drawing set and is
// compared as itself.
char LineDrawingOf(u8 c)
{
    switch (c) {
    case 186:
        return 'x';
    case 187:
        return 'k';
    case 188:
        return 'j';
    case 200:
        return 'm';
    case 201:
        return 'l';
    case 205:
        return 'q';
    default:
        return 0;
    }
}

} // namespace

// The table keeps this object's address, so the object must stay where it was built: a copied
// FakeTerminal would carry a table that still acts on the first one.
FakeTerminal::FakeTerminal()
{
    memset(&table_, 0, sizeof(table_));
    table_.Context = this;
    table_.IsTerminal = [](void *context) -> u8 { return Of(context).is_terminal; };
    // The attempt is counted even when save_fails makes it fail.
    table_.SaveModes = [](void *context) -> STATUS_CODE {
        FakeTerminal &terminal = Of(context);
        terminal.saves++;
        return terminal.save_fails ? ORVU_INIT_FAILED : ORVU_SUCCESS;
    };
    table_.SetRawModes = [](void *context, u8 full_screen) -> STATUS_CODE {
        FakeTerminal &terminal = Of(context);
        terminal.raw_sets++;
        terminal.raw = true;
        terminal.last_raw_full_screen = full_screen;
        return ORVU_SUCCESS;
    };
    table_.RestoreModes = [](void *context) -> STATUS_CODE {
        FakeTerminal &terminal = Of(context);
        terminal.restores++;
        terminal.raw = false;
        return ORVU_SUCCESS;
    };
    table_.Write = [](void *context, const char *bytes, u32 count) -> STATUS_CODE {
        FakeTerminal &terminal = Of(context);
        terminal.writes++;
        terminal.output.append(bytes, count);
        return ORVU_SUCCESS;
    };
    // Each call serves one scripted entry at most, and what does not fit stays at the front for
    // the next call. "\033[20~" read with size 3 gives 3 bytes, then 2. An empty entry returns 0
    // once and is then removed.
    table_.Read = [](void *context, u8 *buffer, u32 size) -> s32 {
        FakeTerminal &terminal = Of(context);
        if (terminal.reads_.empty())
            return terminal.close_when_empty ? -1 : 0;
        std::string &next = terminal.reads_.front();
        const u32 count = next.size() < size ? (u32)next.size() : size;
        memcpy(buffer, next.data(), count);
        next.erase(0, count);
        if (next.empty())
            terminal.reads_.pop_front();
        return (s32)count;
    };
    // Answers at once and ignores its second argument, so tests never really wait. Pending input
    // is reported before a close, so scripted keys are all delivered first.
    table_.WaitForInput = [](void *context, u32) -> s32 {
        FakeTerminal &terminal = Of(context);
        if (!terminal.reads_.empty())
            return 1;
        return terminal.close_when_empty ? -1 : 0;
    };
    table_.GetSize = [](void *context, u16 *rows, u16 *columns) -> STATUS_CODE {
        *rows = Of(context).rows;
        *columns = Of(context).columns;
        return ORVU_SUCCESS;
    };
    table_.Clear = [](void *context) -> STATUS_CODE {
        Of(context).clears++;
        return ORVU_SUCCESS;
    };
}

// Swapping leaves output empty, so the same bytes cannot be fed to the emulator twice. The writes
// counter is left alone.
std::string FakeTerminal::TakeOutput()
{
    std::string taken;
    taken.swap(output);
    return taken;
}

TerminalEmulator::TerminalEmulator()
{
    Reset();
}

void TerminalEmulator::Reset()
{
    for (auto &row : cells_)
        for (auto &cell : row)
            cell = EmulatedCell();
    cursor_row = cursor_column = 0;
    foreground_ = 7;
    background_ = 0;
    bold_ = false;
    line_drawing_ = false;
}

// Carries out one control sequence. Positions count from 1 and a missing or zero value means 1, so
// "\033[5;10H" sets row 4 and column 9. Nothing is clamped here; Feed drops characters that fall
// outside the grid. Other final bytes are ignored.
void TerminalEmulator::Control(char final_byte, const std::vector<int> &parameters)
{
    if (final_byte == 'H') {
        cursor_row = parameters.size() > 0 && parameters[0] > 0 ? (u32)parameters[0] - 1 : 0;
        cursor_column = parameters.size() > 1 && parameters[1] > 0 ? (u32)parameters[1] - 1 : 0;
    } else if (final_byte == 'J' && !parameters.empty() && parameters[0] == 2) {
        for (auto &row : cells_)
            for (auto &cell : row) {
                cell = EmulatedCell();
                // A cleared cell takes the background in force at the time, so the colour must be
                // sent before the clear. The cursor stays where it is.
                cell.background = background_;
            }
    } else if (final_byte == 'm') {
        // Parameters apply from left to right, so a 0 has to come before the colours it should not
        // undo. "\033[0;1;34m" resets, sets bold and picks kPcColor[4], which is 1; Feed then
        // stores foreground 1 + 8 = 9.
        for (int parameter : parameters) {
            if (parameter == 0) {
                foreground_ = 7;
                background_ = 0;
                bold_ = false;
            } else if (parameter == 1) {
                bold_ = true;
            } else if (parameter >= 30 && parameter <= 37) {
                foreground_ = kPcColor[parameter - 30];
            } else if (parameter >= 40 && parameter <= 47) {
                background_ = kPcColor[parameter - 40];
            }
        }
    }
}

// Cursor, colours and character set carry over between calls, but a half-received sequence does
// not, so every escape sequence must be complete within one call.
void TerminalEmulator::Feed(const std::string &bytes)
{
    for (size_t i = 0; i < bytes.size(); i++) {
        const char c = bytes[i];
        if (c == 27 && i + 1 < bytes.size()) {
            const char next = bytes[i + 1];
            if (next == 'c') {
                Reset();
                i++;
            } else if (next == '%' && i + 2 < bytes.size()) {
                i += 2;
            } else if (next == '(' && i + 2 < bytes.size()) {
                // '0' selects the DEC line-drawing set; any other letter returns to plain text.
                line_drawing_ = bytes[i + 2] == '0';
                i += 2;
            } else if (next == '[') {
                std::vector<int> parameters;
                int value = 0;
                bool any = false;
                size_t j = i + 2;
                for (; j < bytes.size(); j++) {
                    const char p = bytes[j];
                    if (p >= '0' && p <= '9') {
                        value = value * 10 + (p - '0');
                        any = true;
                    } else if (p == ';') {
                        parameters.push_back(value);
                        value = 0;
                        any = false;
                    } else {
                        // Keeps an empty last parameter as 0 but adds nothing when there were
                        // none: "\033[5;H" gives {5, 0}, while "\033[H" gives an empty list.
                        if (any || !parameters.empty())
                            parameters.push_back(value);
                        Control(p, parameters);
                        break;
                    }
                }
                // j stands on the final byte, and the loop's own step moves past it.
                i = j;
            }
            // After an escape pair not handled above, only the escape byte is dropped; the next
            // byte is then treated as text.
            continue;
        }
        if (c == '\r') {
            cursor_column = 0;
            continue;
        }
        if (c == '\n') {
            // Moves down without changing the column and without scrolling, so a new line at the
            // left margin needs a carriage return too.
            cursor_row++;
            continue;
        }
        // There is no wrapping: an 81st character is dropped, yet the column still advances.
        if (cursor_row < 50 && cursor_column < 80) {
            EmulatedCell &cell = cells_[cursor_row][cursor_column];
            cell.character = c;
            cell.line_drawing = line_drawing_;
            cell.foreground = foreground_ + (bold_ ? 8 : 0);
            cell.background = background_;
        }
        cursor_column++;
    }
}

// Line-drawing cells appear as their DEC letters, so a horizontal box line reads as a run of 'q'.
// The row must be below 50.
std::string TerminalEmulator::Row(u32 row) const
{
    std::string text;
    for (const EmulatedCell &cell : cells_[row])
        text.push_back(cell.character);
    return text;
}

void OrvuTest::SetUp()
{
    zkt::sim::InstallPlaceholderHost();
    const char *term = getenv("TERM");
    had_term = term != nullptr;
    // Copied because the setenv in Start may invalidate the pointer from getenv.
    if (term)
        saved_term = term;
    OrvuSetTerminal(terminal.Table());
    ASSERT_EQ(Start(), ORVU_SUCCESS);
}

// Global because the key trap is a captureless function registered with a null context. It
// outlives a single test, so it holds the last F9 copy even from an earlier test in the same
// process.
ScreenImage g_snapshot;

void OrvuTest::SnapshotOnF9()
{
    OrvuRegisterKeyTrapFunction(ORVU_KEY_F9, [](void *) { OrvuSaveScreen(&g_snapshot); }, nullptr);
}

const ScreenImage &OrvuTest::Snapshot() const
{
    return g_snapshot;
}

std::string OrvuTest::SnapshotRow(u32 row) const
{
    std::string text;
    for (const ScreenCell &cell : g_snapshot.Cells[row])
        text.push_back((char)cell.Character);
    return text;
}

// Runs even if an assertion in SetUp failed. The library exits while the fake terminal is still
// set, so terminal calls made during the exit reach the fake.
void OrvuTest::TearDown()
{
    OrvuUnregisterKeyTrapFunction(ORVU_KEY_F9);
    OrvuExitLibrary(0);
    OrvuEnableOrvuCtrlBreakHandling(0);
    OrvuUnregisterClearScreen();
    OrvuSetDeviceSource(nullptr);
    // The table's context points into this fixture, which is destroyed right after, so the library
    // must let go of it here.
    OrvuSetTerminal(nullptr);
    if (had_term)
        setenv("TERM", saved_term.c_str(), 1);
    else
        unsetenv("TERM");
    zkt::sim::Uninstall();
}

// TERM is set before the library starts, and a null term removes it. The start-up output goes to
// the emulator and writes returns to 0, so a test counts only its own writes. The other counters
// keep adding up, including those from the Start in SetUp.
STATUS_CODE OrvuTest::Start(u8 screen_mode, u8 full_screen, const char *term)
{
    if (term)
        setenv("TERM", term, 1);
    else
        unsetenv("TERM");
    OrvuSetTerminal(terminal.Table());
    const STATUS_CODE status = OrvuInitializeLibraryEx(screen_mode, full_screen);
    emulator.Feed(terminal.TakeOutput());
    terminal.writes = 0;
    return status;
}

std::string OrvuTest::ShadowRow(u32 row) const
{
    std::string text;
    for (const ScreenCell &cell : OrvuGetShadowScreen()->Cells[row])
        text.push_back((char)cell.Character);
    return text;
}

std::string OrvuTest::ScreenRow(u32 row)
{
    emulator.Feed(terminal.TakeOutput());
    return emulator.Row(row);
}

// The assertions end this function at the first wrong cell, but the calling test carries on.
void OrvuTest::ExpectTerminalMatchesShadow()
{
    emulator.Feed(terminal.TakeOutput());
    const ScreenImage &shadow = *OrvuGetShadowScreen();
    for (u32 row = 0; row < OrvuGetScreenRows(); row++) {
        for (u32 column = 0; column < 80; column++) {
            const ScreenCell &expected = shadow.Cells[row][column];
            const EmulatedCell &shown = emulator.At(row, column);
            const char letter = LineDrawingOf(expected.Character);
            SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
            // The flag tells a box line from a letter: character 205 must show as 'q' with
            // line_drawing set, a real 'q' with it clear.
            if (letter) {
                ASSERT_TRUE(shown.line_drawing);
                ASSERT_EQ(shown.character, letter);
            } else {
                ASSERT_FALSE(shown.line_drawing);
                ASSERT_EQ(shown.character, (char)expected.Character);
            }
            // A blank shows no foreground.
            if (expected.Character != ' ') {
                ASSERT_EQ(shown.foreground, expected.Foreground);
            }
            ASSERT_EQ(shown.background, expected.Background);
        }
    }
}

} // namespace orvu::test
