// Colour schemes: the library's default record, the current scheme, the
// premade variants, the setters and the getters.
#include <string.h>

#include "orvu_scheme.h"
#include "orvu_screen.h"
#include "zel_os.h"

namespace {

ColorScheme g_default_scheme;
ColorScheme *g_current_scheme = &g_default_scheme;
bool g_default_ready;

bool IsColor(u32 color)
{
    return color <= 15;
}

// Sets two colour fields, each only when it is a colour.
STATUS_CODE SetColors(ColorScheme *scheme, u32 ColorScheme::*first, u32 first_value, u32 ColorScheme::*second,
                      u32 second_value)
{
    if (!scheme)
        return ORVU_INVALID_PARAMETER;
    if (IsColor(first_value))
        scheme->*first = first_value;
    if (IsColor(second_value))
        scheme->*second = second_value;
    return ORVU_SUCCESS;
}

ColorScheme &Current()
{
    if (!g_default_ready && g_current_scheme == &g_default_scheme) {
        OrvuSetColorSchemeToDefaults(&g_default_scheme);
        g_default_ready = true;
    }
    return *g_current_scheme;
}

} // namespace

STATUS_CODE OrvuSetColorSchemeToDefaults(ColorScheme *scheme)
{
    if (!scheme)
        return ORVU_INVALID_PARAMETER;
    scheme->Background = ORVU_BLUE;
    scheme->Foreground = ORVU_WHITE;
    scheme->BoxBorders = 1;
    scheme->BoxBorderBackground = ORVU_BLUE;
    scheme->BoxBorderForeground = ORVU_WHITE;
    scheme->ScreenBorders = 0;
    scheme->Shadows = 0;
    scheme->Panels = 0;
    scheme->HighlighterColor = ORVU_LIGHT_GREY;
    scheme->HighlighterText = ORVU_BLACK;
    scheme->HotkeyText = ORVU_YELLOW;
    scheme->HotkeyBackground = ORVU_BLUE;
    return ORVU_SUCCESS;
}

