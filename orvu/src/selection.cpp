// Selection screens: items, descriptions, trigger keys, the window layout,
// scrolling with its marks, the selection loop and the bar layout.
#include <string.h>

#include "library_state.h"
#include "orvu_os.h"
#include "orvu_selection.h"
#include "zel_debug.h"
#include "zel_os.h"

namespace {

// Bounds each walk along the item list: SelectionItemAt follows at most 400 links and ForEachItem
// visits at most 400 items.
constexpr u32 kMostItemsWalked = 400;
// In the bar layout, items from index 50 on are hidden instead of placed.
constexpr u32 kMostBarItems = 50;

// Index 0 is the head of the list. The result is null when the list ends before the index, so
// callers either test it or rely on Count matching the list.
SelectionItem *SelectionItemAt(SelectionScreen *screen, u32 index)
{
    SelectionItem *item = screen->Items;
    for (u32 i = 0; item && i < index && i < kMostItemsWalked; i++)
        item = item->Next;
    return item;
}

// Calls the function with each item and its position, in list order. The link to the next item is
// read after the call, so the function must not free the item it is given.
template <typename Function>
void ForEachItem(SelectionScreen *screen, Function function)
{
    u32 index = 0;
    for (SelectionItem *item = screen->Items; item && index < kMostItemsWalked; item = item->Next, index++)
        function(item, index);
}

u8 ItemIndexOf(SelectionScreen *screen, const Control *control)
{
    // Starting from the current item means that a control not in the list, or a null one, gives
    // the current index, which MoveTo then treats as no move.
    u8 found = screen->CurrentItem;
    ForEachItem(screen, [&](SelectionItem *item, u32 index) {
        if (item->Control == control)
            found = (u8)index;
    });
    return found;
}

// The limit leaves out the terminator, so the destination needs one byte more: a limit of 79 calls
// for 80 bytes.
void SelectionCopyCut(char *destination, const char *text, size_t most)
{
    size_t length = strlen(text);
    if (length > most)
        length = most;
    memcpy(destination, text, length);
    destination[length] = '\0';
}

// Prints text at a cell in the given colours when the cell is on the screen.
void PrintIn(u8 row, u8 column, u32 foreground, u32 background, const char *text, size_t count)
{
    // The colours change even when the position is refused and no text is printed, so a caller
    // that needs the old colours must save them itself.
    OrvuSetForegroundColor(foreground);
    OrvuSetBackgroundColor(background);
    if (OrvuSetCursorPosition(row, column) == ORVU_SUCCESS)
        orvu::PutText(text, count);
}

// Paints one item as a bar padded to its width, in the focus or the normal colours, with the hot
// key's letter picked out when the item is not focused. It paints at the control's stored row and
// column, so a layout must have run first.
void _OrvuDrawSelectionScreenItem(SelectionScreen *screen, SelectionItem *item, bool focused)
{
    OrvuShowCursor(0);
    Control *control = item->Control;
    if (!control->Visible)
        return;
    // Batches nest, and the terminal is written to when the outermost one ends. Items drawn from
    // DrawWindow or MoveTo therefore go out together with the rest of that update.
    orvu::OutputBatch batch;
    u32 width = control->Width;
    // The bar stops before the last column: at column 70 a width of 20 is cut to 79 - 70 = 9. A
    // control at column 79 or beyond gets width 0 and prints nothing.
    if (control->Column + width > ORVU_COLUMNS - 1)
        width = control->Column < ORVU_COLUMNS - 1 ? ORVU_COLUMNS - 1 - control->Column : 0;
    if (width > 78)
        width = 78;
    char line[ORVU_COLUMNS + 1];
    // PadText returns the length of the text without its padding, so the hot key search below does
    // not run into the blanks.
    const size_t length = orvu::PadText(line, control->Text, sizeof(control->Text), width);
    const u32 foreground = focused ? control->FocusForeground : control->Foreground;
    const u32 background = focused ? control->FocusBackground : control->Background;
    // A position equal to the width means that no letter is to be picked out. A focused item keeps
    // this value and is painted in one piece.
    size_t hot = width;
    if (screen->HotKeys && item->HotKey && !focused) {
        const char key = OrvuCharToLower((char)item->HotKey);
        for (size_t i = 0; i < length; i++) {
            if (OrvuCharToLower(line[i]) == key) {
                hot = i;
                break;
            }
        }
    }
    // PrintIn leaves its own colours current, so the ones in force before are kept here and set
    // again at the end.
    const u32 saved_foreground = Global_CurrentForegroundColor;
    const u32 saved_background = Global_CurrentBackgroundColor;
    if (hot >= width) {
        PrintIn(control->Row, control->Column, foreground, background, line, width);
    } else {
        // The bar is printed in three pieces around the letter. For "Exit" with hot key x and
        // width 10, the letter is at 1, so the pieces are 1, 1 and 8 characters long.
        PrintIn(control->Row, control->Column, foreground, background, line, hot);
        PrintIn(control->Row, (u8)(control->Column + hot), OrvuGetColorSchemeHotkeyTextColor(),
                OrvuGetColorSchemeHotkeyBackgroundColor(), line + hot, 1);
        PrintIn(control->Row, (u8)(control->Column + hot + 1), foreground, background, line + hot + 1,
                width - hot - 1);
    }
    OrvuSetForegroundColor(saved_foreground);
    OrvuSetBackgroundColor(saved_background);
}

void DrawDescription(SelectionScreen *screen, SelectionItem *item)
{
    if (!item->Description)
        return;
    orvu::OutputBatch batch;
    PrintIn(screen->DescriptionRow, screen->DescriptionColumn, screen->DescriptionForeground,
            screen->DescriptionBackground, item->Description, strlen(item->Description));
}

// Blanks the description in the screen's own colours, over as many cells as its text has. It has
// to run with the old item before the new description is drawn, since a shorter text would leave
// the end of a longer one standing.
void EraseDescription(SelectionScreen *screen, SelectionItem *item)
{
    if (!item->Description)
        return;
    char blanks[ORVU_COLUMNS + 1];
    size_t count = strlen(item->Description);
    if (count > ORVU_COLUMNS)
        count = ORVU_COLUMNS;
    memset(blanks, ' ', count);
    orvu::OutputBatch batch;
    PrintIn(screen->DescriptionRow, screen->DescriptionColumn, screen->Foreground, screen->Background, blanks,
            count);
}

// With a shadow the box's last row belongs to the shadow, so the frame's lower edge is one row
// higher.
u8 FrameBottom(const SelectionScreen *screen)
{
    return screen->Box.Shadow ? (u8)(screen->Box.Bottom - 1) : screen->Box.Bottom;
}

// Shows at the top and bottom of a scrolling list whether more items lie beyond it. The dashes are
// as wide as the arrows, so they overwrite an arrow that no longer applies.
void DrawScrollMarks(SelectionScreen *screen)
{
    if (!screen->Scrolling || screen->Count == 0)
        return;
    const BoxRecord &box = screen->Box;
    // Centres the three characters: with Left 10 and Right 40 the column is 10 + 15 - 1 = 24, so
    // the mark covers 24 to 26.
    const u8 column = (u8)(box.Left + (box.Right - box.Left) / 2 - 1);
    const bool first_visible = SelectionItemAt(screen, 0)->Control->Visible;
    const bool last_visible = SelectionItemAt(screen, screen->Count - 1)->Control->Visible;
    const u32 foreground = OrvuGetColorSchemeForeground();
    const u32 background = OrvuGetColorSchemeBackground();
    orvu::OutputBatch batch;
    PrintIn((u8)(box.Top + 1), column, foreground, background, first_visible ? "---" : " /\\", 3);
    PrintIn((u8)(FrameBottom(screen) - 1), column, foreground, background, last_visible ? "---" : " \\/", 3);
}

// Paints each item without focus, so the caller has to draw the current item again as focused
// afterwards. For a full screen the frame is left out here because the layout has already drawn
// it.
void DrawWindow(SelectionScreen *screen)
{
    orvu::OutputBatch batch;
    if (screen->Border && !screen->FullScreen)
        OrvuDrawBox(&screen->Box);
    ForEachItem(screen, [&](SelectionItem *item, u32) { _OrvuDrawSelectionScreenItem(screen, item, false); });
    DrawScrollMarks(screen);
}

// Makes the target item visible: the first visible row when moving up to
// it, the last when moving down.
bool _OrvuSelectionScroll(SelectionScreen *screen, u32 target)
{
    if (!screen->Scrolling)
        return false;
    // With 5 rows and the first visible item 0, target 7 gives first = 7 - 5 + 1 = 3, so items 3
    // to 7 show. Going back up to target 2 then gives first = 2. A target already in view returns
    // false and nothing needs redrawing.
    const u32 rows = screen->VisibleRows;
    u32 first = screen->FirstVisible;
    if (target < first)
        first = target;
    else if (target >= first + rows)
        first = target - rows + 1;
    else
        return false;
    screen->FirstVisible = (u8)first;
    ForEachItem(screen, [&](SelectionItem *item, u32 index) {
        Control *control = item->Control;
        // Items that scroll out keep their old row, which does no harm as hidden items are not
        // drawn. The true result tells the caller to call DrawWindow.
        control->Visible = index >= first && index < first + rows;
        if (control->Visible)
            control->Row = (u8)(screen->ItemTop + (index - first));
    });
    return true;
}

// Lays out and draws the window and its items.
void _OrvuDrawSelectionScreenBox(SelectionScreen *screen)
{
    orvu::OutputBatch batch;
    const u32 count = screen->Count;
    const u8 rows = Global_MaxRows;
    // A list that is just one item too long is shown whole instead of scrolled: with 10 visible
    // rows, 11 items all show and 12 scroll. Testing the count first keeps count - 1 from wrapping
    // round on an empty list.
    screen->Scrolling = screen->VisibleRows && count > 1 && screen->VisibleRows < count - 1;
    screen->FirstVisible = 0;
    const u32 item_rows = screen->Scrolling ? screen->VisibleRows : count;
    screen->ItemRows = (u8)item_rows;

    u32 text_width = 0;
    ForEachItem(screen, [&](SelectionItem *item, u32) {
        const u32 length = (u32)strlen(item->Control->Text);
        if (length > text_width)
            text_width = length;
    });
    // The title needs a column of space on each side, so it can widen the window beyond its
    // longest item. The minimum width applies to windows, not to full screens.
    const u32 title_length = (u32)strlen(screen->Title);
    if (title_length + 2 > text_width)
        text_width = title_length + 2;
    if (!screen->FullScreen && screen->MinimumWidth > text_width)
        text_width = screen->MinimumWidth;
    if (text_width > 79)
        text_width = 79;

    BoxRecord &box = screen->Box;
    // The box is built afresh on each layout, so nothing from an earlier one, such as a title or a
    // shadow, carries over.
    memset(&box, 0, sizeof(box));
    int top, left, width = (int)text_width, height = (int)item_rows;
    const bool panel = screen->Border && screen->Panel && !screen->FullScreen;
    if (screen->FullScreen) {
        screen->Shadow = 0;
        // OrvuClearScreen erases in the current colours, so the screen's own must be set before
        // it.
        OrvuSetForegroundColor(screen->Foreground);
        OrvuSetBackgroundColor(screen->Background);
        OrvuClearScreen();
        if (screen->Border && rows > 0) {
            // The full-screen frame is a separate box along the edges of the screen. The screen's
            // own box then serves to place the items and the scroll marks.
            BoxRecord whole = {};
            whole.Bottom = (u8)(rows - 1);
            whole.Right = ORVU_COLUMNS - 1;
            whole.Fill = 1;
            whole.FillColor = screen->Background;
            whole.FrameColors = screen->BorderColors;
            OrvuDrawBox(&whole);
        }
        left = screen->Centered ? (ORVU_COLUMNS - width) / 2 : screen->Left;
        top = screen->Centered ? (rows - height) / 2 : screen->Top;
        // The window's outline (for the scroll marks) is not drawn here.
        width += 2;
        height += screen->Scrolling ? 3 : 1;
    } else {
        if (panel) {
            // A panel takes two rows and two columns on each side, a plain border one.
            height += 4;
            width += 4;
        } else if (screen->Border) {
            height += 2;
            width += 2;
        }
        if (height > rows)
            height = rows;
        if (width > 79)
            width = 79;
        // Bottom and Right are inclusive, so a size without a shadow is one less. Five items with
        // a border give 5 + 2 - 1 = 6, that is, seven rows from Top to Bottom. With a shadow, the
        // extra row and column hold it.
        if (!screen->Shadow) {
            width--;
            height--;
        }
        // Makes room for the two mark rows. Without a border, two more rows are needed where the
        // frame would have been; for 5 rows and no shadow both cases come to 8.
        if (screen->Scrolling)
            height += screen->Border ? 2 : 4;
        if (screen->Centered) {
            left = (ORVU_COLUMNS - width) / 2;
            // The offset lifts a centred window by half its value: with 25 rows, height 9 and
            // offset 4, top is 12 / 2 = 6 instead of 16 / 2 = 8. If the offset does not fit, the
            // window is centred without it.
            const int lifted = rows - height - screen->VerticalOffset;
            top = screen->VerticalOffset && lifted >= 0 ? lifted / 2 : (rows - height) / 2;
        } else {
            top = screen->Top;
            left = screen->Left;
        }
    }
    // Makes up for the row that the upper mark adds to ItemTop below, so the first item stays
    // where it would be without scrolling, unless the window is already at the top edge.
    if (screen->Scrolling && top > 0)
        top--;
    // Negative values must go before the casts to u8, where -1 would turn into 255.
    if (top < 0)
        top = 0;
    if (left < 0)
        left = 0;
    box.Top = (u8)top;
    box.Left = (u8)left;
    box.Bottom = (u8)(top + height);
    box.Right = (u8)(left + width);
    box.Fill = 1;
    box.FillColor = screen->Background;
    box.Shadow = screen->Shadow;
    // The box points at the title inside the screen and does not copy it, so the screen has to
    // outlive the use of the box.
    box.Title = screen->Title[0] ? screen->Title : nullptr;
    box.FrameColors = screen->BorderColors;
    box.PanelColors = panel ? screen->PanelColors : nullptr;

    // Items start below the frame, the panel's edge if there is one, and the upper scroll mark.
    // With the box at row 5, a panel and scrolling, that is 5 + 2 + 1 = 8.
    screen->ItemTop = (u8)(box.Top + (panel ? 2 : 1) + (screen->Scrolling ? 1 : 0));
    screen->ItemLeft = (u8)(box.Left + (panel ? 2 : 1));
    // Colour pairs hold the background at 0 and the foreground at 1.
    const u32 item_foreground = panel ? screen->PanelColors[1] : screen->Foreground;
    const u32 item_background = panel ? screen->PanelColors[0] : screen->Background;
    SelectionItem *previous = nullptr;
    ForEachItem(screen, [&](SelectionItem *item, u32 index) {
        Control *control = item->Control;
        control->Value = index;
        control->Foreground = item_foreground;
        control->Background = item_background;
        // The first and last controls point to themselves, so the chain has no null ends.
        control->Up = previous ? previous->Control : control;
        control->Down = item->Next ? item->Next->Control : control;
        control->EnterAction = _OrvuMessageBoxSelectAction;
        // Row 0 or column 0 stands for a control that has not been placed yet. One with both set
        // keeps its place.
        if (control->Row == 0 || control->Column == 0) {
            control->Row = (u8)(screen->ItemTop + index);
            control->Column = screen->ItemLeft;
        }
        // Narrow items are widened to the window's text width, so the focus bar has the same
        // length on each of them. Wider controls keep their width.
        if (control->Width < text_width)
            control->Width = (u8)text_width;
        control->Visible = index < item_rows;
        previous = item;
    });
    DrawWindow(screen);
}

void MoveTo(SelectionScreen *screen, u32 target)
{
    SelectionItem *old_item = SelectionItemAt(screen, screen->CurrentItem);
    SelectionItem *new_item = SelectionItemAt(screen, target);
    // Moving to the current item does nothing, so pressing Up on the first item or Down on the
    // last causes no output.
    if (!old_item || !new_item || target == screen->CurrentItem)
        return;
    orvu::OutputBatch batch;
    // The old item is cleaned up while CurrentItem and its row still stand, before scrolling gives
    // rows new items. The new item is drawn last because DrawWindow would paint over its focus.
    EraseDescription(screen, old_item);
    _OrvuDrawSelectionScreenItem(screen, old_item, false);
    screen->CurrentItem = (u8)target;
    if (_OrvuSelectionScroll(screen, target))
        DrawWindow(screen);
    DrawDescription(screen, new_item);
    _OrvuDrawSelectionScreenItem(screen, new_item, true);
}

// The Ascii flag keeps printable and special keys apart even when their codes are equal. Printable
// keys match without regard to case, special keys by their exact code.
bool KeyMatches(const KeyStroke &key, const KeyStroke &trigger)
{
    if (key.Ascii != trigger.Ascii)
        return false;
    if (key.Ascii)
        return OrvuCharToLower((char)key.Code) == OrvuCharToLower((char)trigger.Code);
    return key.Code == trigger.Code;
}

// Runs the screen until a key ends it. The result is either the index of the chosen item or one of
// the ORVU_SELECTION codes. A layout must have placed the controls first.
u8 _OrvuSelectionScreenBegin(SelectionScreen *screen)
{
    if (screen->Count == 0 || !screen->Items) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FAILURES, "Error: Current selection item is invalid!");
        return ORVU_SELECTION_ESCAPE;
    }
    if (screen->CurrentItem >= screen->Count)
        screen->CurrentItem = 0;
    // Brings a preselected item into view when it lies below the first rows. The bar layout turns
    // Scrolling off, so it passes through here without a redraw.
    if (_OrvuSelectionScroll(screen, screen->CurrentItem))
        DrawWindow(screen);
    SelectionItem *current = SelectionItemAt(screen, screen->CurrentItem);
    if (!current || !current->Control) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FAILURES, "Error: Current 'Control' is invalid!");
        return ORVU_SELECTION_ESCAPE;
    }
    {
        // The block ends the batch before the loop, so the focused item reaches the terminal
        // before the wait for a key.
        orvu::OutputBatch batch;
        DrawDescription(screen, current);
        _OrvuDrawSelectionScreenItem(screen, current, true);
    }
    // Taken once before the loop, so the number of items is expected to stay the same while the
    // screen runs, also across trigger actions.
    const u32 last = screen->Count - 1;
    for (;;) {
        // Looked up again on each turn because the last key may have moved the current item.
        current = SelectionItemAt(screen, screen->CurrentItem);
        KeyStroke key = {0, 0};
        OrvuWaitForKeyPress(&key);
        // Without a keyboard the wait brings no key, and the loop would go round forever.
        if (key.Code == 0 && !OrvuIsKeyboardAvailable())
            return ORVU_SELECTION_ESCAPE;
        // Enter is tested before the triggers, so a trigger registered for it does not run.
        if (key.Code == ORVU_KEY_ENTER) {
            EraseDescription(screen, current);
            return screen->CurrentItem;
        }
        if (!key.Ascii) {
            // A page is one row less than the window, so one item stays in view as a landmark: 10
            // visible rows move by 9. When all items fit, a page reaches the first or last one.
            const u32 page = screen->VisibleRows && screen->VisibleRows < screen->Count ? screen->VisibleRows - 1u
                                                                                        : screen->Count - 1u;
            u32 target = screen->CurrentItem;
            bool moved = true;
            switch (key.Code) {
            case ORVU_KEY_UP:
                target = target > 0 ? target - 1 : 0;
                break;
            case ORVU_KEY_DOWN:
                target = target < last ? target + 1 : last;
                break;
            case ORVU_KEY_PAGE_UP:
                target = target > page ? target - page : 0;
                break;
            case ORVU_KEY_PAGE_DOWN:
                // With 20 items, a page of 9 and item 15 current, 24 is past the end and the
                // target becomes 19.
                target = target + page < last ? target + page : last;
                break;
            case ORVU_KEY_LEFT:
                // Left and Right follow the links between controls, which the bar layout sets,
                // while Up and Down go by index.
                target = ItemIndexOf(screen, current->Control->Left);
                break;
            case ORVU_KEY_RIGHT:
                target = ItemIndexOf(screen, current->Control->Right);
                break;
            default:
                moved = false;
                break;
            }
            if (moved) {
                MoveTo(screen, target);
                // A movement key is used up here even if nothing moved, so a trigger registered
                // for one of these keys does not run.
                continue;
            }
        }
        bool triggered = false;
        // The first matching slot wins, so a key registered twice runs the action registered
        // first.
        for (u32 i = 0; i < screen->TriggerCount && i < ORVU_SELECTION_TRIGGER_COUNT; i++) {
            if (!KeyMatches(key, screen->TriggerKeys[i]))
                continue;
            // A trigger without an action still counts as handled, and with TrapFlag set it simply
            // closes the screen.
            if (screen->TriggerActions[i])
                screen->TriggerActions[i](screen->TriggerContexts[i], screen->CurrentItem);
            triggered = true;
            break;
        }
        if (triggered) {
            // TrapFlag is read after the action has run, so an action that sets it closes the
            // screen with that same key.
            if (screen->TrapFlag)
                return ORVU_SELECTION_ESCAPE;
            continue;
        }
        // Tested after the triggers, so a trigger registered for Escape takes the place of closing
        // the screen.
        if (key.Code == ORVU_KEY_ESCAPE)
            return ORVU_SELECTION_ESCAPE;
        if (key.Code == 82)
            return ORVU_SELECTION_REFRESH;
        if (screen->HotKeys && key.Ascii) {
            int chosen = -1;
            ForEachItem(screen, [&](SelectionItem *item, u32 index) {
                // The walk cannot stop early, so the test of chosen keeps the first item when
                // several share a hot key. The item is chosen at once, without moving the focus to
                // it.
                if (chosen < 0 && item->HotKey &&
                    OrvuCharToLower((char)item->HotKey) == OrvuCharToLower((char)key.Code))
                    chosen = (int)index;
            });
            if (chosen >= 0)
                return (u8)chosen;
        }
    }
}

