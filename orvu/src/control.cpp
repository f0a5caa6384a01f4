// Controls: initialisation, the focus loop over linked controls, the focus
// routines of edit fields and selectable items, and the drawing of every
// control type (edit field, selectable, progress bar, spinner).
#include <stdio.h>
#include <string.h>

#include "library_state.h"
#include "orvu_control.h"
#include "orvu_os.h"
#include "orvu_scheme.h"

u32 Global_Response;

namespace {

bool IsEditType(ControlType type)
{
    return type <= 6 || type == 10 || type == 11;
}

void SwapColors(Control *control)
{
    const u32 foreground = control->Foreground, background = control->Background;
    control->Foreground = control->FocusForeground;
    control->Background = control->FocusBackground;
    control->FocusForeground = foreground;
    control->FocusBackground = background;
}

// Prints the text padded with blanks to the width at the control's place.
void PrintPadded(const Control *control, u32 foreground, u32 background, u32 width)
{
    char line[ORVU_COLUMNS + 1];
    if (width > ORVU_COLUMNS)
        width = ORVU_COLUMNS;
    orvu::PadText(line, control->Text, sizeof(control->Text), width);
    orvu::OutputBatch batch;
    OrvuSetForegroundColor(foreground);
    OrvuSetBackgroundColor(background);
    if (OrvuSetCursorPosition(control->Row, control->Column) == ORVU_SUCCESS)
        orvu::PutText(line, width);
}

bool IsNeighbour(const Control *control, const Control *neighbour)
{
    return neighbour && neighbour != control;
}

// The control before this one on its page ring: walk the ring from the
// control's next to the control whose next closes the ring, and take the one
// reached just before it.
Control *PreviousOnPage(Control *control)
{
    Control *first = control->Next;
    if (!first)
        return control;
    Control *before = nullptr;
    Control *walk = first;
    for (int guard = 0; walk && guard < 1000; guard++) {
        if (walk->Next == first || !walk->Next)
            break;
        before = walk;
        walk = walk->Next;
    }
    return before ? before : control;
}

bool NoKeyboard()
{
    return !OrvuIsKeyboardAvailable();
}

} // namespace

void OrvuControlDefault(Control *)
{
}

void OrvuFuncKeyDefault(Control *, EditExitCode)
{
}

STATUS_CODE OrvuInitializeControl(Control *control, ControlType type, u8 use_scheme)
{
    if (!control || type > 11)
        return ORVU_INVALID_PARAMETER;
    memset(control, 0, sizeof(*control));
    control->Type = type;
    control->Width = 10;
    control->Style = 1;
    control->Left = control->Right = control->Up = control->Down = control;
    control->Next = nullptr;
    control->FocusLoop = OrvuControlDefault;
    control->LostFocusAction = OrvuControlDefault;
    control->EnterAction = OrvuControlDefault;
    control->EscapeAction = OrvuControlDefault;
    control->FunctionKeyAction = OrvuFuncKeyDefault;
    control->UseScheme = use_scheme;
    control->Visible = 1;
    const ColorScheme &scheme = *OrvuGetCurrentColorScheme();
    if (use_scheme) {
        control->Foreground = scheme.Foreground;
        control->Background = scheme.Background;
        control->FocusForeground = scheme.BoxBorderForeground;
        control->FocusBackground = scheme.BoxBorderBackground;
    } else {
        control->Foreground = control->FocusForeground = OrvuGetCurrentForegroundColor();
        control->Background = control->FocusBackground = OrvuGetCurrentBackgroundColor();
    }
    if (IsEditType(type) || type == ORVU_CONTROL_SELECTABLE) {
        control->FocusForeground = scheme.HighlighterText;
        control->FocusBackground = scheme.HighlighterColor;
        control->FocusLoop = OrvuGotFocus;
    }
    if (IsEditType(type)) {
        control->LostFocusAction = OrvuEditLostFocus;
        control->DrawAction = OrvuDrawEditControl;
    } else if (type == ORVU_CONTROL_SELECTABLE) {
        control->LostFocusAction = OrvuSelectableLostFocus;
        control->DrawAction = OrvuDrawSelectableControl;
    } else if (type == ORVU_CONTROL_PROGRESS_BAR) {
        control->Width = 78;
        control->Style = scheme.Shadows ? 4 : 3;
        control->Foreground = scheme.Foreground;
        control->Background = scheme.Background;
        control->FocusForeground = scheme.HighlighterText;
        control->FocusBackground = scheme.HighlighterColor;
        control->DrawAction = OrvuDrawProgressBarControl;
        control->EnterAction = OrvuDrawProgressBarControl;
    } else {
        control->Width = 1;
        control->Text[0] = '-';
        control->DrawAction = OrvuDrawSpinnerControl;
        control->EnterAction = OrvuSpinnerSpin;
    }
    return ORVU_SUCCESS;
}

