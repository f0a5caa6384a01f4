/* Link modes: numbers registered with their display names at first use. */
#ifndef ZEL_LINK_MODE_H
#define ZEL_LINK_MODE_H

#include "zel_types.h"

typedef u32 LINK_MODE;

#define ZEL_LINK_MODE_ENTRIES 128
#define ZEL_LINK_MODE_NAME_SIZE 128

typedef struct _LINK_MODE_ENTRY {
    u8 InUse;
    LINK_MODE Value;
    char Name[ZEL_LINK_MODE_NAME_SIZE];
} LINK_MODE_ENTRY;

extern LINK_MODE_ENTRY Global_LinkModeStruct[ZEL_LINK_MODE_ENTRIES];

/* Every link mode in use with its name; producers register through
 * ZEL_LINK_MODE(LINK_MODE_xxx). */
#define ZEL_LINK_MODES(X)                                                       \
    X(UNKNOWN, 0, "Unknown")                                                    \
    X(FIBER, 1, "Fiber")                                                        \
    X(COPPER, 2, "Copper")                                                      \
    X(SGMII, 3, "SGMII")                                                        \
    X(SERDES, 4, "SerDes")                                                      \
    X(1000BASE_KX, 5, "1000BASE-KX")                                            \
    X(XAUI_10G_NO_AN, 6, "XAUI 10gb No AN")                                     \
    X(CX4_10G_NO_AN, 7, "CX4 10gb No AN")                                       \
    X(KX_KX4_1G_10G, 8, "KX/KX4 1gb/10gb")                                      \
    X(KX_KX4_CL37, 9, "KX/KX4 1g/10g with Clause 37 1gb AN ")                   \
    X(BX_1G, 10, "BX 1gb")                                                      \
    X(BX_1G_CL37, 11, "BX 1gb with Clause 37 AN")                               \
    X(KX4_10G_NO_AN, 12, "KX4 10gb No AN")                                      \
    X(KX_1G, 13, "KX 1gb")                                                      \
    X(SFI_1G, 14, "SFI 1gb")                                                    \
    X(SFI_1G_CL37, 15, "SFI 1gb with Clause 37 AN")                             \
    X(SFI_10G, 16, "SFI 10gb Serial No Backplane AN")                           \
    X(KR_10G, 17, "KR 10gb Serial No Backplane AN")                             \
    X(XFI_10G, 18, "XFI 10gb Serial No Backplane AN")                           \
    X(KR_KX4_KX_NO_AN, 19, "KR/KX4/KX 1gb/10gb No 1gb AN")                      \
    X(KR_KX4_KX_CL37, 20, "KR/KX4/KX with Clause 37 1gb AN")                    \
    X(KR_KX4_KX_SGMII, 21, "KR/KX4/KX/SGMII 100mb/1gb/10gb")                    \
    X(SGMII_KX, 22, "SGMII KX 100mb/1gb")                                       \
    X(SGMII_SFI, 23, "SGMII SFI 100mb/1gb")                                     \
    X(KX_BX_1G, 24, "KX/BX 1gb")                                                \
    X(KX_BX_1G_CL37, 25, "KX/BX 1gb with Clause 37 AN")                         \
    X(2500BASE_KX, 26, "2500BASE-KX")                                           \
    X(KR2_20G, 27, "KR2 20gb Serial No Backplane AN")                           \
    X(KR4_40G, 28, "KR4 40gb Serial No Backplane AN")                           \
    X(XLAUI, 29, "XLAUI")                                                       \
    X(XLPPI, 30, "XLPPI")                                                       \
    X(CR1_10G, 31, "CR1 10gb")                                                  \
    X(CR4_40G, 32, "CR4 40gb")                                                  \
    X(LR_10G, 33, "LR 10gb")                                                    \
    X(LR4_40G, 34, "LR4 40gb")                                                  \
    X(SR_10G, 35, "SR 10gb")                                                    \
    X(SR4_40G, 36, "SR4 40gb")                                                  \
    X(KR_25G, 37, "KR 25gb")                                                    \
    X(CR_25G, 38, "CR 25gb")                                                    \
    X(SR_25G, 39, "SR 25gb")                                                    \
    X(LR_25G, 40, "LR 25gb")                                                    \
    X(AOC_25G, 41, "AOC 25gb")                                                  \
    X(ACC_25G, 42, "ACC 25gb")                                                  \
    X(CR2_50G, 43, "CR2 50gb")                                                  \
    X(KR2_50G, 44, "KR2 50gb")                                                  \
    X(CP_50G, 45, "CP 50gb")                                                    \
    X(SR_50G, 46, "SR 50gb")                                                    \
    X(LR_50G, 47, "LR 50gb")                                                    \
    X(CR4_100G, 48, "CR4 100gb")                                                \
    X(SR4_100G, 49, "SR4 100gb")                                                \
    X(LR4_100G, 50, "LR4 100gb")                                                \
    X(KR4_100G, 51, "KR4 100gb")                                                \
    X(AOC_ACC_100G, 52, "AOC/ACC 100gb")                                        \
    X(BACKPLANE_100G, 53, "100gb Backplane")                                    \
    X(CP2_100G, 54, "CP2 100gb")                                                \
    X(SR2_100G, 55, "SR2 100gb")                                                \
    X(DR_100G, 56, "DR 100gb")                                                  \
    X(KR2_100G, 57, "KR2 100gb")                                                \
    X(AOC_ACC_10G, 58, "AOC/ACC 10gb")                                          \
    X(C2C_10G, 59, "C2C 10gb")                                                  \
    X(AOC_ACC_25G, 60, "AOC/ACC 25gb")                                          \
    X(C2C_25G, 61, "C2C 25gb")                                                  \
    X(2500BASE_X, 62, "2500BASE-X")                                             \
    X(KR_5G, 63, "KR 5gb")                                                      \
    X(COPPER_5G, 64, "Copper 5gb")

#define ZEL_LINK_MODE_ENUM(name, value, text) LINK_MODE_##name = value,
enum { ZEL_LINK_MODES(ZEL_LINK_MODE_ENUM) };
#undef ZEL_LINK_MODE_ENUM

#define ZEL_LINK_MODE_TEXT(name, value, text) static const char *const LINK_MODE_NAME_##name = text;
ZEL_LINK_MODES(ZEL_LINK_MODE_TEXT)
#undef ZEL_LINK_MODE_TEXT

/* Produces a registered link mode: ZEL_LINK_MODE(COPPER). */
#define ZEL_LINK_MODE(name) _ZelMakeLinkMode(LINK_MODE_##name, LINK_MODE_NAME_##name)

ZEL_API u32 _ZelMakeLinkMode(u32 value, const char *name);
ZEL_API const char *ZelGetLinkModeString(u32 value);

#endif
