/* The tool's log file (a full log of the run or an error log of failures
 * only), its result lines, and the table of failure texts. */
#ifndef TOVA_LOG_H
#define TOVA_LOG_H

#include <stdio.h>

#include "zel_types.h"

/* Tool title and version as the banner and the log headers show them. */
#define TOVA_TITLE "TOVA"
#define TOVA_SDK_TEXT "ZKT SDK v2.35.50"
#define TOVA_NOTICE_TEXT "Copyright (C) the maker of the adapters. All rights reserved."
#define TOVA_VERSION_MAJOR 1u
#define TOVA_VERSION_MINOR 35u
#define TOVA_VERSION_BUILD 50u
#define TOVA_VERSION_FIX 0u

#define TOVA_DEFAULT_LOG_NAME "TOVA.LOG"
#define TOVA_DEFAULT_ERROR_LOG_NAME "ERROR.LOG"

/* Decides the log mode from the options and opens the file (none when logging
 * is off or the file cannot be opened). */
FILE *TovaCreateLogFile(void);
/* The LOGFILE or ERRORLOG word the last TovaCreateLogFile refused because its
 * file name holds a control character, with each such character written
 * \xNN (null when none was refused); the run then ends as a bad option. */
const char *TovaRefusedLogWord(void);
/* Copies the 28 failure texts from a file, or the built-in ones. */
void TovaLoadErrorCodes(const char *file_name);
/* One result line of a test (passed 1, failed 0). */
void TovaLogError(u32 test, u32 card, u8 passed);
/* Writes to the open log file; a failed write sets Global_LogfileError. */
void TovaLogPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
/* Opens a log file for appending without following a symbolic link and only
 * when it is (or becomes, mode 0640) a regular file. */
FILE *TovaOpenLogForAppend(const char *name);
/* The built-in failure text of an index (null past the table). */
const char *TovaDefaultErrorCode(u32 index);

#endif