void OrvuGotFocus(Control *control)
{
    Control *current = control;
    while (current) {
        if (current->PreFocusAction)
            current->PreFocusAction(current);
        if (current->PreFocusAction2)
            current->PreFocusAction2(current);
        const bool selectable = current->Type == ORVU_CONTROL_SELECTABLE;
        const EditExitCode code = selectable ? _OrvuSelectableGotFocus(current) : _OrvuEditGotFocus(current);
        const bool escape_is_noop = current->EscapeAction == OrvuControlDefault || !current->EscapeAction;

        auto lose_focus = [&]() -> bool {
            if (current->LostFocusAction)
                current->LostFocusAction(current);
            return !current->HasFocus; // false when the control kept the focus
        };
        auto move_to = [&](Control *neighbour) {
            if (!IsNeighbour(current, neighbour))
                return;
            if (lose_focus())
                current = neighbour;
        };

        if (NoKeyboard() && code == ORVU_EXIT_ESCAPE) {
            // No key can come any more: leave as Escape would, even where
            // Escape is otherwise ignored.
            const bool left = lose_focus();
            if (left && !escape_is_noop)
                current->EscapeAction(current);
            return;
        }
        switch (code) {
        case ORVU_EXIT_DOWN:
            move_to(current->Down);
            continue;
        case ORVU_EXIT_UP:
            move_to(current->Up);
            continue;
        case ORVU_EXIT_LEFT:
            move_to(current->Left);
            continue;
        case ORVU_EXIT_RIGHT:
            move_to(current->Right);
            continue;
        default:
            break;
        }

        if (selectable) {
            if (code == ORVU_EXIT_ENTER) {
                lose_focus();
                current->EnterAction(current);
                return;
            }
            if (code == ORVU_EXIT_ESCAPE) {
                if (escape_is_noop)
                    continue;
                lose_focus();
                current->EscapeAction(current);
                return;
            }
        } else {
            if (code == ORVU_EXIT_ENTER || code == ORVU_EXIT_TAB) {
                if (!current->EnterActs) {
                    if (IsNeighbour(current, current->Right)) {
                        move_to(current->Right);
                        continue;
                    }
                    if (IsNeighbour(current, current->Down)) {
                        move_to(current->Down);
                        continue;
                    }
                }
                if (lose_focus())
                    current->EnterAction(current);
                return;
            }
            if (code == ORVU_EXIT_ESCAPE) {
                if (escape_is_noop)
                    continue;
                if (lose_focus())
                    current->EscapeAction(current);
                return;
            }
            if (code >= ORVU_EXIT_F1 && code <= ORVU_EXIT_F10 && escape_is_noop)
                continue;
            if (code >= ORVU_EXIT_F1 && code <= ORVU_EXIT_PAGE_UP) {
                if (!lose_focus())
                    return;
            }
        }

        if (code >= ORVU_EXIT_F1 && code <= ORVU_EXIT_END) {
            if (selectable)
                lose_focus();
            current->FunctionKeyAction(current, code);
            return;
        }
        if (code == ORVU_EXIT_PAGE_DOWN || code == ORVU_EXIT_PAGE_UP) {
            if (selectable)
                lose_focus();
            Control *target = code == ORVU_EXIT_PAGE_DOWN ? (current->Next ? current->Next : current)
                                                          : PreviousOnPage(current);
            target->FunctionKeyAction(target, code);
            return;
        }
        // Any other code: the control keeps the focus.
    }
}