// Fills one slot across four parallel arrays. The limit is tested before anything is written, so a
// refused trigger leaves the screen as it was.
STATUS_CODE RegisterTrigger(SelectionScreen *screen, SelectionTriggerAction action, u8 key, u8 ascii,
                            void *context)
{
    if (!screen)
        return ORVU_INVALID_PARAMETER;
    if (screen->TriggerCount >= ORVU_SELECTION_TRIGGER_COUNT)
        return ORVU_OUT_OF_RANGE;
    const u32 slot = screen->TriggerCount++;
    screen->TriggerActions[slot] = action;
    screen->TriggerKeys[slot].Code = key;
    screen->TriggerKeys[slot].Ascii = ascii;
    screen->TriggerContexts[slot] = context;
    return ORVU_SUCCESS;
}

// Switches a border or panel and, when on, sets its pair (255 takes the
// scheme's colour).
STATUS_CODE EnablePart(u8 *flag, u32 *pair, u8 on, u32 foreground, u32 background, u32 scheme_foreground,
                       u32 scheme_background)
{
    // The pair is missing when the screen was freed or its set-up failed; the flag is then left
    // alone too.
    if (!pair)
        return ORVU_INVALID_PARAMETER;
    *flag = on;
    if (on) {
        pair[0] = background == 255 ? scheme_background : background;
        pair[1] = foreground == 255 ? scheme_foreground : foreground;
    }
    return ORVU_SUCCESS;
}

