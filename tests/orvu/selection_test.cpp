// Selection screens: layout, scrolling with its marks, keys, hot keys,
// triggers, the bar layout and menus.
#include <stdio.h>
#include <string.h>

#include <string>

#include "fake_terminal.h"
#include "sim/core/heap_shortage.h"

namespace orvu::test {
namespace {

using Selection = OrvuTest;

// Two digits make each label exactly seven characters for up to 100 items, which is the width
// RowOf compares. A failed ASSERT leaves only this helper, and the calling test goes on.
void AddItems(SelectionScreen &screen, u32 count)
{
    for (u32 i = 0; i < count; i++) {
        char text[32];
        snprintf(text, sizeof(text), "Item %02u", i);
        ASSERT_EQ(OrvuAddSelectionScreenItem(&screen, text, 0, 0, nullptr), ORVU_SUCCESS);
    }
}

// Row of the item's text on the screen, or -1 when it is not shown.
int RowOf(const SelectionScreen &screen, u32 index)
{
    // Looks in the shadow screen at the item column only, so the same words elsewhere on a row are
    // not taken for the item. The first matching row wins.
    char text[32];
    snprintf(text, sizeof(text), "Item %02u", index);
    const u32 column = screen.ItemLeft;
    for (u32 row = 0; row < 50; row++) {
        std::string line;
        for (u32 c = column; c < column + 7; c++)
            line.push_back((char)OrvuGetShadowScreen()->Cells[row][c].Character);
        if (line == text)
            return (int)row;
    }
    return -1;
}

// Thirty items in ten visible rows make a list that has to scroll. The screen lives through the
// whole test, so a second Show goes on from the item the first one ended on.
class ScrollingList : public Selection {
protected:
    void SetUp() override
    {
        Selection::SetUp();
        ASSERT_EQ(OrvuInitializeSelectionScreen(&screen), ORVU_SUCCESS);
        screen.VisibleRows = 10;
        AddItems(screen, 30);
    }
    void TearDown() override
    {
        // Freed before the base fixture tears down, so the screen is gone while the library's test
        // set-up still stands.
        OrvuFreeSelectionScreen(&screen);
        Selection::TearDown();
    }
    // The marks are in the rows just inside the top and bottom border. An arrow means more items
    // in that direction, and "---" means the list ends there.
    std::string TopMark() { return ShadowRow(screen.Box.Top + 1).substr(MarkColumn(), 3); }
    std::string BottomMark() { return ShadowRow(screen.Box.Bottom - 1).substr(MarkColumn(), 3); }
    // Start of a three-character mark around the middle of the box. With Left 10 and Right 30 it
    // is 10 + 10 - 1 = 19, so the mark covers columns 19 to 21.
    u32 MarkColumn() { return screen.Box.Left + (screen.Box.Right - screen.Box.Left) / 2 - 1; }
    // The keys must be typed before this is called, because it returns only when the screen has
    // been answered or the input has run out.
    u8 Show()
    {
        u8 result = 0;
        EXPECT_EQ(OrvuShowSelectionScreen(&screen, &result), ORVU_SUCCESS);
        return result;
    }

