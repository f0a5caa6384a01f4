/* Pop-up windows: message boxes with buttons, error and information boxes,
 * the input box, the event box and the file dialog. */
#ifndef ORVU_MESSAGE_H
#define ORVU_MESSAGE_H

#include "orvu_os.h"
#include "orvu_selection.h"

/* Button sets of OrvuMessageBox */
#define ORVU_MB_OK 0u
#define ORVU_MB_OK_CANCEL 1u
#define ORVU_MB_YES_NO 2u
#define ORVU_MB_YES_NO_CANCEL 3u
#define ORVU_MB_ABORT_RETRY 4u
#define ORVU_MB_ABORT_RETRY_CANCEL 5u
/* The input types start at 12, so 6 to 11 name no button set. Those numbers do occur among the
   responses below, which are a separate list. */
#define ORVU_MB_TEXT_INPUT 12u
#define ORVU_MB_DECIMAL_INPUT 13u

/* Values of the buttons */
#define ORVU_RESPONSE_OK 0u
#define ORVU_RESPONSE_NULL_TEXT 6u
#define ORVU_RESPONSE_YES 7u
#define ORVU_RESPONSE_NO 8u
#define ORVU_RESPONSE_ABORT 9u
#define ORVU_RESPONSE_RETRY 10u
/* Escape is reported as 11 too, so a caller cannot tell it from the Cancel button. OK is 0, so a
   plain truth test on a response would take OK for a refusal. */
#define ORVU_RESPONSE_CANCEL 11u

/* Colour modes */
#define ORVU_MB_COLOR_SCHEME 0u
#define ORVU_MB_COLOR_RED 1u
#define ORVU_MB_COLOR_BROWN 2u

/* Input-box kinds */
#define ORVU_INPUT_BOX_DECIMAL 0u
/* Not the ORVU_INPUT_ numbering, in which 2 means hexadecimal. */
#define ORVU_INPUT_BOX_TEXT 2u

#define ORVU_EVENT_BOX_DEFAULT_COLOR 255u

/* type and color_mode are both u32, so swapping them compiles without complaint: ORVU_MB_COLOR_RED
   passed as type is 1, which asks for OK and Cancel. */
ORVU_API u32 OrvuMessageBox(const char *text, u32 type, u32 color_mode);
/* The first argument is a printf format, so text that may contain a percent sign has to be passed
   through "%s". */
ORVU_API void OrvuShowError(const char *format, ...) ORVU_PRINTF(1, 2);
ORVU_API void OrvuShowMessage(const char *format, ...) ORVU_PRINTF(1, 2);
ORVU_API u32 _OrvuDrawMessageBox(const char *text, u32 type, u32 color_mode, u8 input_box, char *response,
                                 u32 response_size);
ORVU_API u32 _OrvuShowMessageChoices(u32 type, u8 row, u8 column, u8 width, u32 foreground, u32 background,
                                     char *response, u32 response_size);
ORVU_API char *_OrvuInputBox(const char *prompt, const char *default_text, u32 kind, u32 color_mode);

ORVU_API STATUS_CODE OrvuShowEventBox(const char *text, u8 row, u8 column, u32 foreground, u32 background);
ORVU_API void OrvuHideEventBox(void);

ORVU_API char *OrvuOpenFileDialog(const char *title, u32 filter, u32 order, const char *const *patterns,
                                  u8 follow_directories, u8 restore_screen, u8 no_controls);
/* The chosen entry travels through a u8, so item can name positions 0 to 255 even though count is
   a u32. */
ORVU_API char *_OrvuCreateOpenFileDialog(SelectionScreen *screen, DirEntry *entries, const char *title, u32 count,
                                         u8 *item, u8 full_names, u8 no_controls);
ORVU_API void _OrvuFillFileDialogMenu(SelectionScreen *screen, DirEntry *entries, u32 count, u8 full_names,
                                      u8 no_controls);
ORVU_API void _OrvuFileDialogTrapKey(void *screen, u8 current_item);

#endif
