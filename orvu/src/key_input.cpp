// The public key readers with key-stroke script recording and playback and
// key traps, text placed at a row and column or centred, and the debug lines.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "library_state.h"
#include "orvu_os.h"
#include "zel_os.h"

// Sits between the raw key reader and the program: keys come from the terminal or a script file,
// may be recorded, and may set off a registered trap. Recording and playback share one file
// handle, so stopping closes it and clears both flags together. OrvuWaitForKeyPress runs a key's
// trap and waits for another key, while OrvuGetPendingKeyStroke runs the trap and still reports
// the key. The printing functions cut their formatted text to one screen line, and the debug ones
// also put the cursor back afterwards.
u8 Global_ReadingKeystrokeFile;
u8 Global_WritingKeystrokeFile;
FILE *Global_KeystrokeScriptFile;
KeyTrap Global_KeyTrapTable[ORVU_KEY_TRAP_COUNT];

namespace {

constexpr u32 kPlaybackDelayMs = 200;

bool IsF1(const KeyStroke &key)
{
    return key.Code == ORVU_KEY_F1 && key.Ascii == 0;
}

// Free slots have Key 0, so a search for 0 would find one of them; callers rule out code 0 first.
KeyTrap *FindTrap(u8 code)
{
    for (KeyTrap &trap : Global_KeyTrapTable) {
        if (trap.Key == code)
            return &trap;
    }
    return nullptr;
}

STATUS_CODE OpenScript(const char *path, const char *mode)
{
    if (!path)
        return ORVU_INVALID_PARAMETER;
    FILE *file = ZelOpenFile(path, mode);
    if (!file)
        return ORVU_INVALID_PARAMETER;
    Global_KeystrokeScriptFile = file;
    return ORVU_SUCCESS;
}

// Formats into a 1500-byte buffer and cuts the text to the given length.
void FormatCut(char *buffer, size_t size, size_t cut, const char *format, va_list args)
{
    orvu::FormatText(buffer, size, format, args);
    if (strlen(buffer) > cut)
        buffer[cut] = '\0';
}

STATUS_CODE PrintAt(u8 row, u8 column, const char *text)
{
    orvu::OutputBatch batch;
    const STATUS_CODE status = OrvuSetCursorPosition(row, column);
    if (status == ORVU_SUCCESS)
        orvu::PutText(text);
    return status;
}

// Prints the text on the debug row and puts the cursor back.
void PrintOnDebugRow(const char *text)
{
    orvu::OutputBatch batch;
    u8 row = 0, column = 0;
    OrvuGetCursorPosition(&row, &column);
    // With fewer than two rows the subtraction would wrap to a large row number, so nothing is
    // printed.
    if (Global_MaxRows >= 2)
        PrintAt((u8)(Global_MaxRows - 2), 1, text);
    OrvuSetCursorPosition(row, column);
}

// The buffer takes at most 79 blanks and the terminator; DebugLine stays within that by cutting
// its text to 78.
void BlankOnDebugRow(size_t count)
{
    char blanks[80];
    memset(blanks, ' ', count);
    blanks[count] = '\0';
    PrintOnDebugRow(blanks);
}

enum class DebugMode { kPrint, kErase, kPause };

// A debug line: printed, blanked, or printed until a key is pressed.
void DebugLine(DebugMode mode, const char *format, va_list args)
{
    char buffer[1500];
    FormatCut(buffer, sizeof(buffer), 78, format, args);
    if (mode != DebugMode::kErase)
        PrintOnDebugRow(buffer);
    if (mode == DebugMode::kPause)
        OrvuWaitForKeyPress(nullptr);
    // Blanks as many characters as the formatted text has, so an erase call needs the same format
    // and arguments as the print it removes.
    if (mode != DebugMode::kPrint)
        BlankOnDebugRow(strlen(buffer));
}

} // namespace

STATUS_CODE OrvuRecordKeyStrokeScript(const char *path)
{
    const STATUS_CODE status = OpenScript(path, "w");
    if (status == ORVU_SUCCESS)
        Global_WritingKeystrokeFile = 1;
    return status;
}

STATUS_CODE OrvuPlayBackKeyStrokeScript(const char *path)
{
    const STATUS_CODE status = OpenScript(path, "r");
    if (status == ORVU_SUCCESS)
        Global_ReadingKeystrokeFile = 1;
    return status;
}

void _OrvuStopKeystrokeRecordingAndReading(void)
{
    if (Global_KeystrokeScriptFile)
        ZelCloseFile(Global_KeystrokeScriptFile);
    Global_KeystrokeScriptFile = nullptr;
    Global_ReadingKeystrokeFile = 0;
    Global_WritingKeystrokeFile = 0;
}

void _OrvuAddKeystrokeToFile(const KeyStroke *key)
{
    if (!key || !Global_KeystrokeScriptFile)
        return;
    // Packs both bytes into one number: 'A' with Ascii 1 is stored as 65 + 256 = 321, and playback
    // splits it again into 321 & 0xFF = 65 and 321 >> 8 = 1.
    fprintf(Global_KeystrokeScriptFile, "%d\n", (int)key->Code + 256 * (int)key->Ascii);
    // Flushed after each key, so the script holds what was typed so far even if the program ends
    // abruptly.
    fflush(Global_KeystrokeScriptFile);
}