    SelectionScreen screen;
};

TEST_F(ScrollingList, ShowsTheFirstRowsWithScrollMarks)
{
    terminal.Type("\r");
    EXPECT_EQ(Show(), 0);
    for (u32 i = 0; i < 10; i++)
        EXPECT_EQ(RowOf(screen, i), (int)screen.ItemTop + (int)i) << i;
    EXPECT_EQ(RowOf(screen, 10), -1);
    EXPECT_EQ(TopMark(), "---");
    EXPECT_EQ(BottomMark(), " \\/");
    ExpectTerminalMatchesShadow();
}

// Nine of the ten steps down reach item 9 on the last row without scrolling. The tenth moves the
// window by one, so items 1 to 10 are shown and both marks are arrows.
TEST_F(ScrollingList, DownFromTheLastVisibleRowScrollsOneItem)
{
    for (int i = 0; i < 10; i++)
        terminal.Type("\033[B");
    terminal.Type("\r");
    EXPECT_EQ(Show(), 10);
    EXPECT_EQ(RowOf(screen, 0), -1);
    EXPECT_EQ(RowOf(screen, 1), (int)screen.ItemTop);
    EXPECT_EQ(RowOf(screen, 10), (int)screen.ItemTop + 9) << "the new item is on the last row";
    EXPECT_EQ(TopMark(), " /\\");
    EXPECT_EQ(BottomMark(), " \\/");
    ExpectTerminalMatchesShadow();
}

// The window moves just far enough to bring the item in on the last row, which gives the same
// picture as stepping down to it with the keys.
TEST_F(ScrollingList, StartingBelowTheWindowScrollsFirst)
{
    OrvuSetSelectionScreenItem(&screen, 10);
    terminal.Type("\r");
    EXPECT_EQ(Show(), 10);
    EXPECT_EQ(RowOf(screen, 10), (int)screen.ItemTop + 9);
    EXPECT_EQ(RowOf(screen, 1), (int)screen.ItemTop);
}

TEST_F(ScrollingList, PageKeysAndTheEnds)
{
    // Four pages down go 0, 9, 18, 27 and then 29, where the last step is cut short at the end of
    // the list.
    terminal.Type("\033[A\033[6~\033[6~\033[6~\033[6~\r");
    EXPECT_EQ(Show(), 29) << "up at the top does nothing; pages of 9 stop at the last item";
    EXPECT_EQ(BottomMark(), "---");
    EXPECT_EQ(TopMark(), " /\\");
    // Starts from item 29, kept from the previous Show: two pages up give 29 - 9 - 9 = 11.
    terminal.Type("\033[5~\033[5~\r");
    EXPECT_EQ(Show(), 11);
}

// One item more than the visible rows is still shown in full, without scrolling. The four steps
// down reach item 4 and all five rows stay on the screen.
TEST_F(Selection, FiveItemsInFourVisibleRowsDoNotScroll)
{
    SelectionScreen screen;
    OrvuInitializeSelectionScreen(&screen);
    screen.VisibleRows = 4;
    AddItems(screen, 5);
    terminal.Type("\033[B\033[B\033[B\033[B\r");
    u8 result = 0;
    ASSERT_EQ(OrvuShowSelectionScreen(&screen, &result), ORVU_SUCCESS);
    EXPECT_EQ(result, 4);
    EXPECT_EQ(screen.Scrolling, 0);
    for (u32 i = 0; i < 5; i++)
        EXPECT_EQ(RowOf(screen, i), (int)screen.ItemTop + (int)i);
    OrvuFreeSelectionScreen(&screen);
}

TEST_F(Selection, HotKeysRefreshAndEscape)
{
    struct Case {
        const char *keys;
        u8 result;
    };
    // Hot keys match in either case, and keys without a meaning are passed over, so "zq" and Enter
    // picks the current item 0. "R" and ESC [ 2 ~ both carry code 0x52, one as a character and one
    // as a special key, and both answer 254 for a refresh. Input that ends without a choice counts
    // as Escape, 255.
    const Case cases[] = {{"d", 1}, {"A", 0}, {"R", 254}, {"\033[2~", 254}, {"\033", 255}, {"zq\r", 0},
                          {"", 255}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.keys)));
        SelectionScreen screen;
        OrvuInitializeSelectionScreen(&screen);
        OrvuEnableSelectionHotKeys(&screen, 1);
        OrvuAddSelectionScreenItem(&screen, "Add", 0, 'A', nullptr);
        OrvuAddSelectionScreenItem(&screen, "Delete", 0, 'D', nullptr);
        terminal.Type(c.keys);
        u8 result = 0;
        ASSERT_EQ(OrvuShowSelectionScreen(&screen, &result), ORVU_SUCCESS);
        EXPECT_EQ(result, c.result);
        OrvuFreeSelectionScreen(&screen);
        // Restarted so that each case begins with a freshly started library, whatever input the
        // one before it used.
        OrvuExitLibrary(0);
        ASSERT_EQ(Start(), ORVU_SUCCESS);
    }
}

// Handed to the trigger action as its context pointer, so the action can report back without
// global state.
struct TriggerLog {
    int calls = 0;
    u8 item = 0;
};

