/* The tool's small utilities: the banner and the wrong-system message, two
 * message printers, the token matchers of the OTP configuration parser, a
 * hexadecimal conversion and character and string classifiers. */
#ifndef MURLIO_H
#define MURLIO_H

#include "zel_types.h"

void MurlPrintToolVersion(const char *sdk, const char *title, const char *notice, u32 major, u32 minor, u32 build,
                          u32 fix);
void MurlPrintTargetOsError(const char *title, u32 os_number);
/* The name of an operating-system number of the wrong-system message. */
const char *MurlOperatingSystemName(u32 os_number);
void MurlPrintErrorMessage(const char *format, ...) __attribute__((format(printf, 1, 2)));
void MurlPrintMessage(const char *format, ...) __attribute__((format(printf, 1, 2)));

/* Skips blanks and tabs at *cursor (counting them off *left) and moves past
 * the keyword when the text there begins with it. */
u8 MurlParseOtpString(const char *keyword, const char **cursor, u32 *left);
/* Moves one character on when the one at *cursor belongs to the set: single
 * characters and ranges written x\-y. */
u8 MurlParseOtpCharsSet(const char *set, const char **cursor);
/* The value of the hexadecimal digits first..last; the conversion stops once
 * the value reaches 2^60, so no digit is lost to overflow. */
u64 MurlConvertHexStringToHexNumber64(const char *first, const char *last);

char MurlCharToUpper(char c);
char MurlCharToLower(char c);
u8 MurlIsDigit(char c);
u8 MurlIsDecimalNumber(char c);
u8 MurlIsHexDigit(char c);
u8 MurlIsHexString(const char *text);
u8 MurlIsUintString(const char *text);
u8 MurlIs32bitHexValue(const char *text);
u8 MurlIs16bitHexValue(const char *text);
u8 MurlIs8bitHexValue(const char *text);

#endif