STATUS_CODE _OrvuSetDefaultColorScheme(void)
{
    memset(&g_default_scheme, 0, sizeof(g_default_scheme));
    OrvuSetColorSchemeToDefaults(&g_default_scheme);
    g_default_ready = true;
    g_current_scheme = &g_default_scheme;
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuCreateEmptyColorScheme(ColorScheme **scheme)
{
    if (!scheme)
        return ORVU_INVALID_PARAMETER;
    *scheme = (ColorScheme *)ZelAllocateMemory(sizeof(ColorScheme));
    if (!*scheme)
        return ORVU_INVALID_PARAMETER;
    return OrvuSetColorSchemeToDefaults(*scheme);
}

STATUS_CODE OrvuFreeColorScheme(ColorScheme *scheme)
{
    if (!scheme || scheme == &g_default_scheme)
        return ORVU_INVALID_PARAMETER;
    if (scheme == g_current_scheme)
        g_current_scheme = &g_default_scheme;
    ZelFreeMemory(scheme);
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuSelectColorScheme(ColorScheme *scheme)
{
    if (!scheme)
        return ORVU_INVALID_PARAMETER;
    if (!scheme->Panels) {
        scheme->PanelBackground = scheme->Background;
        scheme->PanelText = scheme->Foreground;
    }
    g_current_scheme = scheme;
    OrvuSetForegroundColor(scheme->Foreground);
    OrvuSetBackgroundColor(scheme->Background);
    return ORVU_SUCCESS;
}

ColorScheme *OrvuGetCurrentColorScheme(void)
{
    return &Current();
}

STATUS_CODE OrvuCopyDefaultColorScheme(ColorScheme *destination)
{
    if (!destination)
        return ORVU_INVALID_PARAMETER;
    if (!g_default_ready)
        _OrvuSetDefaultColorScheme();
    *destination = g_default_scheme;
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuSelectPremadeColorScheme(u32 number)
{
    ColorScheme &scheme = Current();
    OrvuSetColorSchemeToDefaults(&scheme);
    switch (number) {
    case 0:
        scheme.Shadows = 1;
        return ORVU_SUCCESS;
    case 1:
        return ORVU_SUCCESS;
    case 2:
        scheme.Background = ORVU_CYAN;
        scheme.Foreground = ORVU_WHITE;
        scheme.BoxBorders = 1;
        scheme.BoxBorderBackground = ORVU_CYAN;
        scheme.BoxBorderForeground = ORVU_WHITE;
        scheme.HighlighterColor = ORVU_BLACK;
        scheme.HighlighterText = ORVU_WHITE;
        scheme.HotkeyBackground = ORVU_CYAN;
        scheme.HotkeyText = ORVU_BLACK;
        scheme.Shadows = 1;
        return ORVU_SUCCESS;
    default:
        return ORVU_INVALID_PARAMETER;
    }
}

STATUS_CODE OrvuSetColorSchemeColors(ColorScheme *scheme, u32 foreground, u32 background)
{
    if (!scheme || !IsColor(foreground) || !IsColor(background))
        return ORVU_INVALID_PARAMETER;
    scheme->Foreground = foreground;
    scheme->Background = background;
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuSetColorSchemeShadows(ColorScheme *scheme, u8 on)
{
    if (!scheme)
        return ORVU_INVALID_PARAMETER;
    scheme->Shadows = on;
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuSetColorSchemePanels(ColorScheme *scheme, u8 on, u32 text, u32 background)
{
    if (!scheme)
        return ORVU_INVALID_PARAMETER;
    if (on) {
        if (IsColor(background))
            scheme->PanelBackground = background;
        if (IsColor(text))
            scheme->PanelText = text;
    } else {
        scheme->PanelBackground = scheme->Background;
    }
    scheme->Panels = on;
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuSetColorSchemeScreenBorders(ColorScheme *scheme, u8 on, u32 foreground, u32 background)
{
    if (!scheme)
        return ORVU_INVALID_PARAMETER;
    scheme->ScreenBorders = on;
    return SetColors(scheme, &ColorScheme::ScreenBorderForeground, foreground, &ColorScheme::ScreenBorderBackground,
                     background);
}

STATUS_CODE OrvuSetColorSchemeBoxBorders(ColorScheme *scheme, u8 on, u32 foreground, u32 background)
{
    if (!scheme)
        return ORVU_INVALID_PARAMETER;
    scheme->BoxBorders = on;
    return SetColors(scheme, &ColorScheme::BoxBorderForeground, foreground, &ColorScheme::BoxBorderBackground,
                     background);
}

STATUS_CODE OrvuSetColorSchemeHighlighterColors(ColorScheme *scheme, u32 color, u32 text)
{
    return SetColors(scheme, &ColorScheme::HighlighterColor, color, &ColorScheme::HighlighterText, text);
}

STATUS_CODE OrvuSetColorSchemeHotkeyColors(ColorScheme *scheme, u32 background, u32 text)
{
    return SetColors(scheme, &ColorScheme::HotkeyBackground, background, &ColorScheme::HotkeyText, text);
}

u32 OrvuGetColorSchemeBackground(void)
{
    return Current().Background;
}

u32 OrvuGetColorSchemeForeground(void)
{
    return Current().Foreground;
}

u32 OrvuGetColorSchemePanelText(void)
{
    return Current().PanelText;
}

u32 OrvuGetColorSchemePanelBackground(void)
{
    return Current().PanelBackground;
}

u32 OrvuGetColorSchemeScreenBorderForeground(void)
{
    return Current().ScreenBorderForeground;
}

u32 OrvuGetColorSchemeScreenBorderBackground(void)
{
    return Current().ScreenBorderBackground;
}

u32 OrvuGetColorSchemeBoxBorderForeground(void)
{
    return Current().BoxBorderForeground;
}

u32 OrvuGetColorSchemeBoxBorderBackground(void)
{
    return Current().BoxBorderBackground;
}

u32 OrvuGetColorSchemeHighlighterColor(void)
{
    return Current().HighlighterColor;
}

u32 OrvuGetColorSchemeHighlighterTextColor(void)
{
    return Current().HighlighterText;
}

u32 OrvuGetColorSchemeHotkeyTextColor(void)
{
    return Current().HotkeyText;
}

u32 OrvuGetColorSchemeHotkeyBackgroundColor(void)
{
    return Current().HotkeyBackground;
}