TEST_F(Selection, TriggerKeysRunTheirActionAndKeepReading)
{
    SelectionScreen screen;
    OrvuInitializeSelectionScreen(&screen);
    AddItems(screen, 3);
    TriggerLog log;
    // Captures nothing, which lets it be passed as a plain function pointer. That is why it
    // reaches the log through the context.
    auto action = [](void *context, u8 item) {
        TriggerLog &seen = *(TriggerLog *)context;
        seen.calls++;
        seen.item = item;
    };
    ASSERT_EQ(OrvuRegisterSelectionTriggerKey(&screen, action, 'b', &log), ORVU_SUCCESS);
    ASSERT_EQ(OrvuRegisterSelectionTriggerNonPrintableKey(&screen, action, ORVU_KEY_F5, &log), ORVU_SUCCESS);
    // Down moves to item 1, "B" and F5 each run the action there, and Enter then ends the screen
    // with 1. A trigger therefore neither moves the bar nor closes the screen.
    terminal.Type("\033[BB\033[15~\r");
    u8 result = 0;
    OrvuShowSelectionScreen(&screen, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(log.calls, 2) << "upper-case B matches the trigger b; F5 matches the special key";
    EXPECT_EQ(log.item, 1);
    // Starts at 2 because two triggers are registered already. Printable and special keys share
    // one table, and the keys used here begin at 'e', clear of the 'b' above. Once the table is
    // full the next one is refused.
    for (u32 i = 2; i < ORVU_SELECTION_TRIGGER_COUNT; i++)
        ASSERT_EQ(OrvuRegisterSelectionTriggerKey(&screen, action, (u8)('c' + i), &log), ORVU_SUCCESS);
    EXPECT_EQ(OrvuRegisterSelectionTriggerKey(&screen, action, '!', &log), ORVU_OUT_OF_RANGE);
    OrvuFreeSelectionScreen(&screen);
}

TEST_F(Selection, DescriptionsFollowTheCurrentItem)
{
    SelectionScreen screen;
    OrvuInitializeSelectionScreen(&screen);
    AddItems(screen, 2);
    // The description call cuts the text in place, so the caller has to pass a writable buffer and
    // not a string literal.
    char first[] = "About the first item";
    std::string long_text(100, 'L');
    OrvuSetSelectionItemExtendedDescription(&screen, 0, first);
    OrvuSetSelectionItemExtendedDescription(&screen, 1, long_text.data());
    // Measured with strlen because the cut writes a terminator into the buffer, while the string's
    // own size stays 100.
    EXPECT_EQ(strlen(long_text.c_str()), 79u) << "cut in the caller's text";
    EXPECT_EQ(OrvuSetSelectionItemExtendedDescription(&screen, 2, first), ORVU_INVALID_PARAMETER);
    ASSERT_EQ(OrvuSetSelectionDescriptionPosition(&screen, 40, 3), ORVU_SUCCESS);
    EXPECT_EQ(OrvuSetSelectionDescriptionPosition(&screen, 50, 3), ORVU_OUT_OF_RANGE);
    EXPECT_EQ(OrvuSetSelectionDescriptionPosition(&screen, 40, 80), ORVU_OUT_OF_RANGE);
    // Escape leaves the description of the current item on the screen.
    terminal.Type("\033[B\033");
    u8 result = 0;
    OrvuShowSelectionScreen(&screen, &result);
    EXPECT_EQ(result, 255);
    // The text has 79 characters but starts in column 3, which leaves 77 columns before the right
    // edge, so its last two are not shown.
    EXPECT_EQ(ShadowRow(40).substr(3, 79 - 2), long_text.substr(0, 77));
    char copy[80];
    EXPECT_EQ(OrvuGetSelectionItemDescription(&screen, 1, copy), ORVU_SUCCESS);
    EXPECT_STREQ(copy, "Item 01");
    EXPECT_EQ(OrvuDeleteSelectionScreenItem(&screen, 0), ORVU_SUCCESS);
    EXPECT_EQ(OrvuGetSelectionScreenItemCount(&screen), 1u);
    // Deleting item 0 renumbers the rest: the former item 1 now has value 0, and index 1 no longer
    // exists.
    EXPECT_EQ(OrvuGetSelectionScreenItem(&screen, 0)->Control->Value, 0u);
    EXPECT_EQ(OrvuGetSelectionScreenItem(&screen, 1), nullptr);
    OrvuFreeSelectionScreen(&screen);
    EXPECT_EQ(OrvuGetSelectionScreenItemCount(&screen), 0u);
}

TEST_F(Selection, BarLayoutPlacesItemsSideBySide)
{
    SelectionScreen screen;
    OrvuInitializeSelectionScreen(&screen);
    OrvuEnableSelectionScreenPanel(&screen, 1, 255, 255);
    OrvuAddSelectionScreenItem(&screen, "File", 0, 0, nullptr);
    OrvuAddSelectionScreenItem(&screen, "Edit", 0, 0, nullptr);
    OrvuAddSelectionScreenItem(&screen, "Help", 0, 0, nullptr);
    // The third step right is made on the last item and must do nothing. From item 2 the step left
    // then gives 1; a bar that wrapped around would not end there.
    terminal.Type("\033[C\033[C\033[C\033[D\r");
    u8 result = 0;
    ASSERT_EQ(OrvuShowSelectionScreenAsBar(&screen, &result), ORVU_SUCCESS);
    EXPECT_EQ(result, 1);
    // Each label has a blank on both sides, so three four-letter labels take 3 x 6 = 18 columns.
    EXPECT_EQ(ShadowRow(0).substr(0, 18), " File  Edit  Help ");
    OrvuFreeSelectionScreen(&screen);
}

TEST_F(Selection, MenusFromTablesAndMasks)
{
    // The entry with key 0 ends the table, and its text is not shown as an item.
    static const MenuItem kMenu[] = {
        {'O', "Open", "Opens a file"},
        {'S', "Save", "Saves the file"},
        {'Q', "Quit", "Leaves"},
        {0, "End", nullptr},
    };
    SelectionScreen screen;
    u8 item = 0;
    terminal.Type("s");
    OrvuCreateMenuScreen(&screen, "[ Menu ]", kMenu, &item, 1);
    EXPECT_EQ(item, 1);
    EXPECT_EQ(screen.Count, 0u) << "freed afterwards";

    // The mask hides "Save", so the shown list is Open and Quit. Table item 2 is row 1 of that
    // list, and the answer is turned back into a table index, so callers never see the row number.
    // Escape is passed on as 255 without being mapped.
    const u8 mask[] = {1, 0, 1};
    item = 2;
    terminal.Type("\r");
    OrvuCreateMaskedMenuScreen(&screen, "[ Menu ]", kMenu, mask, &item, 0);
    EXPECT_EQ(item, 2) << "the current row maps to the shown list and back";
    item = 0;
    terminal.Type("\033[B\r");
    OrvuCreateMaskedMenuScreen(&screen, "[ Menu ]", kMenu, mask, &item, 1);
    EXPECT_EQ(item, 2);
    terminal.Type("\033");
    OrvuCreateMaskedMenuScreen(&screen, "[ Menu ]", kMenu, mask, &item, 0);
    EXPECT_EQ(item, 255);
}

// A menu that could not be put up was never answered: the caller must not
// take the item it passed in as the user's choice.
TEST_F(Selection, AMenuThatCannotStartChoosesNothing)
{
    static const MenuItem kMenu[] = {
        {'A', "Alpha", nullptr},
        {'B', "Bravo", nullptr},
        {'C', "Charlie", nullptr},
        {0, "End", nullptr},
    };
    const u8 mask[] = {1, 1, 1};
    for (u8 with_descriptions : {0, 1}) {
        SCOPED_TRACE(with_descriptions);
        SelectionScreen screen;
        zkt::sim::HeapShortage shortage(2 * sizeof(u32)); // the screen's colour pairs
        // Preset to a valid item, and to another one below, because a value left unchanged would
        // look just like a choice by the user.
        u8 item = 1;
        OrvuCreateMenuScreen(&screen, "[ Menu ]", kMenu, &item, with_descriptions);
        EXPECT_EQ(item, ORVU_SELECTION_ESCAPE);
        item = 2;
        OrvuCreateMaskedMenuScreen(&screen, "[ Menu ]", kMenu, mask, &item, with_descriptions);
        EXPECT_EQ(item, ORVU_SELECTION_ESCAPE);
    }
}

TEST_F(Selection, ADuplicatedHotKeyIsReportedAndTheItemStillAdded)
{
    // 'A' and 'a' are one hot key, since case is ignored. The first Enter only closes the message.
    // Down and Enter then pick item 1, which can still be reached with the arrow keys.
    static const MenuItem kMenu[] = {
        {'A', "Alpha", nullptr},
        {'a', "Another", nullptr},
        {0, "End", nullptr},
    };
    SelectionScreen screen;
    u8 item = 0;
    terminal.Type("\r"); // closes the message
    terminal.Type("\033[B\r");
    OrvuCreateMenuScreen(&screen, nullptr, kMenu, &item, 0);
    EXPECT_EQ(item, 1);
    EXPECT_NE(terminal.output.find("Duplicated 'a' HotKey detected !!!"), std::string::npos);
}

// A screen, item or description that cannot be had answers its status and
// leaves the screen as it was: no half-added item, nothing held (the leak
// check of the program sees a block kept), and the screen still works after.
TEST_F(Selection, WithoutMemoryNothingIsHalfMade)
{
    // With one allocation spared, the border colours are granted before the panel colours fail.
    // The start must then give the first block back and leave both pointers null.
    for (u32 spared : {0u, 1u}) { // the border colours refused, then the panel colours
        SCOPED_TRACE(spared);
        SelectionScreen screen;
        {
            zkt::sim::HeapShortage shortage(2 * sizeof(u32), spared);
            EXPECT_EQ(OrvuInitializeSelectionScreen(&screen), ORVU_ALLOCATION_FAILED);
        }
        EXPECT_EQ(screen.BorderColors, nullptr);
        EXPECT_EQ(screen.PanelColors, nullptr);
        u8 result = 0;
        // A screen whose initialization failed is refused here, before any key is read.
        EXPECT_EQ(OrvuShowSelectionScreen(&screen, &result), ORVU_INVALID_PARAMETER);
    }
    {
        SelectionScreen screen;
        zkt::sim::HeapShortage shortage(2 * sizeof(u32));
        EXPECT_EQ(_OrvuInitializeFileDialogScreen(&screen, 5, 20), ORVU_ALLOCATION_FAILED);
        EXPECT_EQ(screen.PanelColors, nullptr);
    }

    SelectionScreen screen;
    ASSERT_EQ(OrvuInitializeSelectionScreen(&screen), ORVU_SUCCESS);
    AddItems(screen, 1);
    struct Case {
        u32 size;
        STATUS_CODE status;
    } cases[] = {
        {(u32)sizeof(Control), ORVU_INVALID_PARAMETER}, // the item's control
        {(u32)sizeof(SelectionItem), ORVU_ALLOCATION_FAILED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        // A marker value: a failed add must not write an index, or the caller could go on to use
        // an item that does not exist.
        u8 index = 0xEE;
        {
            // Limited to this block, so memory is available again when the screen is checked and
            // used below.
            zkt::sim::HeapShortage shortage(c.size);
            EXPECT_EQ(OrvuAddSelectionScreenItem(&screen, "Lost", 1, 'L', &index), c.status);
        }
        EXPECT_EQ(index, 0xEE);
        EXPECT_EQ(screen.Count, 1u);
        EXPECT_EQ(screen.CurrentItem, 0u);
    }
    char text[] = "A description";
    {
        zkt::sim::HeapShortage shortage(ORVU_SELECTION_TEXT_SIZE);
        EXPECT_EQ(OrvuSetSelectionItemExtendedDescription(&screen, 0, text), ORVU_ALLOCATION_FAILED);
    }
    EXPECT_EQ(screen.Items->Description, nullptr);
    u8 index = 0;
    EXPECT_EQ(OrvuAddSelectionScreenItem(&screen, "Kept", 0, 'K', &index), ORVU_SUCCESS);
    // The failed adds used up no index, so the next item that succeeds directly follows item 0.
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(OrvuSetSelectionItemExtendedDescription(&screen, 1, text), ORVU_SUCCESS);
    OrvuFreeSelectionScreen(&screen);
}

// Without input the screen has to end by itself as Escape and not wait forever. An empty screen,
// set up again after the free, answers the same, so 255 never stands for a chosen item.
TEST_F(Selection, WithoutKeysTheScreenLeavesAsEscape)
{
    SelectionScreen screen;
    OrvuInitializeSelectionScreen(&screen);
    AddItems(screen, 3);
    u8 result = 0;
    ASSERT_EQ(OrvuShowSelectionScreen(&screen, &result), ORVU_SUCCESS);
    EXPECT_EQ(result, 255);
    OrvuFreeSelectionScreen(&screen);
    OrvuInitializeSelectionScreen(&screen);
    ASSERT_EQ(OrvuShowSelectionScreen(&screen, &result), ORVU_SUCCESS);
    EXPECT_EQ(result, 255) << "an empty screen";
    OrvuFreeSelectionScreen(&screen);
    EXPECT_EQ(OrvuShowSelectionScreen(nullptr, &result), ORVU_INVALID_PARAMETER);
}

} // namespace
} // namespace orvu::test
