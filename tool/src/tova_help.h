/* The tool's help: nine pages of option syntax and descriptions. */
#ifndef TOVA_HELP_H
#define TOVA_HELP_H

#include "zel_types.h"

#define TOVA_HELP_PAGES 9u

/* The text of page 1 to 9 (null otherwise). */
const char *TovaHelpPage(u32 page);
/* Shows the pages one by one, waiting for a key after pages 1 to 8; nothing
 * in silent mode. */
void TovaDisplayHelpScreen(void);

#endif
