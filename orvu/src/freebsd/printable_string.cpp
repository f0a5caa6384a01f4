// The printable-text test of the command-line parser.
#include "orvu_cmdparse.h"
#include "orvu_freebsd.h"

u8 OrvuIsPrintableString(const char *text)
{
    if (!text)
        return 0;
    for (; *text; text++) {
        if (!_OrvuIsPrintableChar(*text))
            return 0;
    }
    return 1;
}
