/* Colour schemes, the box drawer, message text layout, text in a box and the
 * application background. */
#ifndef ORVU_SCHEME_H
#define ORVU_SCHEME_H

#include "orvu_types.h"

typedef struct _ColorScheme {
    u32 Background;
    u32 Foreground;
    u8 BoxBorders;
    u32 BoxBorderBackground;
    u32 BoxBorderForeground;
    u8 ScreenBorders;
    u32 ScreenBorderBackground;
    u32 ScreenBorderForeground;
    u8 Shadows;
    u8 Panels;
    u32 PanelBackground;
    u32 PanelText;
    u32 HighlighterColor;
    u32 HighlighterText;
    u32 HotkeyText;
    u32 HotkeyBackground;
} ColorScheme;

/* A pair of colours: [0] background, [1] foreground. */
typedef u32 ColorPair[2];

typedef struct _BoxRecord {
    u8 Top;
    u8 Left;
    u8 Bottom;          /* last row, the shadow row included */
    u8 Right;           /* last column, the shadow column included */
    u8 UseScheme;
    u8 Fill;
    u32 FillColor;
    u8 Shadow;
    const char *Title;
    const u32 *FrameColors; /* (background, foreground) or null: no frame */
    const u32 *PanelColors; /* (background, foreground) or null: no panel */
} BoxRecord;

ORVU_API STATUS_CODE OrvuSetColorSchemeToDefaults(ColorScheme *scheme);
ORVU_API STATUS_CODE _OrvuSetDefaultColorScheme(void);
ORVU_API STATUS_CODE OrvuCreateEmptyColorScheme(ColorScheme **scheme);
ORVU_API STATUS_CODE OrvuFreeColorScheme(ColorScheme *scheme);
ORVU_API STATUS_CODE OrvuSelectColorScheme(ColorScheme *scheme);
ORVU_API ColorScheme *OrvuGetCurrentColorScheme(void);
ORVU_API STATUS_CODE OrvuCopyDefaultColorScheme(ColorScheme *destination);
ORVU_API STATUS_CODE OrvuSelectPremadeColorScheme(u32 number);
ORVU_API STATUS_CODE OrvuSetColorSchemeColors(ColorScheme *scheme, u32 foreground, u32 background);
ORVU_API STATUS_CODE OrvuSetColorSchemeShadows(ColorScheme *scheme, u8 on);
ORVU_API STATUS_CODE OrvuSetColorSchemePanels(ColorScheme *scheme, u8 on, u32 text, u32 background);
ORVU_API STATUS_CODE OrvuSetColorSchemeScreenBorders(ColorScheme *scheme, u8 on, u32 foreground, u32 background);
ORVU_API STATUS_CODE OrvuSetColorSchemeBoxBorders(ColorScheme *scheme, u8 on, u32 foreground, u32 background);
ORVU_API STATUS_CODE OrvuSetColorSchemeHighlighterColors(ColorScheme *scheme, u32 color, u32 text);
ORVU_API STATUS_CODE OrvuSetColorSchemeHotkeyColors(ColorScheme *scheme, u32 background, u32 text);

ORVU_API u32 OrvuGetColorSchemeBackground(void);
ORVU_API u32 OrvuGetColorSchemeForeground(void);
ORVU_API u32 OrvuGetColorSchemePanelText(void);
ORVU_API u32 OrvuGetColorSchemePanelBackground(void);
ORVU_API u32 OrvuGetColorSchemeScreenBorderForeground(void);
ORVU_API u32 OrvuGetColorSchemeScreenBorderBackground(void);
ORVU_API u32 OrvuGetColorSchemeBoxBorderForeground(void);
ORVU_API u32 OrvuGetColorSchemeBoxBorderBackground(void);
ORVU_API u32 OrvuGetColorSchemeHighlighterColor(void);
ORVU_API u32 OrvuGetColorSchemeHighlighterTextColor(void);
ORVU_API u32 OrvuGetColorSchemeHotkeyTextColor(void);
ORVU_API u32 OrvuGetColorSchemeHotkeyBackgroundColor(void);

ORVU_API u8 OrvuGetLastUsableScreenRow(void);
ORVU_API void OrvuClearScreenWithColorScheme(void);
ORVU_API STATUS_CODE OrvuDrawBox(const BoxRecord *box);

/* Wraps text into lines of at most width characters (buffers of width + 1
 * bytes each), at most max_lines of them. */
ORVU_API void _OrvuParseMessageForBox(const char *text, char **lines, u8 *count, u8 *widest, u32 max_lines, u32 width);
/* The same with screen rows - 10 lines of 70 characters. */
ORVU_API void _OrvuParseMessage(const char *text, char **lines, u8 *count, u8 *widest);
ORVU_API void OrvuTypeTextInBox(BoxRecord *box, const char *format, ...) ORVU_PRINTF(2, 3);

typedef void (*OrvuClearScreenFunction)(void *context);
ORVU_API STATUS_CODE OrvuClearScreenApp(void);
ORVU_API STATUS_CODE OrvuRegisterClearScreen(OrvuClearScreenFunction function, void *context);
ORVU_API STATUS_CODE OrvuUnregisterClearScreen(void);

#endif
