// Test support for the console library: a terminal back end that records what
// is written and hands out scripted key bytes, a small terminal emulator that
// turns the written bytes back into a screen, and a test base that starts the
// library on the fake terminal.
#ifndef TESTS_ORVU_FAKE_TERMINAL_H
#define TESTS_ORVU_FAKE_TERMINAL_H

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "orvu.h"

namespace orvu::test {

class FakeTerminal {
public:
    FakeTerminal();

    const ORVU_TERMINAL *Table() const { return &table_; }

    // Key bytes that arrive together in one read.
    void Type(const std::string &bytes) { reads_.push_back(bytes); }
    // Everything written so far, and how many writes it took.
    std::string TakeOutput();

    bool is_terminal = true;
    bool save_fails = false;
    // When the scripted reads are used up: the input closes (true) or simply
    // has nothing more (false).
    bool close_when_empty = true;
    u16 rows = 50, columns = 80;

    std::string output;
    u32 writes = 0;
    u32 saves = 0, raw_sets = 0, restores = 0, clears = 0;
    u8 last_raw_full_screen = 0;
    std::deque<std::string> reads_;
    bool raw = false;

private:
    ORVU_TERMINAL table_;
};

// One cell as a terminal shows it: the character (DEC line-drawing letters
// with line_drawing set), and PC colour numbers.
struct EmulatedCell {
    char character = ' ';
    bool line_drawing = false;
    u32 foreground = 7;
    u32 background = 0;
};

// Follows the escape sequences the library sends.
class TerminalEmulator {
public:
    TerminalEmulator();
    void Feed(const std::string &bytes);
    const EmulatedCell &At(u32 row, u32 column) const { return cells_[row][column]; }
    std::string Row(u32 row) const;
    u32 cursor_row = 0, cursor_column = 0;

private:
    void Reset();
    void Control(char final_byte, const std::vector<int> &parameters);
    EmulatedCell cells_[50][80];
    u32 foreground_ = 7, background_ = 0;
    bool bold_ = false;
    bool line_drawing_ = false;
};

// Starts the library on a fake terminal (full screen, 50 rows unless the test
// says otherwise) and gives the real back end back afterwards.
class OrvuTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts the library again with these settings.
    STATUS_CODE Start(u8 screen_mode = 1, u8 full_screen = 1, const char *term = "xterm");
    // The shadow screen's row as text (box characters as they were printed).
    std::string ShadowRow(u32 row) const;
    // The row the emulator shows after all output so far.
    std::string ScreenRow(u32 row);
    // Checks that the terminal shows what the shadow screen holds.
    void ExpectTerminalMatchesShadow();
    // Keeps a copy of the shadow screen each time F9 is pressed (typed as
    // "\033[20~" while a screen waits for keys); the key is consumed.
    void SnapshotOnF9();
    const ScreenImage &Snapshot() const;
    std::string SnapshotRow(u32 row) const;

    FakeTerminal terminal;
    TerminalEmulator emulator;
    std::string saved_term;
    bool had_term = false;
};

} // namespace orvu::test

#endif