// An item owns its control and its description. It must be out of the list, or the whole list
// about to go, before this is called.
void FreeItem(SelectionItem *item)
{
    ZelFreeMemory(item->Control);
    ZelFreeMemory(item->Description);
    ZelFreeMemory(item);
}

} // namespace

// Overwrites the whole structure without looking at it, so calling it on a screen that still has
// items would lose them and both colour pairs; free such a screen first. The scheme's colours are
// copied, so a later change of scheme does not reach this screen.
STATUS_CODE OrvuInitializeSelectionScreen(SelectionScreen *screen)
{
    if (!screen)
        return ORVU_INVALID_PARAMETER;
    memset(screen, 0, sizeof(*screen));
    const ColorScheme &scheme = *OrvuGetCurrentColorScheme();
    screen->Reserved = 1;
    screen->Centered = 1;
    screen->Border = scheme.BoxBorders;
    screen->Panel = scheme.Panels;
    screen->Shadow = scheme.Shadows;
    // The last row but one, 23 on a 25-row screen. It follows the screen mode in force at this
    // moment, so the mode has to be set before. Line mode has no rows and gives 0.
    screen->DescriptionRow = Global_MaxRows >= 2 ? (u8)(Global_MaxRows - 2) : 0;
    screen->DescriptionColumn = 2;
    screen->BorderColors = (u32 *)ZelAllocateMemory(2 * sizeof(u32));
    screen->PanelColors = (u32 *)ZelAllocateMemory(2 * sizeof(u32));
    if (!screen->BorderColors || !screen->PanelColors) {
        // If either pair is missing, both are given up, and the null pointers make
        // OrvuShowSelectionScreen refuse the screen.
        ZelFreeMemory(screen->BorderColors);
        ZelFreeMemory(screen->PanelColors);
        screen->BorderColors = screen->PanelColors = nullptr;
        return ORVU_ALLOCATION_FAILED;
    }
    screen->BorderColors[0] = scheme.BoxBorderBackground;
    screen->BorderColors[1] = scheme.BoxBorderForeground;
    screen->PanelColors[0] = scheme.PanelBackground;
    screen->PanelColors[1] = scheme.PanelText;
    screen->Foreground = screen->DescriptionForeground = scheme.Foreground;
    screen->Background = screen->DescriptionBackground = scheme.Background;
    return ORVU_SUCCESS;
}