EditExitCode _OrvuSelectableGotFocus(Control *control)
{
    if (!control)
        return ORVU_EXIT_NULL_CONTROL;
    OrvuShowCursor(0);
    if (!control->HasFocus) {
        SwapColors(control);
        if (control->DrawAction)
            control->DrawAction(control);
        control->HasFocus = 1;
    }
    for (;;) {
        KeyStroke key = {0, 0};
        OrvuWaitForKeyPress(&key);
        if (key.Code == 0 && NoKeyboard())
            return ORVU_EXIT_ESCAPE;
        if (key.Ascii) {
            switch (key.Code) {
            case ORVU_KEY_TAB:
                if (IsNeighbour(control, control->Right))
                    return ORVU_EXIT_RIGHT;
                break;
            case ORVU_KEY_ENTER:
                return ORVU_EXIT_ENTER;
            case ORVU_KEY_ESCAPE:
                return ORVU_EXIT_ESCAPE;
            default:
                break;
            }
            continue;
        }
        switch (key.Code) {
        case ORVU_KEY_RIGHT:
            if (IsNeighbour(control, control->Right))
                return ORVU_EXIT_RIGHT;
            break;
        case ORVU_KEY_LEFT:
            if (IsNeighbour(control, control->Left))
                return ORVU_EXIT_LEFT;
            break;
        case ORVU_KEY_DOWN:
            if (IsNeighbour(control, control->Down))
                return ORVU_EXIT_DOWN;
            break;
        case ORVU_KEY_UP:
            if (IsNeighbour(control, control->Up))
                return ORVU_EXIT_UP;
            break;
        case ORVU_KEY_ESCAPE:
            return ORVU_EXIT_ESCAPE;
        case ORVU_KEY_HOME:
            return ORVU_EXIT_HOME;
        case ORVU_KEY_END:
            return ORVU_EXIT_END;
        case ORVU_KEY_PAGE_UP:
            return ORVU_EXIT_PAGE_UP;
        case ORVU_KEY_PAGE_DOWN:
            return ORVU_EXIT_PAGE_DOWN;
        default:
            if (key.Code >= ORVU_KEY_F1 && key.Code <= ORVU_KEY_F10)
                return ORVU_EXIT_F1 + (key.Code - ORVU_KEY_F1);
            break;
        }
    }
}

void OrvuSelectableLostFocus(Control *control)
{
    if (!control || !control->HasFocus)
        return;
    SwapColors(control);
    if (control->DrawAction)
        control->DrawAction(control);
    control->HasFocus = 0;
}

EditExitCode _OrvuEditGotFocus(Control *control)
{
    if (!control)
        return ORVU_EXIT_NULL_CONTROL;
    const u32 saved_foreground = Global_CurrentForegroundColor;
    const u32 saved_background = Global_CurrentBackgroundColor;
    OrvuShowCursor(1);
    PrintPadded(control, control->FocusForeground, control->FocusBackground, control->Width);
    control->HasFocus = 1;
    OrvuSetCursorPosition(control->Row, control->Column);

    u32 kind = ORVU_INPUT_ANY, flags = 0;
    u8 moves = 0;
    switch (control->Type) {
    case 1: kind = ORVU_INPUT_HEX; moves = 1; flags = control->EditFlags; break;
    case 2: kind = ORVU_INPUT_HEX_NO_BACKSPACE; moves = 1; flags = control->EditFlags; break;
    case 3: kind = ORVU_INPUT_HEX; flags = control->EditFlags; break;
    case 4: kind = ORVU_INPUT_ANY; moves = 1; flags = control->EditFlags; break;
    case 5: kind = ORVU_INPUT_DECIMAL; flags = control->EditFlags; break;
    case 6: kind = ORVU_INPUT_DECIMAL; moves = 1; flags = control->EditFlags; break;
    case 10: kind = ORVU_INPUT_BINARY; flags = control->EditFlags; break;
    case 11: kind = ORVU_INPUT_BINARY; moves = 1; flags = control->EditFlags; break;
    default: break;
    }
    // The text is compared, not the bytes behind its end: typing past the end
    // and erasing back leaves the text as it was.
    char before[ORVU_CONTROL_TEXT_SIZE];
    memcpy(before, control->Text, sizeof(before));
    before[sizeof(before) - 1] = '\0';
    const EditExitCode code = OrvuGetStringFromKeyboardExtended(control->Text, control->Width, kind, flags, moves);
    if (strcmp(before, control->Text) != 0)
        control->Changed = 1;
    Global_CurrentForegroundColor = saved_foreground;
    Global_CurrentBackgroundColor = saved_background;
    return code;
}

void OrvuEditLostFocus(Control *control)
{
    if (!control)
        return;
    OrvuShowCursor(0);
    control->HasFocus = 0;
    if (control->DrawAction)
        control->DrawAction(control);
}

void OrvuDrawEditControl(Control *control)
{
    if (!control)
        return;
    OrvuShowCursor(1);
    PrintPadded(control, control->Foreground, control->Background, control->Width);
}

