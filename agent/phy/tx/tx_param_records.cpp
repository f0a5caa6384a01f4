// The force request that ParamHelper builds from texts.
#include "tx_param_records.h"

#include <cctype>
#include <cstdint>
#include <stdexcept>

#include "number_word.h"

PHY_PARAM ParamHelper::SetTXFFEForce(const std::string &lane, const std::string &, const std::string &,
                                     const std::string &)
{
    // Optional sign, then digits to the end: nothing else is a number here.
    const size_t digits = !lane.empty() && (lane[0] == '-' || lane[0] == '+') ? 1 : 0;
    bool whole = lane.size() > digits;
    for (size_t i = digits; i < lane.size() && whole; i++)
        whole = std::isdigit(static_cast<unsigned char>(lane[i])) != 0;
    if (!whole)
        throw std::invalid_argument("lane is not a decimal number: " + lane);
    s64 number = 0;
    if (!ReadNumber(lane, {NumberForm::Base::Decimal, true}, INT32_MIN, INT32_MAX, &number))
        throw std::out_of_range("lane beyond 32 bits: " + lane);
    PHY_PARAM param;
    param.lane = static_cast<u8>(number & 0xFF);
    param.modeText.clear();
    return param;
}