// Appends an item with a control of its own and reports its index, which equals the count before
// the call. The text is copied and cut at 79 characters. Nothing is drawn until the screen is
// shown.
STATUS_CODE OrvuAddSelectionScreenItem(SelectionScreen *screen, const char *text, u8 make_current, u8 hot_key,
                                       u8 *index)
{
    if (!screen || !text)
        return ORVU_INVALID_PARAMETER;
    Control *control = (Control *)ZelAllocateMemory(sizeof(Control));
    if (!control)
        return ORVU_INVALID_PARAMETER;
    OrvuInitializeControl(control, ORVU_CONTROL_SELECTABLE, 1);
    SelectionCopyCut(control->Text, text, 79);
    control->Width = (u8)strlen(control->Text);
    control->HotKey = hot_key;
    control->Value = screen->Count;
    SelectionItem *item = (SelectionItem *)ZelAllocateMemory(sizeof(SelectionItem));
    if (!item) {
        ZelFreeMemory(control);
        return ORVU_ALLOCATION_FAILED;
    }
    // Next and Description are not set here, so the end of the list and an absent description rest
    // on ZelAllocateMemory handing out zeroed memory.
    item->Control = control;
    item->HotKey = hot_key;
    // Walking the links and not the items lets the first item be added to an empty list in the
    // same way as any other.
    SelectionItem **tail = &screen->Items;
    while (*tail)
        tail = &(*tail)->Next;
    *tail = item;
    const u32 added = screen->Count++;
    if (make_current)
        screen->CurrentItem = (u8)added;
    if (index)
        *index = (u8)added;
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuSetSelectionItemExtendedDescription(SelectionScreen *screen, u8 index, char *text)
{
    if (!screen || !text || index >= screen->Count)
        return ORVU_INVALID_PARAMETER;
    SelectionItem *item = SelectionItemAt(screen, index);
    if (!item)
        return ORVU_INVALID_PARAMETER;
    // The buffer is allocated once and used again when the description is replaced.
    if (!item->Description) {
        item->Description = (char *)ZelAllocateMemory(ORVU_SELECTION_TEXT_SIZE);
        if (!item->Description)
            return ORVU_ALLOCATION_FAILED;
    }
    // A text over 79 characters is cut in the caller's own buffer, so it must be writable and not
    // a string literal.
    if (strlen(text) > 79)
        text[79] = '\0';
    SelectionCopyCut(item->Description, text, 79);
    return ORVU_SUCCESS;
}

// Returns the item's own text, not its extended description. The destination needs 79 bytes, and a
// text of 79 characters is refused, not cut.
STATUS_CODE OrvuGetSelectionItemDescription(SelectionScreen *screen, u8 index, char *destination)
{
    if (!screen || !destination || index >= screen->Count)
        return ORVU_INVALID_PARAMETER;
    SelectionItem *item = SelectionItemAt(screen, index);
    if (!item || strlen(item->Control->Text) > 78)
        return ORVU_INVALID_PARAMETER;
    SelectionCopyCut(destination, item->Control->Text, 78);
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuSetSelectionScreenTitle(SelectionScreen *screen, const char *text)
{
    if (!screen || !text)
        return ORVU_INVALID_PARAMETER;
    SelectionCopyCut(screen->Title, text, 79);
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuSetSelectionScreenItem(SelectionScreen *screen, u8 index)
{
    if (!screen || index >= screen->Count)
        return ORVU_INVALID_PARAMETER;
    // Sets the index without drawing. OrvuShowSelectionScreen puts the focus on this item when it
    // next runs.
    screen->CurrentItem = index;
    return ORVU_SUCCESS;
}

// The item still belongs to the screen, and the pointer is good until the item is deleted or the
// screen is freed.
SelectionItem *OrvuGetSelectionScreenItem(SelectionScreen *screen, u8 index)
{
    if (!screen || index >= screen->Count)
        return nullptr;
    return SelectionItemAt(screen, index);
}

u32 OrvuGetSelectionScreenItemCount(SelectionScreen *screen)
{
    return screen ? screen->Count : 0;
}

STATUS_CODE OrvuDeleteSelectionScreenItem(SelectionScreen *screen, u8 index)
{
    if (!screen || index >= screen->Count)
        return ORVU_INVALID_PARAMETER;
    // Holding the link that leads to the item lets the first item be unlinked like the others.
    SelectionItem **link = &screen->Items;
    for (u32 i = 0; *link && i < index; i++)
        link = &(*link)->Next;
    SelectionItem *item = *link;
    if (!item)
        return ORVU_INVALID_PARAMETER;
    *link = item->Next;
    FreeItem(item);
    screen->Count--;
    // Values are positions, so those behind the gap move down by one. The layouts set Up and Down
    // again at the next show.
    ForEachItem(screen, [](SelectionItem *rest, u32 i) { rest->Control->Value = i; });
    // Deleting the last of 3 items while it is current leaves 2 and makes item 1 current. An empty
    // screen goes back to 0.
    if (screen->CurrentItem >= screen->Count)
        screen->CurrentItem = screen->Count ? (u8)(screen->Count - 1) : 0;
    return ORVU_SUCCESS;
}

// Releases what the screen owns, not the structure itself, which stays with the caller. It has to
// be initialised again before it can be shown.
STATUS_CODE OrvuFreeSelectionScreen(SelectionScreen *screen)
{
    if (!screen)
        return ORVU_INVALID_PARAMETER;
    SelectionItem *item = screen->Items;
    while (item) {
        // Read before the item is freed, as the link lies inside it.
        SelectionItem *next = item->Next;
        FreeItem(item);
        item = next;
    }
    screen->Items = nullptr;
    ZelFreeMemory(screen->BorderColors);
    ZelFreeMemory(screen->PanelColors);
    screen->BorderColors = screen->PanelColors = nullptr;
    screen->Count = 0;
    screen->CurrentItem = 0;
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuEnableSelectionHotKeys(SelectionScreen *screen, u8 on)
{
    if (!screen)
        return ORVU_INVALID_PARAMETER;
    // The flag governs both the highlighted letters and whether the loop accepts hot keys.
    screen->HotKeys = on;
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuEnableSelectionScreenBorder(SelectionScreen *screen, u8 on, u32 foreground, u32 background)
{
    if (!screen)
        return ORVU_INVALID_PARAMETER;
    return EnablePart(&screen->Border, screen->BorderColors, on, foreground, background,
                      OrvuGetColorSchemeBoxBorderForeground(), OrvuGetColorSchemeBoxBorderBackground());
}

STATUS_CODE OrvuEnableSelectionScreenPanel(SelectionScreen *screen, u8 on, u32 foreground, u32 background)
{
    if (!screen)
        return ORVU_INVALID_PARAMETER;
    return EnablePart(&screen->Panel, screen->PanelColors, on, foreground, background, OrvuGetColorSchemePanelText(),
                      OrvuGetColorSchemePanelBackground());
}

// Takes the background before the foreground, the other way round from the border and panel calls.
STATUS_CODE OrvuSetSelectionScreenAppearance(SelectionScreen *screen, u8 full_screen, u8 use_scheme, u32 background,
                                             u32 foreground)
{
    if (!screen)
        return ORVU_INVALID_PARAMETER;
    screen->FullScreen = full_screen;
    if (use_scheme) {
        screen->Background = OrvuGetColorSchemeBackground();
        screen->Foreground = OrvuGetColorSchemeForeground();
    } else {
        screen->Background = background;
        screen->Foreground = foreground;
    }
    ForEachItem(screen, [&](SelectionItem *item, u32) {
        item->Control->Foreground = screen->Foreground;
        item->Control->Background = screen->Background;
    });
    // Full screens have no shadow. Going back to a window later does not switch it on again.
    if (full_screen)
        screen->Shadow = 0;
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuSetSelectionExtendedDescriptionColors(SelectionScreen *screen, u32 foreground, u32 background)
{
    if (!screen || foreground > 15)
        return ORVU_INVALID_PARAMETER;
    // These colours are for drawing the description; erasing it uses the screen's own.
    screen->DescriptionForeground = foreground;
    screen->DescriptionBackground = background;
    return ORVU_SUCCESS;
}

// The limits are those of the current screen mode. In line mode there are no rows, so each
// position is refused.
STATUS_CODE OrvuSetSelectionDescriptionPosition(SelectionScreen *screen, u8 row, u8 column)
{
    if (!screen || column >= ORVU_COLUMNS || row >= Global_MaxRows)
        return ORVU_OUT_OF_RANGE;
    screen->DescriptionRow = row;
    screen->DescriptionColumn = column;
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuRegisterSelectionTriggerKey(SelectionScreen *screen, SelectionTriggerAction action, u8 key,
                                            void *context)
{
    // The 1 marks a printable key, which matches in either case.
    return RegisterTrigger(screen, action, key, 1, context);
}

STATUS_CODE OrvuRegisterSelectionTriggerNonPrintableKey(SelectionScreen *screen, SelectionTriggerAction action,
                                                        u8 key, void *context)
{
    // The 0 marks a special key, whose code must match exactly.
    return RegisterTrigger(screen, action, key, 0, context);
}

STATUS_CODE _OrvuInitializeFileDialogScreen(SelectionScreen *screen, u8 visible_rows, u8 minimum_width)
{
    const STATUS_CODE status = OrvuInitializeSelectionScreen(screen);
    if (status != ORVU_SUCCESS)
        return status;
    // A row limit lets a long list scroll, and the minimum width keeps the window from shrinking
    // to short names.
    screen->VisibleRows = visible_rows;
    screen->MinimumWidth = minimum_width;
    return ORVU_SUCCESS;
}

// Draws the window, then blocks until the loop ends. The status is success even if the user
// pressed Escape, so the caller has to look at the result.
STATUS_CODE OrvuShowSelectionScreen(SelectionScreen *screen, u8 *result)
{
    if (!screen || !result || !screen->BorderColors || !screen->PanelColors)
        return ORVU_INVALID_PARAMETER;
    _OrvuDrawSelectionScreenBox(screen);
    *result = _OrvuSelectionScreenBegin(screen);
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuShowSelectionScreenAsBar(SelectionScreen *screen, u8 *result)
{
    // The bar draws no box, so it can do without the border colours.
    if (!screen || !result || !screen->PanelColors)
        return ORVU_INVALID_PARAMETER;
    const bool borders = OrvuGetCurrentColorScheme()->ScreenBorders;
    // With screen borders the bar moves to row 1 and its panel covers columns 1 to 78, which
    // leaves the frame untouched.
    const u8 row = borders ? 1 : 0;
    {
        // The batch ends with this block, so the bar is on the terminal before the loop starts to
        // wait for keys.
        orvu::OutputBatch batch;
        if (screen->Panel) {
            char blanks[ORVU_COLUMNS];
            memset(blanks, ' ', sizeof(blanks));
            PrintIn(row, borders ? 1 : 0, screen->PanelColors[1], screen->PanelColors[0], blanks,
                    borders ? 78 : ORVU_COLUMNS);
        }
        // Scrolling left over from a window layout would make the loop redraw the bar as a window.
        screen->Scrolling = 0;
        screen->FirstVisible = 0;
        u32 column = 1;
        Control *previous = nullptr;
        const u32 foreground = screen->Panel ? screen->PanelColors[1] : screen->Foreground;
        const u32 background = screen->Panel ? screen->PanelColors[0] : screen->Background;
        ForEachItem(screen, [&](SelectionItem *item, u32 index) {
            Control *control = item->Control;
            if (index >= kMostBarItems) {
                control->Visible = 0;
                return;
            }
            control->Value = index;
            control->Row = row;
            // Items start at column 1 with two columns between them, so "File" and "Edit" stand at
            // 1 and 7. One past the right edge is put in column 79, where its width comes out as 0
            // and it is not drawn.
            control->Column = (u8)(column < ORVU_COLUMNS ? column : ORVU_COLUMNS - 1);
            control->Width = (u8)strlen(control->Text);
            control->Foreground = foreground;
            control->Background = background;
            control->Up = control->Down = control;
            control->Left = previous ? previous : control;
            // Points to itself until the next item replaces the link, so Right on the last item
            // stays put.
            control->Right = control;
            if (previous)
                previous->Right = control;
            control->EnterAction = _OrvuMessageBoxSelectAction;
            control->Visible = 1;
            column += control->Width + 2u;
            previous = control;
        });
        ForEachItem(screen, [&](SelectionItem *item, u32) { _OrvuDrawSelectionScreenItem(screen, item, false); });
    }
    *result = _OrvuSelectionScreenBegin(screen);
    return ORVU_SUCCESS;
}

// Sends the shadow screen to the terminal again. A copy is used because OrvuRestoreScreen writes
// each cell back into the shadow screen while it reads its image.
void _OrvuRefreshScreen(void)
{
    ScreenImage *image = (ScreenImage *)ZelAllocateMemory(sizeof(ScreenImage));
    if (!image)
        return;
    // Restoring leaves the colours of the last painted cell in force, so the current ones are kept
    // and set again afterwards.
    const u32 foreground = Global_CurrentForegroundColor;
    const u32 background = Global_CurrentBackgroundColor;
    orvu::OutputBatch batch;
    OrvuSaveScreen(image);
    OrvuRestoreScreen(image);
    OrvuSetForegroundColor(foreground);
    OrvuSetBackgroundColor(background);
    ZelFreeMemory(image);
}
