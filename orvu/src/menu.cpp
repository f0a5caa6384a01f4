// Menus built from a table of rows, masked menus, and the description box
// under a menu.
#include <string.h>

#include "library_state.h"
#include "orvu_message.h"
#include "orvu_os.h"
#include "orvu_selection.h"
#include "zel_os.h"

namespace {

bool IsEndRow(const MenuItem &row)
{
    return !row.Text || strcmp(row.Text, "End") == 0;
}

void DrawDescriptionBox(u8 top, const char *title)
{
    BoxRecord box = {};
    box.Top = top;
    box.Left = 2;
    box.Bottom = (u8)(OrvuGetLastUsableScreenRow() - 1);
    box.Right = 78;
    box.UseScheme = 1;
    box.Title = title;
    OrvuDrawBox(&box);
}

} // namespace

STATUS_CODE OrvuDrawMenuItemDescriptionBox(const char *title)
{
    const u8 last = OrvuGetLastUsableScreenRow();
    BoxRecord box = {};
    box.Top = (u8)(last - (OrvuGetCurrentColorScheme()->Shadows ? 4 : 3));
    box.Left = 2;
    box.Bottom = (u8)(last - 1);
    box.Right = 78;
    box.UseScheme = 1;
    box.Title = title;
    return OrvuDrawBox(&box);
}

void OrvuCreateMenuScreen(SelectionScreen *screen, const char *title, const MenuItem *table, u8 *item,
                          u8 with_descriptions)
{
    if (!screen || !table || !item)
        return;
    if (with_descriptions)
        OrvuClearScreenApp();
    if (OrvuInitializeSelectionScreen(screen) != ORVU_SUCCESS) {
        *item = ORVU_SELECTION_ESCAPE; // nothing was shown, so nothing was chosen
        return;
    }
    screen->HotKeys = 1;
    if (with_descriptions) {
        const u8 last = OrvuGetLastUsableScreenRow();
        OrvuSetSelectionDescriptionPosition(screen, (u8)(last - 2), 3);
        DrawDescriptionBox((u8)(last - 3), "[Action Description]");
        screen->VerticalOffset = 3;
    } else {
        screen->BorderColors[0] = ORVU_BLACK;
    }
    if (title)
        OrvuSetSelectionScreenTitle(screen, title);
    u8 seen[256] = {};
    for (u32 row = 0; !IsEndRow(table[row]) && row < 255; row++) {
        const MenuItem &entry = table[row];
        if (entry.HotKey) {
            const u8 key = (u8)OrvuCharToLower((char)entry.HotKey);
            if (seen[key])
                OrvuShowMessage("Duplicated '%c' HotKey detected !!!", entry.HotKey);
            seen[key] = 1;
        }
        u8 index = 0;
        if (OrvuAddSelectionScreenItem(screen, entry.Text, 0, entry.HotKey, &index) != ORVU_SUCCESS)
            continue;
        if (with_descriptions && entry.Description) {
            char description[ORVU_SELECTION_TEXT_SIZE];
            ZelStringCopySafe(description, sizeof(description), entry.Description, sizeof(description));
            OrvuSetSelectionItemExtendedDescription(screen, index, description);
        }
    }
    OrvuSetSelectionScreenItem(screen, *item);
    u8 result = ORVU_SELECTION_ESCAPE;
    OrvuShowSelectionScreen(screen, &result);
    OrvuFreeSelectionScreen(screen);
    *item = result;
    if (result == ORVU_SELECTION_REFRESH)
        _OrvuRefreshScreen();
}

void OrvuCreateMaskedMenuScreen(SelectionScreen *screen, const char *title, const MenuItem *table, const u8 *mask,
                                u8 *item, u8 with_descriptions)
{
    if (!screen || !table || !mask || !item)
        return;
    u32 rows = 0;
    while (!IsEndRow(table[rows]) && rows < 255)
        rows++;
    MenuItem *shown = (MenuItem *)ZelAllocateMemory((u32)((rows + 1) * sizeof(MenuItem)));
    u8 *row_of = (u8 *)ZelAllocateMemory(rows + 1);
    if (!shown || !row_of) {
        ZelFreeMemory(shown);
        ZelFreeMemory(row_of);
        *item = ORVU_SELECTION_ESCAPE;
        return;
    }
    u32 kept = 0;
    u8 start = 0;
    for (u32 row = 0; row < rows; row++) {
        if (mask[row] != 1)
            continue;
        if (row == *item)
            start = (u8)kept;
        row_of[kept] = (u8)row;
        shown[kept++] = table[row];
    }
    shown[kept].HotKey = 0;
    shown[kept].Text = "End";
    shown[kept].Description = nullptr;
    u8 choice = start;
    OrvuCreateMenuScreen(screen, title, shown, &choice, with_descriptions);
    *item = choice < kept ? row_of[choice] : (u8)ORVU_SELECTION_ESCAPE;
    ZelFreeMemory(shown);
    ZelFreeMemory(row_of);
}
