/* Controls (edit fields, selectable buttons and items, progress bars,
 * spinners), the focus loop over linked controls, and keyboard string input. */
#ifndef ORVU_CONTROL_H
#define ORVU_CONTROL_H

#include "orvu_types.h"

/* The edit kinds are not one run of numbers: they are 0 to 6 and then 10 and 11, with the
   selectable, the progress bar and the spinner at 7 to 9 between them. A test such as type <= 6
   would therefore miss the two binary edit kinds. */
typedef u32 ControlType;
#define ORVU_CONTROL_EDIT_TEXT 0u
#define ORVU_CONTROL_EDIT_HEX 1u
#define ORVU_CONTROL_EDIT_HEX_NO_BACKSPACE 2u
#define ORVU_CONTROL_EDIT_HEX_FIXED 3u
#define ORVU_CONTROL_EDIT_ANY 4u
#define ORVU_CONTROL_EDIT_DECIMAL_FIXED 5u
#define ORVU_CONTROL_EDIT_DECIMAL 6u
#define ORVU_CONTROL_SELECTABLE 7u
#define ORVU_CONTROL_PROGRESS_BAR 8u
#define ORVU_CONTROL_SPINNER 9u
#define ORVU_CONTROL_EDIT_BINARY_FIXED 10u
#define ORVU_CONTROL_EDIT_BINARY 11u

/* What a focus routine or string input reports. */
typedef u32 EditExitCode;
#define ORVU_EXIT_ENTER 0u
#define ORVU_EXIT_TAB 1u
#define ORVU_EXIT_ESCAPE 2u
#define ORVU_EXIT_UP 3u
#define ORVU_EXIT_DOWN 4u
#define ORVU_EXIT_RIGHT 5u
#define ORVU_EXIT_LEFT 6u
/* Function key n is ORVU_EXIT_F1 + n - 1, so F5 is 7 + 4 = 11. The ORVU_ACTION_BUFFER_ words of
   the register header are literals built on these codes, so renumbering here means changing them
   too. */
#define ORVU_EXIT_F1 7u   /* F1 to F10: 7 to 16 */
#define ORVU_EXIT_F10 16u
#define ORVU_EXIT_HOME 17u
#define ORVU_EXIT_END 18u
#define ORVU_EXIT_PAGE_DOWN 19u
#define ORVU_EXIT_PAGE_UP 20u
#define ORVU_EXIT_DELETE 21u
#define ORVU_EXIT_INSERT 22u
#define ORVU_EXIT_NULL_CONTROL 23u

/* Input kinds of OrvuGetStringFromKeyboardExtended. */
#define ORVU_INPUT_DECIMAL 0u
/* These numbers differ from the ControlType ones for the same sort of input: hexadecimal is 2 here
   but 1 as a control type, and "any" is 5 here but 4 there. A control's Type must be translated
   before it is passed as kind. */
#define ORVU_INPUT_DECIMAL_POINT 1u
#define ORVU_INPUT_HEX 2u
#define ORVU_INPUT_HEX_NO_BACKSPACE 3u
#define ORVU_INPUT_BINARY 4u
#define ORVU_INPUT_ANY 5u

/* Edit flags */
#define ORVU_EDIT_CURSOR_AT_END 0x1u

#define ORVU_CONTROL_TEXT_SIZE 80

typedef struct _Control Control;
typedef void (*ControlAction)(Control *control);
typedef void (*ControlFunctionKeyAction)(Control *control, EditExitCode code);

/* Text lies inside the structure, while the five neighbour links are plain pointers. Copying a
   Control duplicates the text but leaves the links aimed at the old neighbours, which still point
   back at the original. */
struct _Control {
    ControlType Type;
    u32 EditFlags;
    u8 Row;
    u8 Column;
    u8 Width;
    u8 Style;
    u32 Value;
    u32 Id;
    void *Data;
    char Text[ORVU_CONTROL_TEXT_SIZE];
    u8 HotKey;
    u32 Foreground;
    u32 Background;
    u32 FocusForeground;
    u32 FocusBackground;
    Control *Left;
    Control *Right;
    Control *Up;
    Control *Down;
    Control *Next;
    ControlAction PreFocusAction;
    ControlAction FocusLoop;
    ControlAction LostFocusAction;
    ControlAction DrawAction;
    ControlAction PreFocusAction2;
    ControlAction EnterAction;
    ControlAction EscapeAction;
    ControlFunctionKeyAction FunctionKeyAction;
    u8 UseScheme;
    u8 HasFocus;
    u8 Changed;
    void *Owner;
    u8 Visible;
    u8 EnterActs;
};

ORVU_API STATUS_CODE OrvuInitializeControl(Control *control, ControlType type, u8 use_scheme);
ORVU_API void OrvuGotFocus(Control *control);
/* Returns an exit code, so it does not fit the void ControlAction type that FocusLoop holds;
   OrvuGotFocus has the signature that does. */
ORVU_API EditExitCode _OrvuEditGotFocus(Control *control);
ORVU_API EditExitCode _OrvuSelectableGotFocus(Control *control);
ORVU_API void OrvuEditLostFocus(Control *control);
ORVU_API void OrvuSelectableLostFocus(Control *control);
ORVU_API void OrvuDrawEditControl(Control *control);
ORVU_API void OrvuDrawSelectableControl(Control *control);
ORVU_API void OrvuDrawProgressBarControl(Control *control);
ORVU_API void OrvuDrawSpinnerControl(Control *control);
ORVU_API void OrvuSpinnerSpin(Control *control);
ORVU_API void OrvuControlDefault(Control *control);
ORVU_API void OrvuFuncKeyDefault(Control *control, EditExitCode code);
ORVU_API void _OrvuMessageBoxSelectAction(Control *control);
ORVU_API void _OrvuMessageBoxEscAction(Control *control);

/* The last response of a message box or selection: a button's value, 11 for Escape. */
ORVU_API u32 OrvuGetLastResponse(void);

ORVU_API EditExitCode OrvuGetStringFromKeyboardExtended(char *text, u32 maximum, u32 kind, u32 flags, u8 cursor_moves);

#endif
