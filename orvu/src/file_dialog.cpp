// The file dialog: browses directories in a selection screen, enters chosen
// directories, and with F8 asks for a path to be typed.
#include <string.h>

#include "library_state.h"
#include "orvu_convert.h"
#include "orvu_message.h"
#include "zel_os.h"

namespace {

constexpr u32 kResultSize = 1026;
// Item numbers 254 and 255 are the selection screen's own answers.
constexpr u32 kMostEntries = 254;

char g_file_dialog_result[kResultSize];

const char *const kAllButCurrent[] = {"!.", nullptr};

// Directory + name into the destination, cut to its size.
void JoinPath(char *destination, u32 size, const char *directory, const char *name)
{
    destination[0] = '\0';
    ZelStringCopySafe(destination, size, directory, size);
    ZelStringConcatenateSafe(destination, size, name, size);
}

} // namespace

void _OrvuFileDialogTrapKey(void *screen, u8)
{
    if (screen)
        ((SelectionScreen *)screen)->TrapFlag = 1;
}

void _OrvuFillFileDialogMenu(SelectionScreen *screen, DirEntry *entries, u32 count, u8 full_names, u8 no_controls)
{
    if (!screen || !entries)
        return;
    char description[1500];
    const char *directory = OrvuGetWorkingDirectory();
    if (no_controls)
        ZelPrintStringFormattedSafe(description, sizeof(description), "%.1499s", directory);
    else
        ZelPrintStringFormattedSafe(description, sizeof(description), "[F8] Manual Entry  %.1480s", directory);
    description[79] = '\0';
    // Item i stands for entry i: the dialog's answer is taken from the entry
    // list by the item's number, so no entry may be left out in between.
    for (u32 i = 0; i < count && i < kMostEntries; i++) {
        char name[ORVU_CONTROL_TEXT_SIZE];
        const DirEntry &entry = entries[i];
        ZelStringCopySafe(name, sizeof(name), entry.Name, sizeof(name));
        if (entry.Kind != ORVU_ENTRY_DIRECTORY && !full_names) {
            // Without room for the short name the full name is shown.
            char *base = (char *)ZelAllocateMemory((u32)strlen(entry.Name) + 1);
            if (base) {
                OrvuExtractFilename(entry.Name, base);
                ZelStringCopySafe(name, sizeof(name), base, sizeof(name));
                ZelFreeMemory(base);
            }
        }
        u8 index = 0;
        if (OrvuAddSelectionScreenItem(screen, name, i == 0, 0, &index) != ORVU_SUCCESS)
            break;
        char copy[ORVU_SELECTION_TEXT_SIZE];
        ZelStringCopySafe(copy, sizeof(copy), description, sizeof(copy));
        OrvuSetSelectionItemExtendedDescription(screen, index, copy);
    }
}

char *_OrvuCreateOpenFileDialog(SelectionScreen *screen, DirEntry *entries, const char *title, u32 count, u8 *item,
                                u8 full_names, u8 no_controls)
{
    if (!screen || !item)
        return g_file_dialog_result;
    OrvuClearScreenApp();
    if (_OrvuInitializeFileDialogScreen(screen, 16, 30) != ORVU_SUCCESS) {
        *item = ORVU_SELECTION_ESCAPE;
        return g_file_dialog_result;
    }
    if (!no_controls)
        OrvuRegisterSelectionTriggerNonPrintableKey(screen, _OrvuFileDialogTrapKey, ORVU_KEY_F8, screen);
    const u8 last = OrvuGetLastUsableScreenRow();
    OrvuSetSelectionDescriptionPosition(screen, (u8)(last - 2), 3);
    BoxRecord box = {};
    box.Top = (u8)(last - 3);
    box.Left = 2;
    box.Bottom = (u8)(last - 1);
    box.Right = 78;
    box.UseScheme = 1;
    box.Title = no_controls ? "[Current Directory]" : "[Current Directory and Controls]";
    OrvuDrawBox(&box);
    OrvuSetSelectionScreenTitle(screen, title ? title : "");
    _OrvuFillFileDialogMenu(screen, entries, count, full_names, no_controls);
    OrvuSetSelectionScreenItem(screen, *item);
    u8 result = ORVU_SELECTION_ESCAPE;
    OrvuShowSelectionScreen(screen, &result);
    OrvuFreeSelectionScreen(screen);
    *item = result;
    return g_file_dialog_result;
}

char *OrvuOpenFileDialog(const char *title, u32 filter, u32 order, const char *const *patterns, u8 follow_directories,
                         u8 restore_screen, u8 no_controls)
{
    ScreenImage *saved = (ScreenImage *)ZelAllocateMemory(sizeof(ScreenImage));
    if (saved)
        OrvuSaveScreen(saved);
    char remembered[kResultSize] = {};
    ZelStringCopySafe(remembered, sizeof(remembered), OrvuGetWorkingDirectory(), 1024);
    if (!patterns)
        patterns = kAllButCurrent;
    const char *heading = title ? title : "[ Open File... ]";

    SelectionScreen screen;
    memset(&screen, 0, sizeof(screen));
    char *result = nullptr;
    for (;;) {
        DirEntry *list = nullptr;
        const u32 count = OrvuScanDir(".", &list, filter, order, patterns);
        if (count == 0)
            break;
        u8 item = 0;
        _OrvuCreateOpenFileDialog(&screen, list, heading, count, &item, 1, no_controls);
        if (item >= count || item >= kMostEntries) {
            OrvuFreeDirEntryList(list, count);
            break;
        }
        char path[kResultSize];
        JoinPath(path, sizeof(path), OrvuGetWorkingDirectory(), list[item].Name);
        if (list[item].Kind == ORVU_ENTRY_DIRECTORY && follow_directories) {
            OrvuFreeDirEntryList(list, count);
            OrvuChangeDir(path);
            OrvuShowEventBox("Scanning Directory...", 0, 0, ORVU_EVENT_BOX_DEFAULT_COLOR,
                             ORVU_EVENT_BOX_DEFAULT_COLOR);
            continue;
        }
        ZelStringCopySafe(g_file_dialog_result, sizeof(g_file_dialog_result), path, sizeof(g_file_dialog_result));
        OrvuFixPathSeparators(g_file_dialog_result);
        result = g_file_dialog_result;
        OrvuFreeDirEntryList(list, count);
        break;
    }
    OrvuChangeDir(remembered);
    if (!result && screen.TrapFlag) {
        const char *typed = _OrvuInputBox(heading, nullptr, ORVU_INPUT_BOX_TEXT, ORVU_MB_COLOR_SCHEME);
        if (typed && typed[0]) {
            ZelStringCopySafe(g_file_dialog_result, sizeof(g_file_dialog_result), typed,
                              sizeof(g_file_dialog_result));
            result = g_file_dialog_result;
        }
    }
    if (saved) {
        if (restore_screen)
            OrvuRestoreScreen(saved);
        ZelFreeMemory(saved);
    }
    return result;
}
