// The gigabit devices of the maker: every PCI device ID the gigabit module
// knows, with the shared-code MAC type it maps to, whether it is a pre-silicon
// emulation platform, its codename and its branding name. One table serves the
// module (MAC type, claims, names) and the simulated host (the IDs its
// gigabit functions carry), so both always agree.
#ifndef ZEL_MODULE0_GBE_DEVICE_IDS_H
#define ZEL_MODULE0_GBE_DEVICE_IDS_H

#include "zel_types.h"

namespace zel::gbe {

struct DeviceIdRow {
    u16 device_id;
    u8 mac_type; // shared-code MAC type, 1 to 38
    u8 emulation; // 1: a pre-silicon emulation platform of the family
    const char *codename;
    const char *branding;
};

// The maker's PCI vendor ID as the gigabit devices carry it.
inline constexpr u16 kVendorId = 0x1E5A;

// The device IDs, grouped by MAC type; no ID appears twice. Each row is
// X(device ID, MAC type, emulation, codename, branding name).
#define ZEL_GBE_DEVICE_IDS(X) \
    X(0x1110, 1, 0, "ZQ62", "ZQ62 Gigabit Network Connection") \
    X(0x1120, 2, 0, "ZQ63", "ZQ63 Gigabit Network Connection") \
    X(0x1121, 2, 0, "ZQ63", "ZQ63 Gigabit Server Adapter") \
    X(0x1130, 3, 0, "ZQ64", "ZQ64 Gigabit Network Connection") \
    X(0x1131, 3, 0, "ZQ64", "ZQ64 Gigabit Server Adapter") \
    X(0x1132, 3, 0, "ZQ64", "ZQ64 Gigabit Desktop Adapter") \
    X(0x1133, 3, 0, "ZQ64", "ZQ64 Gigabit Dual Port Server Adapter") \
    X(0x1140, 4, 0, "ZQ60", "ZQ60 Gigabit Network Connection") \
    X(0x1141, 4, 0, "ZQ60", "ZQ60 Gigabit Server Adapter") \
    X(0x1142, 4, 0, "ZQ60", "ZQ60 Gigabit Desktop Adapter") \
    X(0x1143, 4, 0, "ZQ60", "ZQ60 Gigabit Dual Port Server Adapter") \
    X(0x1144, 4, 0, "ZQ60", "ZQ60 Gigabit Quad Port Server Adapter") \
    X(0x1150, 5, 0, "ZQ65", "ZQ65 Gigabit Network Connection") \
    X(0x1151, 5, 0, "ZQ65", "ZQ65 Gigabit Server Adapter") \
    X(0x1160, 6, 0, "ZQ65 rev 2", "ZQ65 rev 2 Gigabit Network Connection") \
    X(0x1161, 6, 0, "ZQ65 rev 2", "ZQ65 rev 2 Gigabit Server Adapter") \
    X(0x1162, 6, 0, "ZQ65 rev 2", "ZQ65 rev 2 Gigabit Desktop Adapter") \
    X(0x1170, 7, 0, "ZQ66", "ZQ66 Gigabit Network Connection") \
    X(0x1171, 7, 0, "ZQ66", "ZQ66 Gigabit Server Adapter") \
    X(0x1172, 7, 0, "ZQ66", "ZQ66 Gigabit Desktop Adapter") \
    X(0x1180, 8, 0, "ZQ66 rev 2", "ZQ66 rev 2 Gigabit Network Connection") \
    X(0x1181, 8, 0, "ZQ66 rev 2", "ZQ66 rev 2 Gigabit Server Adapter") \
    X(0x1182, 8, 0, "ZQ66 rev 2", "ZQ66 rev 2 Gigabit Desktop Adapter") \
    X(0x1183, 8, 0, "ZQ66 rev 2", "ZQ66 rev 2 Gigabit Dual Port Server Adapter") \
    X(0x1184, 8, 0, "ZQ66 rev 2", "ZQ66 rev 2 Gigabit Quad Port Server Adapter") \
    X(0x1185, 8, 0, "ZQ66 rev 2", "ZQ66 rev 2 Gigabit Fiber Server Adapter") \
    X(0x1186, 8, 0, "ZQ66 rev 2", "ZQ66 rev 2 Gigabit Backplane Connection") \
    X(0x1190, 9, 0, "ZQ61", "ZQ61 Gigabit Network Connection") \
    X(0x1191, 9, 0, "ZQ61", "ZQ61 Gigabit Server Adapter") \
    X(0x1192, 9, 0, "ZQ61", "ZQ61 Gigabit Desktop Adapter") \
    X(0x11A0, 10, 0, "ZQ61 rev 2", "ZQ61 rev 2 Gigabit Network Connection") \
    X(0x11A1, 10, 0, "ZQ61 rev 2", "ZQ61 rev 2 Gigabit Server Adapter") \
    X(0x11A2, 10, 0, "ZQ61 rev 2", "ZQ61 rev 2 Gigabit Desktop Adapter") \
    X(0x11A3, 10, 0, "ZQ61 rev 2", "ZQ61 rev 2 Gigabit Dual Port Server Adapter") \
    X(0x11B0, 11, 0, "ZQ67", "ZQ67 Gigabit Network Connection") \
    X(0x11B1, 11, 0, "ZQ67", "ZQ67 Gigabit Server Adapter") \
    X(0x11C0, 12, 0, "ZQ67 rev 2", "ZQ67 rev 2 Gigabit Network Connection") \
    X(0x11D0, 13, 0, "ZV11", "ZV11 Gigabit Network Connection") \
    X(0x11D1, 13, 0, "ZV11", "ZV11 Gigabit Server Adapter") \
    X(0x11D2, 13, 0, "ZV11", "ZV11 Gigabit Desktop Adapter") \
    X(0x11D3, 13, 0, "ZV11", "ZV11 Gigabit Dual Port Server Adapter") \
    X(0x11D4, 13, 0, "ZV11", "ZV11 Gigabit Quad Port Server Adapter") \
    X(0x11D5, 13, 0, "ZV11", "ZV11 Gigabit Fiber Server Adapter") \
    X(0x11D6, 13, 0, "ZV11", "ZV11 Gigabit Backplane Connection") \
    X(0x11D7, 13, 0, "ZV11", "ZV11 Gigabit SFP Connection") \
    X(0x11D8, 13, 0, "ZV11", "ZV11 Gigabit Mezzanine Adapter") \
    X(0x11D9, 13, 0, "ZV11", "ZV11 Gigabit Low Profile Adapter") \
    X(0x11DA, 13, 0, "ZV11", "ZV11 Gigabit OEM Adapter") \
    X(0x11DB, 13, 0, "ZV11", "ZV11 Gigabit Quad Port Low Profile Adapter") \
    X(0x11E0, 14, 0, "ZV11 rev 2", "ZV11 rev 2 Gigabit Network Connection") \
    X(0x11E1, 14, 0, "ZV11 rev 2", "ZV11 rev 2 Gigabit Server Adapter") \
    X(0x11E2, 14, 0, "ZV11 rev 2", "ZV11 rev 2 Gigabit Desktop Adapter") \
    X(0x11E3, 14, 0, "ZV11 rev 2", "ZV11 rev 2 Gigabit Dual Port Server Adapter") \
    X(0x11F0, 15, 0, "ZV13", "ZV13 Gigabit Network Connection") \
    X(0x11F1, 15, 0, "ZV13", "ZV13 Gigabit Server Adapter") \
    X(0x11F2, 15, 0, "ZV13", "ZV13 Gigabit Desktop Adapter") \
    X(0x1200, 16, 0, "ZV14", "ZV14 Gigabit Network Connection") \
    X(0x1201, 16, 0, "ZV14", "ZV14 Gigabit Server Adapter") \
    X(0x1202, 16, 1, "ZV14", "ZV14 Gigabit Emulation Platform") \
    X(0x1210, 17, 0, "ZV14 rev 2", "ZV14 rev 2 Gigabit Network Connection") \
    X(0x1220, 18, 0, "TV3LAN", "TV3LAN Gigabit Network Connection") \
    X(0x1221, 18, 0, "TV3LAN", "TV3LAN Gigabit Server Adapter") \
    X(0x1222, 18, 0, "TV3LAN", "TV3LAN Gigabit Desktop Adapter") \
    X(0x1223, 18, 0, "TV3LAN", "TV3LAN Gigabit Dual Port Server Adapter") \
    X(0x1230, 19, 0, "YKH8LAN", "YKH8LAN Gigabit Network Connection") \
    X(0x1231, 19, 0, "YKH8LAN", "YKH8LAN Gigabit Server Adapter") \
    X(0x1232, 19, 0, "YKH8LAN", "YKH8LAN Gigabit Desktop Adapter") \
    X(0x1233, 19, 0, "YKH8LAN", "YKH8LAN Gigabit Dual Port Server Adapter") \
    X(0x1234, 19, 0, "YKH8LAN", "YKH8LAN Gigabit Quad Port Server Adapter") \
    X(0x1235, 19, 0, "YKH8LAN", "YKH8LAN Gigabit Fiber Server Adapter") \
    X(0x1236, 19, 0, "YKH8LAN", "YKH8LAN Gigabit Backplane Connection") \
    X(0x1237, 19, 0, "YKH8LAN", "YKH8LAN Gigabit SFP Connection") \
    X(0x1240, 20, 0, "YKH9LAN", "YKH9LAN Gigabit Network Connection") \
    X(0x1241, 20, 0, "YKH9LAN", "YKH9LAN Gigabit Server Adapter") \
    X(0x1242, 20, 0, "YKH9LAN", "YKH9LAN Gigabit Desktop Adapter") \
    X(0x1243, 20, 0, "YKH9LAN", "YKH9LAN Gigabit Dual Port Server Adapter") \
    X(0x1244, 20, 0, "YKH9LAN", "YKH9LAN Gigabit Quad Port Server Adapter") \
    X(0x1245, 20, 0, "YKH9LAN", "YKH9LAN Gigabit Fiber Server Adapter") \
    X(0x1246, 20, 0, "YKH9LAN", "YKH9LAN Gigabit Backplane Connection") \
    X(0x1247, 20, 0, "YKH9LAN", "YKH9LAN Gigabit SFP Connection") \
    X(0x1248, 20, 0, "YKH9LAN", "YKH9LAN Gigabit Mezzanine Adapter") \
    X(0x1249, 20, 0, "YKH9LAN", "YKH9LAN Gigabit Low Profile Adapter") \
    X(0x124A, 20, 0, "YKH9LAN", "YKH9LAN Gigabit OEM Adapter") \
    X(0x124B, 20, 0, "YKH9LAN", "YKH9LAN Gigabit Quad Port Low Profile Adapter") \
    X(0x1250, 21, 0, "YKH10LAN", "YKH10LAN Gigabit Network Connection") \
    X(0x1251, 21, 0, "YKH10LAN", "YKH10LAN Gigabit Server Adapter") \
    X(0x1252, 21, 0, "YKH10LAN", "YKH10LAN Gigabit Desktop Adapter") \
    X(0x1253, 21, 0, "YKH10LAN", "YKH10LAN Gigabit Dual Port Server Adapter") \
    X(0x1254, 21, 0, "YKH10LAN", "YKH10LAN Gigabit Quad Port Server Adapter") \
    X(0x1255, 21, 0, "YKH10LAN", "YKH10LAN Gigabit Fiber Server Adapter") \
    X(0x1260, 22, 0, "WKHLAN", "WKHLAN Gigabit Network Connection") \
    X(0x1261, 22, 0, "WKHLAN", "WKHLAN Gigabit Server Adapter") \
    X(0x1262, 22, 0, "WKHLAN", "WKHLAN Gigabit Desktop Adapter") \
    X(0x1263, 22, 0, "WKHLAN", "WKHLAN Gigabit Dual Port Server Adapter") \
    X(0x1264, 22, 0, "WKHLAN", "WKHLAN Gigabit Quad Port Server Adapter") \
    X(0x1265, 22, 0, "WKHLAN", "WKHLAN Gigabit Fiber Server Adapter") \
    X(0x1270, 23, 0, "WKH2LAN", "WKH2LAN Gigabit Network Connection") \
    X(0x1271, 23, 0, "WKH2LAN", "WKH2LAN Gigabit Server Adapter") \
    X(0x1280, 24, 0, "WKH GWQ", "WKH GWQ Gigabit Network Connection") \
    X(0x1281, 24, 0, "WKH GWQ", "WKH GWQ Gigabit Server Adapter") \
    X(0x1282, 24, 0, "WKH GWQ", "WKH GWQ Gigabit Desktop Adapter") \
    X(0x1283, 24, 0, "WKH GWQ", "WKH GWQ Gigabit Dual Port Server Adapter") \
    X(0x1284, 24, 0, "WKH GWQ", "WKH GWQ Gigabit Quad Port Server Adapter") \
    X(0x1285, 24, 0, "WKH GWQ", "WKH GWQ Gigabit Fiber Server Adapter") \
    X(0x1286, 24, 0, "WKH GWQ", "WKH GWQ Gigabit Backplane Connection") \
    X(0x1287, 24, 0, "WKH GWQ", "WKH GWQ Gigabit SFP Connection") \
    X(0x1290, 25, 0, "WKH TWQ", "WKH TWQ Gigabit Network Connection") \
    X(0x1291, 25, 0, "WKH TWQ", "WKH TWQ Gigabit Server Adapter") \
    X(0x1292, 25, 0, "WKH TWQ", "WKH TWQ Gigabit Desktop Adapter") \
    X(0x1293, 25, 0, "WKH TWQ", "WKH TWQ Gigabit Dual Port Server Adapter") \
    X(0x1294, 25, 0, "WKH TWQ", "WKH TWQ Gigabit Quad Port Server Adapter") \
    X(0x1295, 25, 0, "WKH TWQ", "WKH TWQ Gigabit Fiber Server Adapter") \
    X(0x1296, 25, 0, "WKH TWQ", "WKH TWQ Gigabit Backplane Connection") \
    X(0x1297, 25, 0, "WKH TWQ", "WKH TWQ Gigabit SFP Connection") \
    X(0x1298, 25, 0, "WKH TWQ", "WKH TWQ Gigabit Mezzanine Adapter") \
    X(0x1299, 25, 0, "WKH TWQ", "WKH TWQ Gigabit Low Profile Adapter") \
    X(0x129A, 25, 0, "WKH TWQ", "WKH TWQ Gigabit OEM Adapter") \
    X(0x12A0, 26, 0, "WKH5LAN", "WKH5LAN Gigabit Network Connection") \
    X(0x12A1, 26, 0, "WKH5LAN", "WKH5LAN Gigabit Server Adapter") \
    X(0x12A2, 26, 0, "WKH5LAN", "WKH5LAN Gigabit Desktop Adapter") \
    X(0x12A3, 26, 0, "WKH5LAN", "WKH5LAN Gigabit Dual Port Server Adapter") \
    X(0x12A4, 26, 0, "WKH5LAN", "WKH5LAN Gigabit Quad Port Server Adapter") \
    X(0x12A5, 26, 0, "WKH5LAN", "WKH5LAN Gigabit Fiber Server Adapter") \
    X(0x12A6, 26, 0, "WKH5LAN", "WKH5LAN Gigabit Backplane Connection") \
    X(0x12A7, 26, 0, "WKH5LAN", "WKH5LAN Gigabit SFP Connection") \
    X(0x12A8, 26, 0, "WKH5LAN", "WKH5LAN Gigabit Mezzanine Adapter") \
    X(0x12A9, 26, 0, "WKH5LAN", "WKH5LAN Gigabit Low Profile Adapter") \
    X(0x12AA, 26, 0, "WKH5LAN", "WKH5LAN Gigabit OEM Adapter") \
    X(0x12AB, 26, 0, "WKH5LAN", "WKH5LAN Gigabit Quad Port Low Profile Adapter") \
    X(0x12B0, 27, 0, "WKH6LAN", "WKH6LAN Gigabit Network Connection") \
    X(0x12B1, 27, 0, "WKH6LAN", "WKH6LAN Gigabit Server Adapter") \
    X(0x12B2, 27, 0, "WKH6LAN", "WKH6LAN Gigabit Desktop Adapter") \
    X(0x12B3, 27, 0, "WKH6LAN", "WKH6LAN Gigabit Dual Port Server Adapter") \
    X(0x12B4, 27, 0, "WKH6LAN", "WKH6LAN Gigabit Quad Port Server Adapter") \
    X(0x12B5, 27, 0, "WKH6LAN", "WKH6LAN Gigabit Fiber Server Adapter") \
    X(0x12BE, 27, 1, "WKH6LAN", "WKH6LAN Gigabit Emulation Platform") \
    X(0x12C0, 28, 0, "WKH7LAN", "WKH7LAN Gigabit Network Connection") \
    X(0x12C1, 28, 0, "WKH7LAN", "WKH7LAN Gigabit Server Adapter") \
    X(0x12C2, 28, 0, "WKH7LAN", "WKH7LAN Gigabit Desktop Adapter") \
    X(0x12C3, 28, 0, "WKH7LAN", "WKH7LAN Gigabit Dual Port Server Adapter") \
    X(0x12CE, 28, 1, "WKH7LAN", "WKH7LAN Gigabit Emulation Platform") \
    X(0x12D0, 29, 0, "ZV15", "ZV15 Gigabit Network Connection") \
    X(0x12D1, 29, 0, "ZV15", "ZV15 Gigabit Server Adapter") \
    X(0x12D2, 29, 0, "ZV15", "ZV15 Gigabit Desktop Adapter") \
    X(0x12D3, 29, 0, "ZV15", "ZV15 Gigabit Dual Port Server Adapter") \
    X(0x12D4, 29, 0, "ZV15", "ZV15 Gigabit Quad Port Server Adapter") \
    X(0x12D5, 29, 0, "ZV15", "ZV15 Gigabit Fiber Server Adapter") \
    X(0x12D6, 29, 1, "ZV15", "ZV15 Gigabit Emulation Platform") \
    X(0x12E0, 30, 0, "ZV16", "ZV16 Gigabit Network Connection") \
    X(0x12E1, 30, 0, "ZV16", "ZV16 Gigabit Server Adapter") \
    X(0x12E2, 30, 0, "ZV16", "ZV16 Gigabit Desktop Adapter") \
    X(0x12E3, 30, 0, "ZV16", "ZV16 Gigabit Dual Port Server Adapter") \
    X(0x12E4, 30, 0, "ZV16", "ZV16 Gigabit Quad Port Server Adapter") \
    X(0x12E5, 30, 0, "ZV16", "ZV16 Gigabit Fiber Server Adapter") \
    X(0x12E6, 30, 0, "ZV16", "ZV16 Gigabit Backplane Connection") \
    X(0x12E7, 30, 0, "ZV16", "ZV16 Gigabit SFP Connection") \
    X(0x12E8, 30, 0, "ZV16", "ZV16 Gigabit Mezzanine Adapter") \
    X(0x12F0, 31, 0, "ZV20", "ZV20 Gigabit Network Connection") \
    X(0x12F1, 31, 0, "ZV20", "ZV20 Gigabit Server Adapter") \
    X(0x12F2, 31, 0, "ZV20", "ZV20 Gigabit Desktop Adapter") \
    X(0x12F3, 31, 0, "ZV20", "ZV20 Gigabit Dual Port Server Adapter") \
    X(0x12F4, 31, 0, "ZV20", "ZV20 Gigabit Quad Port Server Adapter") \
    X(0x12F5, 31, 0, "ZV20", "ZV20 Gigabit Fiber Server Adapter") \
    X(0x12F6, 31, 0, "ZV20", "ZV20 Gigabit Backplane Connection") \
    X(0x12F7, 31, 0, "ZV20", "ZV20 Gigabit SFP Connection") \
    X(0x12F8, 31, 0, "ZV20", "ZV20 Gigabit Mezzanine Adapter") \
    X(0x12F9, 31, 0, "ZV20", "ZV20 Gigabit Low Profile Adapter") \
    X(0x12FA, 31, 0, "ZV20", "ZV20 Gigabit OEM Adapter") \
    X(0x12FB, 31, 0, "ZV20", "ZV20 Gigabit Quad Port Low Profile Adapter") \
    X(0x12FC, 31, 1, "ZV20", "ZV20 Gigabit Emulation Platform") \
    X(0x1300, 32, 0, "JQ80", "JQ80 Gigabit Network Connection") \
    X(0x1301, 32, 0, "JQ80", "JQ80 Gigabit Server Adapter") \
    X(0x1302, 32, 0, "JQ80", "JQ80 Gigabit Desktop Adapter") \
    X(0x1303, 32, 0, "JQ80", "JQ80 Gigabit Dual Port Server Adapter") \
    X(0x1304, 32, 0, "JQ80", "JQ80 Gigabit Quad Port Server Adapter") \
    X(0x1305, 32, 0, "JQ80", "JQ80 Gigabit Fiber Server Adapter") \
    X(0x1306, 32, 0, "JQ80", "JQ80 Gigabit Backplane Connection") \
    X(0x1307, 32, 0, "JQ80", "JQ80 Gigabit SFP Connection") \
    X(0x1310, 33, 0, "JQ84", "JQ84 Gigabit Network Connection") \
    X(0x1311, 33, 0, "JQ84", "JQ84 Gigabit Server Adapter") \
    X(0x1312, 33, 0, "JQ84", "JQ84 Gigabit Desktop Adapter") \
    X(0x1313, 33, 0, "JQ84", "JQ84 Gigabit Dual Port Server Adapter") \
    X(0x1320, 34, 0, "JQ40", "JQ40 Gigabit Network Connection") \
    X(0x1321, 34, 0, "JQ40", "JQ40 Gigabit Server Adapter") \
    X(0x1322, 34, 0, "JQ40", "JQ40 Gigabit Desktop Adapter") \
    X(0x1323, 34, 0, "JQ40", "JQ40 Gigabit Dual Port Server Adapter") \
    X(0x1324, 34, 0, "JQ40", "JQ40 Gigabit Quad Port Server Adapter") \
    X(0x1325, 34, 0, "JQ40", "JQ40 Gigabit Fiber Server Adapter") \
    X(0x1326, 34, 0, "JQ40", "JQ40 Gigabit Backplane Connection") \
    X(0x1327, 34, 0, "JQ40", "JQ40 Gigabit SFP Connection") \
    X(0x1328, 34, 0, "JQ40", "JQ40 Gigabit Mezzanine Adapter") \
    X(0x132A, 34, 1, "JQ40", "JQ40 Gigabit Emulation Platform") \
    X(0x1531, 34, 0, "JQ40", "JQ40 Gigabit Network Connection (blank NVM)") \
    X(0x1330, 35, 0, "JQ41", "JQ41 Gigabit Network Connection") \
    X(0x1331, 35, 0, "JQ41", "JQ41 Gigabit Server Adapter") \
    X(0x1332, 35, 0, "JQ41", "JQ41 Gigabit Desktop Adapter") \
    X(0x1340, 36, 0, "JQ63", "JQ63 Gigabit Network Connection") \
    X(0x1341, 36, 0, "JQ63", "JQ63 Gigabit Server Adapter") \
    X(0x1342, 36, 0, "JQ63", "JQ63 Gigabit Desktop Adapter") \
    X(0x1343, 36, 0, "JQ63", "JQ63 Gigabit Dual Port Server Adapter") \
    X(0x1344, 36, 0, "JQ63", "JQ63 Gigabit Quad Port Server Adapter") \
    X(0x1345, 36, 0, "JQ63", "JQ63 Gigabit Fiber Server Adapter") \
    X(0x1346, 36, 0, "JQ63", "JQ63 Gigabit Backplane Connection") \
    X(0x1348, 36, 1, "JQ63", "JQ63 Gigabit Emulation Platform") \
    X(0x15FD, 36, 0, "JQ63", "JQ63 Gigabit Network Connection (blank NVM)") \
    X(0x1350, 37, 0, "VFADAPT", "VFADAPT Gigabit Virtual Function") \
    X(0x1351, 37, 0, "VFADAPT", "VFADAPT Gigabit Virtual Function") \
    X(0x1360, 38, 0, "VFADAPT JQ80", "VFADAPT JQ80 Gigabit Virtual Function") \
    X(0x1361, 38, 0, "VFADAPT JQ80", "VFADAPT JQ80 Gigabit Virtual Function")

#define ZEL_GBE_DEVICE_ID_ROW(id, type, emulation, codename, branding) {id, type, emulation, codename, branding},
inline constexpr DeviceIdRow kDeviceIds[] = {ZEL_GBE_DEVICE_IDS(ZEL_GBE_DEVICE_ID_ROW)};
#undef ZEL_GBE_DEVICE_ID_ROW
inline constexpr u32 kDeviceIdCount = sizeof(kDeviceIds) / sizeof(kDeviceIds[0]);
static_assert(kDeviceIdCount == 209, "209 device IDs");

// Two retired device IDs that the module reads as their successors before it
// looks a device up.
struct DeviceIdSubstitution {
    u16 retired;
    u16 successor;
};
inline constexpr DeviceIdSubstitution kDeviceIdSubstitutions[2] = {
    {0x10F0, 0x1161}, // early ZQ65 boards: the ZQ65 rev 2 silicon
    {0x10F1, 0x12E2}, // early ZV16 boards: the ZV16 server part
};

// The module's own MAC type code of each shared-code MAC type (0 to 38), in
// shared-code order; the module and the simulated host read the same list.
#define ZEL_GBE_MAC_TYPE_CODES                                                                                     \
    0,                                  /* undefined */                                                            \
    1,                                  /* ZQ62 */                                                                 \
    3, 6,                               /* ZQ63, ZQ64 */                                                           \
    7, 8, 8, 8, 8,                      /* ZQ60, ZQ65, ZQ65 rev 2, ZQ66, ZQ66 rev 2 */                             \
    11, 11, 13, 13,                     /* ZQ61, ZQ61 rev 2, ZQ67, ZQ67 rev 2 */                                   \
    20, 20, 30, 31, 31,                 /* ZV11, ZV11 rev 2, ZV13, ZV14, ZV14 rev 2 */                             \
    40,                                 /* tv3lan */                                                               \
    50, 51, 52, 53, 54, 55, 57, 58, 59, 60, /* the chipset LANs */                                                 \
    61, 62, 64, 65, 67,                 /* ZV15, ZV16, ZV20, JQ80, JQ84 */                                         \
    68, 69, 70,                         /* JQ40, JQ41, JQ63 */                                                     \
    63, 67                              /* the virtual functions of ZV16 and JQ80 */
inline constexpr u8 kMacTypeCodes[] = {ZEL_GBE_MAC_TYPE_CODES};
static_assert(sizeof(kMacTypeCodes) == 39, "one code per shared-code MAC type");

// The module's MAC type code of a device ID, 0 for none.
constexpr u32 MacTypeCodeOf(u16 device_id)
{
    for (const DeviceIdRow &row : kDeviceIds) {
        if (row.device_id == device_id)
            return row.mac_type < sizeof(kMacTypeCodes) ? kMacTypeCodes[row.mac_type] : 0;
    }
    return 0;
}

// The gigabit adapter of the simulated host's default machine: a ZV15 server
// adapter (shared-code MAC type 29).
inline constexpr u16 kDefaultDeviceId = 0x12D1;
inline constexpr u16 kDefaultSubsystemId = 0x0001;

// The row of a device ID, or null.
constexpr const DeviceIdRow *FindDeviceId(u16 device_id)
{
    for (const DeviceIdRow &row : kDeviceIds) {
        if (row.device_id == device_id)
            return &row;
    }
    return nullptr;
}

// The MAC type of a device ID, 0 for none.
constexpr u8 MacTypeOf(u16 device_id)
{
    for (const DeviceIdRow &row : kDeviceIds) {
        if (row.device_id == device_id)
            return row.mac_type;
    }
    return 0;
}

constexpr bool DeviceIdsUnique()
{
    for (u32 i = 0; i < kDeviceIdCount; i++) {
        for (u32 j = i + 1; j < kDeviceIdCount; j++) {
            if (kDeviceIds[i].device_id == kDeviceIds[j].device_id)
                return false;
        }
    }
    return true;
}

static_assert(DeviceIdsUnique(), "no device ID maps to two MAC types");
static_assert(MacTypeOf(kDefaultDeviceId) == 29, "the default adapter is a ZV15");

} // namespace zel::gbe

#endif
