// The small records of the transmit components besides PHY_PARAM (which the
// adapter interface carries, adapter_types.h): the five equaliser values of
// TXFFE_COEF, the three 6-bit taps of _tdCoefs, the print format of the
// equaliser's formatted print, and ParamHelper, which builds a force request
// from texts.
#ifndef AGENT_PHY_TX_PARAM_RECORDS_H
#define AGENT_PHY_TX_PARAM_RECORDS_H

#include <string>

#include "adapter_types.h"

// Transmit equaliser values in the SerDes library's order: pre-cursor, main
// (attenuation), post-cursor, then two values no equaliser operation reads.
struct TXFFE_COEF {
    s16 pre;
    s16 main;
    s16 post;
    s16 extra1;
    s16 extra2;
};
static_assert(sizeof(TXFFE_COEF) == 10, "five signed 16-bit values");

// Taps read back from the equaliser registers, each a 6-bit field there.
struct _tdCoefs {
    s8 pre;
    s8 main;
    s8 post;
};
static_assert(sizeof(_tdCoefs) == 3, "three signed 8-bit taps");

// Format of the equaliser's formatted print; no equaliser implements that
// print, so no value is acted on.
enum OUTPUT_FORMAT : u32 {
    OUTPUT_FORMAT_TEXT = 0,
    OUTPUT_FORMAT_JSON = 1,
};

class ParamHelper {
public:
    // A record whose lane is the low eight bits of lane, read as a signed
    // decimal number, and whose mode text is empty; the other three texts
    // are not used. A lane text that is not a whole decimal number throws
    // std::invalid_argument, one outside 32 bits std::out_of_range.
    static PHY_PARAM SetTXFFEForce(const std::string &lane, const std::string &cm1, const std::string &c0,
                                   const std::string &c1);
};

#endif
