/* The tool's screen output: every message but the banner goes through it, and
 * nothing is printed in silent mode. */
#ifndef TOVA_PRINT_H
#define TOVA_PRINT_H

void TovaSilentAwarePrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));

#endif