void OrvuDrawSelectableControl(Control *control)
{
    if (!control || !control->Visible)
        return;
    PrintPadded(control, control->Foreground, control->Background, control->Width > 79 ? 79 : control->Width);
}

void OrvuDrawProgressBarControl(Control *control)
{
    if (!control)
        return;
    if (control->Style > 6)
        control->Style = 6;
    const u8 style = control->Style;
    orvu::OutputBatch batch;
    const u32 saved_foreground = Global_CurrentForegroundColor;
    const u32 saved_background = Global_CurrentBackgroundColor;
    if (style >= 3) {
        const ColorScheme &scheme = *OrvuGetCurrentColorScheme();
        u32 frame[2], panel[2];
        BoxRecord box = {};
        box.Top = control->Row;
        box.Left = control->Column;
        box.Bottom = (u8)(control->Row + style - 1);
        box.Right = (u8)(control->Column + control->Width - 1);
        box.Fill = 1;
        if (control->UseScheme) {
            frame[0] = scheme.BoxBorderBackground;
            frame[1] = scheme.BoxBorderForeground;
            box.FillColor = scheme.Background;
        } else {
            frame[0] = control->FocusBackground;
            frame[1] = control->FocusForeground;
            box.FillColor = control->Background;
        }
        box.FrameColors = frame;
        box.Shadow = style == 4 || style == 6;
        if (style >= 5) {
            panel[0] = control->Background;
            panel[1] = control->Foreground;
            box.PanelColors = panel;
        }
        OrvuDrawBox(&box);
    }
    u8 row = control->Row, column = control->Column;
    int length = control->Width;
    if (style >= 3 && style <= 4) {
        row = (u8)(row + 1);
        column = (u8)(column + 1);
        length -= 2;
    } else if (style >= 5) {
        row = (u8)(row + 2);
        column = (u8)(column + 2);
        length -= 4;
    }
    if (style == 4 || style == 6)
        length -= 1;
    const u32 filled = length > 0 ? (u32)length * control->Value / 100u : 0;
    if (length >= 1 && filled < ORVU_COLUMNS) {
        char percent[12];
        snprintf(percent, sizeof(percent), "%u", control->Value);
        const int digits = (int)strlen(percent);
        const int text_start = ((int)control->Width - digits) / 2;
        for (int cell = 0; cell < length; cell++) {
            const bool is_filled = (u32)cell < filled;
            OrvuSetForegroundColor(is_filled ? control->FocusForeground : control->Foreground);
            OrvuSetBackgroundColor(is_filled ? control->FocusBackground : control->Background);
            const int index = cell - text_start;
            const char c = index >= 0 && index < digits ? percent[index] : ' ';
            if (OrvuSetCursorPosition(row, (u8)(column + cell)) == ORVU_SUCCESS)
                orvu::PutText(&c, 1);
        }
    }
    OrvuSetForegroundColor(saved_foreground);
    OrvuSetBackgroundColor(saved_background);
}

void OrvuDrawSpinnerControl(Control *control)
{
    if (!control)
        return;
    char text[ORVU_COLUMNS + 1];
    u32 width = control->Width ? control->Width : 1;
    if (width > ORVU_COLUMNS)
        width = ORVU_COLUMNS;
    if (width == 1) {
        static const char kPhases[] = {'-', '\\', '|', '/'};
        control->Value = (control->Value + 1) % 4;
        text[0] = kPhases[control->Value];
        text[1] = '\0';
    } else {
        control->Value = (control->Value + 1) % (width + 1);
        memset(text, '.', control->Value);
        memset(text + control->Value, ' ', width - control->Value);
        text[width] = '\0';
    }
    memcpy(control->Text, text, width + 1);
    orvu::OutputBatch batch;
    OrvuSetForegroundColor(control->Foreground);
    OrvuSetBackgroundColor(control->Background);
    if (OrvuSetCursorPosition(control->Row, control->Column) == ORVU_SUCCESS)
        orvu::PutText(text, width);
}

void OrvuSpinnerSpin(Control *control)
{
    if (control && control->DrawAction)
        control->DrawAction(control);
}

void _OrvuMessageBoxSelectAction(Control *control)
{
    if (!control)
        return;
    Global_Response = control->Value;
    if (control->LostFocusAction)
        control->LostFocusAction(control);
}

void _OrvuMessageBoxEscAction(Control *control)
{
    Global_Response = 11;
    if (control && control->LostFocusAction)
        control->LostFocusAction(control);
}

u32 OrvuGetLastResponse(void)
{
    return Global_Response;
}
