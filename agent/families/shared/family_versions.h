// The packed firmware word of the SerDes-register families' internal PHY
// (TESK 0x30 written in decimal: the version digits, then five SVN digits)
// cut into its two texts.
#ifndef AGENT_FAMILIES_FAMILY_VERSIONS_H
#define AGENT_FAMILIES_FAMILY_VERSIONS_H

#include <string>

// Ten digits: the first five; nine: the first four; otherwise "0".
inline std::string PackedFirmwareVersion(const std::string &digits)
{
    return digits.size() == 10 || digits.size() == 9 ? digits.substr(0, digits.size() - 5) : "0";
}

// Nine or ten digits: the last five; otherwise "0".
inline std::string PackedFirmwareSvn(const std::string &digits)
{
    return digits.size() == 10 || digits.size() == 9 ? digits.substr(digits.size() - 5) : "0";
}

#endif
