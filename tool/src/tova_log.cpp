// The tool's log file: choice of mode and name, safe opening, result lines,
// and the failure texts.
#include "tova_log.h"

#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "tova_cmdparse.h"
#include "tova_print.h"
#include "tova_state.h"

namespace {

// The position is the meaning: kLogTexts refers to these entries by index (4 is the EEPROM text,
// 23 the peer test), and an error code file replaces them line by line in the same order. An entry
// inserted in the middle would shift the ones after it.
const char *const kDefaultErrorCodes[TOVA_ERROR_CODE_COUNT] = {
    "TOVA : Diagnostics aborted, <ESC> key was hit.",
    "TOVA : No supported adapter found.",
    "TOVA : Device Register Pattern Test FAILED",
    "TOVA : Fifo Pattern Test FAILED",
    "TOVA : EEPROM Checksum Test FAILED",
    "TOVA : Interrupt Generation Test FAILED",
    "TOVA : MAC Loopback Test FAILED",
    "TOVA : MAC Loopback Test FAILED Some Packets Missing.",
    "TOVA : MAC Loopback Test FAILED No Packets Received.",
    "TOVA : PHY Loopback Test FAILED",
    "TOVA : PHY Loopback Test FAILED Some Packets Missing.",
    "TOVA : PHY Loopback Test FAILED No Packets Received.",
    "TOVA : No Link Detected.",
    "TOVA : Network Test FAILED Some Errors Detected.",
    "TOVA : Network Test FAILED Many Errors Detected.",
    "TOVA : Network Test FAILED No Packets Received.",
    "TOVA : External Loopback Test FAILED",
    "TOVA : Secure Test FAILED Not a Secure Adapter.",
    "TOVA : Secure Test FAILED Not DES1.",
    "TOVA : Secure Test FAILED Not DES3.",
    "TOVA : Modem Test FAILED",
    "TOVA : MAC Address Test FAILED",
    "TOVA : External Loopback test FAILED",
    "TOVA : Peer Sender/Responder test FAILED",
    "TOVA : Corvane(R) RVM Test FAILED",
    "TOVA : Internal Loopback Test FAILED",
    "TOVA : Flash Test FAILED",
    "TOVA : Reserved for user string",
};

// Where a test's failure text comes from.
enum FailureSource { kFailureTable, kFailureLiteral, kFailureTestText, kFailureSendResp };

// One row joins a test number to its pass text and to the place its failure text comes from;
// source decides which of the last two fields counts.
struct LogText {
    u32 test;
    // Printed as plain text, except for the kFailureSendResp row, where it is a format with one %s
    // for the peer message.
    const char *pass;
    FailureSource source;
    // Also read for kFailureSendResp, which puts this entry on a second line.
    u32 failure_index; // kFailureTable
    const char *failure; // kFailureLiteral
};

const LogText kLogTexts[] = {
    {1, "EEPROM test PASSED", kFailureTable, 4, nullptr},
    {2, "FIFO test PASSED", kFailureTable, 3, nullptr},
    {3, "Register test PASSED", kFailureTable, 2, nullptr},
    {4, "Interrupt test PASSED", kFailureTable, 5, nullptr},
    {5, "MAC Loopback test PASSED", kFailureTable, 6, nullptr},
    {6, "PHY Loopback test PASSED", kFailureTable, 9, nullptr},
    {8, "External Loopback test PASSED", kFailureTestText, 0, nullptr},
    {11, "Link test PASSED", kFailureTable, 12, nullptr},
    {12, "Network test PASSED", kFailureTable, 15, nullptr},
    {13, "TDR test PASSED", kFailureTestText, 0, nullptr},
    {16, "Corvane(R) RVM Test PASSED", kFailureTable, 24, nullptr},
    {17, "Internal Loopback test PASSED", kFailureTable, 25, nullptr},
    {55, "NVM Security Test PASSED", kFailureLiteral, 0, "NVM Security Test FAILED"},
    {62, "RDMA Test PASSED", kFailureLiteral, 0, "RDMA Test FAILED"},
    {67, "MAC Address Test PASSED", kFailureTable, 21, nullptr},
    {69, "Peer Sender/Responder test PASSED at %s", kFailureSendResp, 23, nullptr},
    {71, "Chipset DMA Test PASSED", kFailureLiteral, 0, "Chipset DMA Test FAILED"},
    {72, "FLASH test PASSED", kFailureLiteral, 0, "FLASH test FAILED"},
    {73, "Circuit Breaker Packet Filter Test PASSED", kFailureLiteral, 0, "Circuit Breaker Packet Filter Test FAILED"},
    {74, "Fan test PASSED", kFailureLiteral, 0, "Fan test FAILED"},
    {75, "ONVM Verification Test PASSED", kFailureLiteral, 0, "ONVM Verification Test FAILED"},
    {76, "ONVM Protection Test PASSED", kFailureLiteral, 0, "ONVM Protection Test FAILED"},
    {77, "ONVM Free Locations Test PASSED", kFailureLiteral, 0, "ONVM Free Locations Test FAILED"},
};

// Stands in for a number with no row, so the lookup always returns a usable entry and its callers
// need no null check.
const LogText kUnknownTest = {0, "Unknown test PASSED", kFailureLiteral, 0, "Unknown test FAILED"};

const LogText &FindLogText(u32 test)
{
    for (const LogText &text : kLogTexts) {
        if (text.test == test)
            return text;
    }
    return kUnknownTest;
}

// The line's text for a test outcome, at most 559 characters.
void ResultText(const LogText &entry, u8 passed, char *text)
{
    // The size is assumed, not passed in: the caller's buffer must hold TOVA_ERROR_TEXT_SIZE
    // bytes.
    constexpr size_t kSize = TOVA_ERROR_TEXT_SIZE;
    if (passed) {
        if (entry.source == kFailureSendResp)
            snprintf(text, kSize, entry.pass, Global_SendRespMessage);
        else
            snprintf(text, kSize, "%s", entry.pass);
        return;
    }
    switch (entry.source) {
    case kFailureTable:
        // Reads the loaded strings, not the defaults, so TovaLoadErrorCodes must have run for the
        // text to be there.
        snprintf(text, kSize, "%s", Global_ErrorCodeStrings[entry.failure_index]);
        break;
    case kFailureLiteral:
        snprintf(text, kSize, "%s", entry.failure);
        break;
    case kFailureTestText:
        // Takes whatever the test last left in Global_ErrorMessage, so the test must set or clear
        // it before it logs a failure.
        snprintf(text, kSize, "%s", Global_ErrorMessage);
        break;
    case kFailureSendResp:
        snprintf(text, kSize, "Peer Sender/Responder test FAILED at %s\n", Global_SendRespMessage);
        // The limit is the room left after the first line, less one for the terminator that
        // strncat adds itself.
        strncat(text, Global_ErrorCodeStrings[entry.failure_index], kSize - strlen(text) - 1);
        break;
    }
}

// A log option refused for a control character in its file name: the option's
// word with each control character written \xNN (empty when none was).
char g_refused_log_word[CMDPARSE_WORD_SIZE * 4];

bool IsControlCharacter(char c)
{
    // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
    // control characters, which would refuse UTF-8 names.
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

bool HoldsControlCharacter(const char *name)
{
    for (; *name; name++) {
        if (IsControlCharacter(*name))
            return true;
    }
    return false;
}

// Refuses the option's file name when it holds a control character (a file
// of such a name is never created): true when it did.
bool RefuseControlCharacters(const char *option, const char *name)
{
    // The name decides, but the whole command-line word is kept for the message. A line feed in it
    // is stored as the four characters \x0A, so printing the word cannot send the control
    // character to the terminal.
    if (!HoldsControlCharacter(name))
        return false;
    const char *word = CmdParseGetWord(CmdParseFindParameter(option));
    size_t at = 0;
    // An escape takes four characters and the terminator one, hence the 5. A null word gives an
    // empty text, and the name is still refused.
    for (; word && *word && at + 5 < sizeof(g_refused_log_word); word++) {
        if (!IsControlCharacter(*word)) {
            g_refused_log_word[at++] = *word;
            continue;
        }
        at += static_cast<size_t>(snprintf(g_refused_log_word + at, sizeof(g_refused_log_word) - at, "\\x%02X",
                                           static_cast<unsigned char>(*word)));
    }
    g_refused_log_word[at] = 0;
    return true;
}

// Whether a file can be opened for reading (without following a link).
bool Exists(const char *name)
{
    // Non-blocking, so a FIFO of that name cannot hold the program up. A file that exists but
    // cannot be read counts as absent.
    const int fd = open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

} // namespace

const char *TovaRefusedLogWord(void)
{
    // Points into a static buffer that the next TovaCreateLogFile clears, so it must not be freed
    // or kept across that call.
    return g_refused_log_word[0] ? g_refused_log_word : nullptr;
}

const char *TovaDefaultErrorCode(u32 index)
{
    return index < TOVA_ERROR_CODE_COUNT ? kDefaultErrorCodes[index] : nullptr;
}

FILE *TovaOpenLogForAppend(const char *name)
{
    // Appends to an existing file or creates one with mode 0640 less the umask. A symbolic link as
    // the last part of the name is refused, and a FIFO without a reader fails at once and does not
    // wait.
    const int fd = open(name, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0640);
    if (fd < 0)
        return nullptr;
    struct stat info;
    // The check is made on the open descriptor, not on the name, so it holds for the very file
    // that will be written even if the name is changed meanwhile.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    // Writes block as usual once the file is known to be a regular one.
    fcntl(fd, F_SETFL, O_APPEND);
    // On success the stream owns the descriptor and the caller closes the stream; on failure the
    // descriptor is still ours to close.
    FILE *file = fdopen(fd, "a");
    if (!file)
        close(fd);
    return file;
}

void TovaLogPrintf(const char *format, ...)
{
    if (!Global_LogFile)
        return;
    va_list arguments;
    va_start(arguments, format);
    const int written = vfprintf(Global_LogFile, format, arguments);
    va_end(arguments);
    // Flushed after each call, so lines already written survive a later crash. A text of zero
    // characters also sets the error flag, so callers must not pass an empty one. The flag is not
    // cleared here.
    if (written <= 0 || fflush(Global_LogFile) != 0)
        Global_LogfileError = 1;
}

FILE *TovaCreateLogFile(void)
{
    char value[CMDPARSE_WORD_SIZE] = "";
    char full_name[CMDPARSE_WORD_SIZE] = TOVA_DEFAULT_LOG_NAME;
    char error_name[CMDPARSE_WORD_SIZE] = TOVA_DEFAULT_ERROR_LOG_NAME;
    bool chosen = false;

    // Covers ERRORLOG given without a name, which selects the error log under its default name.
    // This comes first so that a LOGFILE with a name can override it.
    if (CmdParseFindParameter("ERRORLOG") >= 0) {
        Global_LogFileFlag = 0;
        Global_ErrorFileFlag = 1;
        chosen = true;
    }
    char logfile_value[CMDPARSE_WORD_SIZE] = "";
    g_refused_log_word[0] = 0;
    // A LOGFILE without a value changes nothing. The copy fits because both buffers have the same
    // size.
    if (CmdParseGetValueString("LOGFILE", logfile_value) >= 0 && logfile_value[0]) {
        strcpy(full_name, logfile_value);
        Global_LogFileFlag = 1;
        Global_ErrorFileFlag = 1;
        chosen = true;
    }
    // Comes after LOGFILE, so a named ERRORLOG wins: with names for both, only the error log is
    // opened, while a bare ERRORLOG next to a named LOGFILE gives the full log.
    if (CmdParseGetValueString("ERRORLOG", value) >= 0 && value[0]) {
        strcpy(error_name, value);
        Global_LogFileFlag = 0;
        Global_ErrorFileFlag = 1;
        chosen = true;
    }
    // With neither option the full log is used under its default name.
    if (!chosen) {
        Global_LogFileFlag = 1;
        Global_ErrorFileFlag = 1;
    }
    // Undoes the flags set above, for both logs: LOGFILE "off" also turns off a named ERRORLOG.
    // The tests stop at the first hit, so if both names hold control characters the LOGFILE word
    // is the one kept. Nothing is printed here; TovaRefusedLogWord tells a refusal from "off".
    if (strcmp(logfile_value, "off") == 0 || strcmp(logfile_value, "OFF") == 0 ||
        RefuseControlCharacters("LOGFILE", logfile_value) || RefuseControlCharacters("ERRORLOG", value)) {
        Global_LogFileFlag = 0;
        Global_ErrorFileFlag = 0;
        return nullptr;
    }

    if (Global_LogFileFlag) {
        FILE *file = TovaOpenLogForAppend(full_name);
        if (!file) {
            TovaSilentAwarePrintf("\nUnable to open logfile %s for writting.\n Logging disabled.\n", full_name);
            Global_LogFileFlag = 0;
            Global_LogfileError = 1;
            return nullptr;
        }
        // Must be set before the heading is written, since TovaLogPrintf writes only to this
        // global. The returned pointer is the same stream, so it is to be closed once.
        Global_LogFile = file;
        TovaLogPrintf("\n-------------------------- Begin Diagnostic Testing ---------------------------\n");
        return file;
    }

    // Asked before the open below, which creates the file; afterwards the answer would always be
    // yes. It keeps the title to the first run, while the full log gets its heading on every run.
    const bool existed = Exists(error_name);
    FILE *file = TovaOpenLogForAppend(error_name);
    if (!file) {
        TovaSilentAwarePrintf("\nUnable to open logfile %s for writting.\n", error_name);
        Global_ErrorFileFlag = 0;
        Global_LogfileError = 1;
        return nullptr;
    }
    Global_LogFile = file;
    if (!existed)
        TovaLogPrintf("------------------------------ TOVA ERROR LOG -------------------------\n");
    return file;
}

void TovaLoadErrorCodes(const char *file_name)
{
    // A null name and a file that cannot be opened both lead to the built-in texts.
    FILE *file = file_name ? fopen(file_name, "r") : nullptr;
    if (!file) {
        for (u32 i = 0; i < TOVA_ERROR_CODE_COUNT; i++)
            snprintf(Global_ErrorCodeStrings[i], TOVA_ERROR_TEXT_SIZE, "%s", kDefaultErrorCodes[i]);
        return;
    }
    u32 entry = 0;
    u32 length = 0;
    int c = 0;
    // The entry count is tested first, so nothing is read or stored once the table is full;
    // further lines are ignored.
    while (entry < TOVA_ERROR_CODE_COUNT && (c = fgetc(file)) != EOF) {
        char *text = Global_ErrorCodeStrings[entry];
        const bool ends = c == '\n' || c == 0;
        if (!ends)
            text[length++] = static_cast<char>(c);
        // An entry also ends when it is full, leaving room for the terminator; the rest of that
        // long line then starts the next entry.
        if (ends || length == TOVA_ERROR_TEXT_SIZE - 1) {
            text[length] = 0;
            entry++;
            length = 0;
        }
    }
    // A last line without a line end is an entry too.
    if (entry < TOVA_ERROR_CODE_COUNT && length > 0)
        Global_ErrorCodeStrings[entry][length] = 0;
    fclose(file);
}

void TovaLogError(u32 test, u32 card, u8 passed)
{
    const time_t now = time(nullptr);
    struct tm local;
    // localtime_r fills the structure only when it succeeds, so without a known time no line is
    // written and the unset fields are never read.
    const bool known = now != static_cast<time_t>(-1) && localtime_r(&now, &local) != nullptr;
    char text[TOVA_ERROR_TEXT_SIZE];
    ResultText(FindLogText(test), passed, text);
    if (!known || !Global_LogFile)
        return;
    // The full log takes every result, the error log only failures. A line reads "Pass 1 on Card 2
    // at 14:05 Link test PASSED".
    if (Global_LogFileFlag || (!passed && Global_ErrorFileFlag))
        TovaLogPrintf("Pass %d on Card %d at %02d:%02d %s \n", Global_Pass, card, local.tm_hour, local.tm_min, text);
}
