/* Selection screens (scrolling menus of selectable items with hot keys,
 * trigger keys and extended descriptions, or a bar of items) and menus built
 * from a table of rows. */
#ifndef ORVU_SELECTION_H
#define ORVU_SELECTION_H

#include "orvu_control.h"
#include "orvu_scheme.h"

/* This code and the next sit at the top of the u8 range that item indexes also use. Index 253 is
   the last one that differs from both, so a list of 255 items would already have an index equal to
   the refresh code. */
#define ORVU_SELECTION_ESCAPE 255u
#define ORVU_SELECTION_REFRESH 254u
#define ORVU_SELECTION_TRIGGER_COUNT 26
/* The size counts the terminating zero, so a text holds at most 79 characters. */
#define ORVU_SELECTION_TEXT_SIZE 80

/* Items form a singly linked list that starts at the screen's Items field, so reaching an item by
   its index means walking the Next pointers from there. */
typedef struct _SelectionItem {
    struct _Control *Control;
    char *Description;  /* owned, 80 bytes, or null */
    struct _SelectionItem *Next;
    u8 HotKey;
} SelectionItem;

typedef void (*SelectionTriggerAction)(void *context, u8 current_item);

/* The struct holds owning pointers (the items and both colour pairs) beside plain values. A copy
   by assignment would share that memory with the original, and freeing both would release it
   twice. */
typedef struct _SelectionScreen {
    SelectionItem *Items;
    u32 Count;
    u8 VisibleRows;      /* 0 shows every item */
    u8 CurrentItem;
    u8 HotKeys;
    u8 Reserved;
    u8 FullScreen;
    u8 Border;
    u8 Panel;
    u8 Shadow;
    u8 Centered;
    u8 Top;
    u8 Left;
    u8 DescriptionRow;
    u8 DescriptionColumn;
    u8 VerticalOffset;
    u8 MinimumWidth;
    /* Stored background first, while the enabling functions for border and panel take the
       foreground first; the two values must change places on the way in. */
    u32 *BorderColors;   /* owned pair (background, foreground) */
    u32 *PanelColors;    /* owned pair (background, foreground) */
    u32 Foreground;
    u32 Background;
    u32 DescriptionForeground;
    u32 DescriptionBackground;
    /* BoxRecord refers to its title and colours by pointer, so whatever those pointers name has to
       outlive the use of the box. */
    BoxRecord Box;
    /* This array and the next two are parallel: one slot number gives a trigger's action, its key
       and the context for that action. */
    SelectionTriggerAction TriggerActions[ORVU_SELECTION_TRIGGER_COUNT];
    /* The whole key stroke is kept because a code alone is ambiguous: 0x3B is F1 with ASCII flag 0
       but a semicolon with flag 1. */
    KeyStroke TriggerKeys[ORVU_SELECTION_TRIGGER_COUNT];
    void *TriggerContexts[ORVU_SELECTION_TRIGGER_COUNT];
    u8 TrapFlag;
    u32 TriggerCount;
    char Title[ORVU_SELECTION_TEXT_SIZE];
    /* Kept by the screen while it is shown. */
    u8 FirstVisible;
    u8 Scrolling;
    u8 ItemRows;
    u8 ItemTop;
    u8 ItemLeft;
} SelectionScreen;

/* A row of a menu table; the table ends with a row whose text is "End". */
typedef struct _MenuItem {
    u8 HotKey;
    /* Since the text "End" closes the table, no real row can use it as its label. */
    const char *Text;
    const char *Description;
} MenuItem;

ORVU_API STATUS_CODE OrvuInitializeSelectionScreen(SelectionScreen *screen);
ORVU_API STATUS_CODE OrvuAddSelectionScreenItem(SelectionScreen *screen, const char *text, u8 make_current, u8 hot_key,
                                                u8 *index);
ORVU_API STATUS_CODE OrvuSetSelectionItemExtendedDescription(SelectionScreen *screen, u8 index, char *text);
/* No buffer size is passed, so the caller must provide room for a full description: 80 bytes, the
   terminating zero included. */
ORVU_API STATUS_CODE OrvuGetSelectionItemDescription(SelectionScreen *screen, u8 index, char *destination);
ORVU_API STATUS_CODE OrvuSetSelectionScreenTitle(SelectionScreen *screen, const char *text);
ORVU_API STATUS_CODE OrvuSetSelectionScreenItem(SelectionScreen *screen, u8 index);
ORVU_API SelectionItem *OrvuGetSelectionScreenItem(SelectionScreen *screen, u8 index);
ORVU_API u32 OrvuGetSelectionScreenItemCount(SelectionScreen *screen);
ORVU_API STATUS_CODE OrvuDeleteSelectionScreenItem(SelectionScreen *screen, u8 index);
ORVU_API STATUS_CODE OrvuFreeSelectionScreen(SelectionScreen *screen);
ORVU_API STATUS_CODE OrvuEnableSelectionHotKeys(SelectionScreen *screen, u8 on);
ORVU_API STATUS_CODE OrvuEnableSelectionScreenBorder(SelectionScreen *screen, u8 on, u32 foreground, u32 background);
ORVU_API STATUS_CODE OrvuEnableSelectionScreenPanel(SelectionScreen *screen, u8 on, u32 foreground, u32 background);
/* Here the background comes before the foreground, the reverse of the border, panel and
   description colour functions. Both are u32, so the compiler does not notice swapped arguments. */
ORVU_API STATUS_CODE OrvuSetSelectionScreenAppearance(SelectionScreen *screen, u8 full_screen, u8 use_scheme,
                                                      u32 background, u32 foreground);
ORVU_API STATUS_CODE OrvuSetSelectionExtendedDescriptionColors(SelectionScreen *screen, u32 foreground,
                                                               u32 background);
ORVU_API STATUS_CODE OrvuSetSelectionDescriptionPosition(SelectionScreen *screen, u8 row, u8 column);
ORVU_API STATUS_CODE OrvuRegisterSelectionTriggerKey(SelectionScreen *screen, SelectionTriggerAction action, u8 key,
                                                     void *context);
ORVU_API STATUS_CODE OrvuRegisterSelectionTriggerNonPrintableKey(SelectionScreen *screen,
                                                                 SelectionTriggerAction action, u8 key,
                                                                 void *context);
ORVU_API STATUS_CODE _OrvuInitializeFileDialogScreen(SelectionScreen *screen, u8 visible_rows, u8 minimum_width);
ORVU_API STATUS_CODE OrvuShowSelectionScreen(SelectionScreen *screen, u8 *result);
ORVU_API STATUS_CODE OrvuShowSelectionScreenAsBar(SelectionScreen *screen, u8 *result);
ORVU_API void OrvuCreateMenuScreen(SelectionScreen *screen, const char *title, const MenuItem *table, u8 *item,
                                   u8 with_descriptions);
/* The mask comes without a length, so its extent can only follow from the rows of the table ahead
   of the "End" row. */
ORVU_API void OrvuCreateMaskedMenuScreen(SelectionScreen *screen, const char *title, const MenuItem *table,
                                         const u8 *mask, u8 *item, u8 with_descriptions);
ORVU_API STATUS_CODE OrvuDrawMenuItemDescriptionBox(const char *title);
ORVU_API void _OrvuRefreshScreen(void);

#endif