STATUS_CODE _OrvuGetKeystrokeFromFile(KeyStroke *key)
{
    if (!key || !Global_KeystrokeScriptFile)
        return ORVU_NO_KEYSTROKE;
    STATUS_CODE status = ORVU_NO_KEYSTROKE;
    if (!feof(Global_KeystrokeScriptFile)) {
        int value = 0;
        // The blank after the number takes the line end with it, so the end
        // of the file is seen as soon as the last number has been read.
        if (ZelScanFormattedFile(Global_KeystrokeScriptFile, "%d ", &value) != 1) {
            // A line that does not hold a number ends the playback.
            _OrvuStopKeystrokeRecordingAndReading();
            return ORVU_NO_KEYSTROKE;
        }
        // A stored 0 stands for no key: it is used up and reported as ORVU_NO_KEYSTROKE, without
        // the delay.
        if (value != 0) {
            key->Code = (u8)(value & 0xFF);
            key->Ascii = (u8)((value >> 8) & 0xFF);
            ZelDelayMilliseconds(kPlaybackDelayMs);
            status = ORVU_SUCCESS;
        }
    }
    // Closes the script together with its last key. That key is still returned as a success, and
    // the next call reads the keyboard.
    if (feof(Global_KeystrokeScriptFile))
        _OrvuStopKeystrokeRecordingAndReading();
    return status;
}

STATUS_CODE OrvuWaitForKeyPress(KeyStroke *key)
{
    KeyStroke own;
    // Callers that only want to pause may pass null; the key is still needed here for the
    // recording and trap checks.
    if (!key)
        key = &own;
    for (;;) {
        if (Global_ReadingKeystrokeFile) {
            const STATUS_CODE status = _OrvuGetKeystrokeFromFile(key);
            if (status != ORVU_SUCCESS)
                return status;
            if (key->Code == 0)
                return ORVU_SUCCESS;
        } else {
            _OrvuWaitForKeyPress(key);
            // F1 ends a recording and is handed to the caller, but is not written to the script.
            if (IsF1(*key) && Global_WritingKeystrokeFile) {
                _OrvuStopKeystrokeRecordingAndReading();
                return ORVU_SUCCESS;
            }
            // Written before the trap lookup, so trapped keys are in the script too and set off
            // their callbacks again on playback.
            if (Global_WritingKeystrokeFile)
                _OrvuAddKeystrokeToFile(key);
            if (key->Code == 0)
                return ORVU_SUCCESS;
        }
        // A typed character skips the traps, since its code may equal the number of a special key.
        if (key->Ascii)
            return ORVU_SUCCESS;
        KeyTrap *trap = FindTrap(key->Code);
        if (!trap)
            return ORVU_SUCCESS;
        // The loop then waits for the next key, so a trapped key does not reach the caller, even
        // when its callback is null.
        if (trap->Callback)
            trap->Callback(trap->Context);
    }
}

STATUS_CODE OrvuGetPendingKeyStroke(KeyStroke *key)
{
    KeyStroke own;
    if (!key)
        key = &own;
    // The terminal is read even during playback, so that F1 can stop the script.
    STATUS_CODE status = _OrvuGetPendingKeyStroke(key);
    if (status == ORVU_SUCCESS && IsF1(*key) && (Global_ReadingKeystrokeFile || Global_WritingKeystrokeFile))
        _OrvuStopKeystrokeRecordingAndReading();
    // During playback the script's key takes the place of whatever was just typed. After F1 the
    // flag is already clear, so F1 itself is returned.
    if (Global_ReadingKeystrokeFile)
        status = _OrvuGetKeystrokeFromFile(key);
    if (status == ORVU_SUCCESS && key->Code != 0 && key->Ascii == 0) {
        KeyTrap *trap = FindTrap(key->Code);
        if (trap && trap->Callback)
            trap->Callback(trap->Context);
    }
    return status;
}

// Takes the first slot that is free or already holds this key; when there is none, the result is
// ORVU_OUT_OF_RANGE and the table is unchanged.
STATUS_CODE OrvuRegisterKeyTrapFunction(u8 key, OrvuKeyTrapFunction callback, void *context)
{
    for (KeyTrap &trap : Global_KeyTrapTable) {
        if (trap.Key == 0 || trap.Key == key) {
            trap.Key = key;
            trap.Callback = callback;
            trap.Context = context;
            return ORVU_SUCCESS;
        }
    }
    return ORVU_OUT_OF_RANGE;
}

STATUS_CODE OrvuUnregisterKeyTrapFunction(u8 key)
{
    // Key 0 is refused here, because FindTrap would take a free slot for a match.
    KeyTrap *trap = key ? FindTrap(key) : nullptr;
    if (!trap)
        return ORVU_OUT_OF_RANGE;
    trap->Key = 0;
    trap->Callback = nullptr;
    trap->Context = nullptr;
    return ORVU_SUCCESS;
}

STATUS_CODE OrvuPrintTextAt(u8 row, u8 column, const char *format, ...)
{
    char buffer[1500];
    va_list args;
    va_start(args, format);
    FormatCut(buffer, sizeof(buffer), 79, format, args);
    va_end(args);
    return PrintAt(row, column, buffer);
}

STATUS_CODE OrvuCenterTextAt(u8 row, const char *format, ...)
{
    char buffer[1500];
    va_list args;
    va_start(args, format);
    FormatCut(buffer, sizeof(buffer), 79, format, args);
    va_end(args);
    // Half of the unused width goes to the left: if ORVU_COLUMNS is 80, a text of 10 characters
    // starts at column 35. The cut to 79 keeps the difference from going below zero at that width.
    return PrintAt(row, (u8)((ORVU_COLUMNS - strlen(buffer)) / 2), buffer);
}

void OrvuDebugPrint(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    DebugLine(DebugMode::kPrint, format, args);
    va_end(args);
}

void OrvuDebugErase(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    DebugLine(DebugMode::kErase, format, args);
    va_end(args);
}

void OrvuDebugPause(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    DebugLine(DebugMode::kPause, format, args);
    va_end(args);
}
