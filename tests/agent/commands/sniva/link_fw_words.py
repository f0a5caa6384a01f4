"""The operation words of the LINK and FW nodes per system type, written out
from their tables; prints them as JSON: {node: {type: [words, sorted]}}."""
import json

ONE_TWO = ["GET-TTL", "GET-STATUS", "RESTART-AUTO-NEG", "SET-CAPABILITY", "RESET-CAPABILITY",
           "GET-BANDWIDTH", "GET-STATS", "SET-CURRENT-SPEED", "FORCE-LINK-UP", "AUTO-NEG-ENABLED",
           "FEC-REQUEST-ENABLED", "FEC-CAPABILITY-ENABLED", "CLAUSE-37-ENABLED", "SET-PMD",
           "GET-VALID-LINK-MODES", "PCS-ENABLED", "SET-LINK-MODE", "SET-SPEED", "EMP-RESET"]
THREE = ONE_TWO + ["RESET-HW", "RESET-SW", "RESET-PCS", "SET-PCS-CONFIG", "SET-FEC-REQUESTED",
                   "ENABLE-TXRX", "CLEAR-FEC-COUNTERS", "GLOBAL-RESET"]
FOUR = ["GET-TTL", "GET-STATUS", "RESTART-AUTO-NEG", "SET-CAPABILITY", "RESET-CAPABILITY",
        "GET-BANDWIDTH", "GET-STATS", "FORCE-LINK-UP", "FEC-REQUEST-ENABLED", "FEC-CAPABILITY-ENABLED"]
SIX = FOUR + ["EMP-RESET"]
FOURTEEN = ["GET-TTL", "GET-STATUS", "RESTART-AUTO-NEG", "SET-CAPABILITY", "RESET-CAPABILITY",
            "GET-BANDWIDTH", "GET-STATS"]
FIFTEEN = ["GET-TTL", "GET-STATUS", "RESTART-AUTO-NEG", "SET-CAPABILITY", "RESET-CAPABILITY",
           "GET-BANDWIDTH", "RESET-HW", "RESET-SW", "RESET-PCS", "SET-PCS-CONFIG", "SET-FEC-REQUESTED",
           "ENABLE-TXRX", "CLEAR-FEC-COUNTERS", "AUTO-NEG-ENABLED"]
typed_link = {1: ONE_TWO, 2: ONE_TWO, 3: THREE, 15: FIFTEEN, 14: FOURTEEN}
for t in (4, 5, 10, 11, 12, 13):
    typed_link[t] = FOUR
for t in (6, 7, 8, 9):
    typed_link[t] = SIX

# Word: the types of the columns 16, 17, 19, 20 that mark it.
LIST_LINK = {
    "CLEAR-EEE-STAT": [17], "CLEAR-FEC-COUNTERS": [16], "DNL-LOGGER": [16],
    "ENABLE-FW-MANAGEMENT": [19], "ENABLE-LINK-MANAGEMENT": [16, 17, 19],
    "ENABLE-PAUSE-FRAME-MODE": [17], "GET-ADVANCED-STATUS": [17], "GET-BANDWIDTH": [16, 17, 19],
    "GET-MODULE-INFO": [16], "GET-PHY-ABILITIES": [16, 19], "GET-PORT-OPTIONS": [16, 19],
    "GET-STATS": [16, 17, 19], "GET-STATUS": [16, 17, 19, 20], "GET-STATUS-BAR": [16, 19],
    "GET-TEMPERATURE": [16], "GET-TTL": [16, 17, 19, 20], "GET-VALID-LINK-MODES": [16, 19],
    "GLOBAL-RESET": [16], "RESET-SW": [17], "RESTART-AUTO-NEG": [16, 17, 19, 20],
    "RESTORE-FW-DEFAULT": [16, 19], "SET-CAPABILITY": [17, 19], "SET-EEE": [17],
    "SET-FEC-REQUESTED": [19, 20], "SET-JUMBO-PKT": [17], "SET-MDIX": [17], "SET-MS-CONFIG": [17],
    "SET-PCS-CONFIG": [16, 19, 20], "SET-PHY-CONFIG": [19], "SET-PHY-LOOPBACK": [19], "SET-PMD": [19],
    "SET-PORT-OPTION": [16],
}
assert len(LIST_LINK) == 32
list_link = {t: [w for w, ts in LIST_LINK.items() if t in ts] for t in (16, 17, 19, 20)}
assert [len(list_link[t]) for t in (16, 17, 19, 20)] == [18, 15, 18, 5]

typed_fw = {3: ["ENABLE-AUTOFEC", "ENABLE-LESM", "ENABLE-LESM-STATE", "SET-LESM-TIMEOUT", "GET-STATUS",
                "GET-LESM-LOGGER"]}
for t in range(6, 14):
    typed_fw[t] = ["GET-ALEF-DATA", "EXECUTION-TRACKER-CLEAR", "EXECUTION-TRACKER-CAPTURE-MODE",
                   "EXECUTION-TRACKER-ENABLE", "EXECUTION-TRACKER-CAPTURE", "EXECUTION-TRACKER-GET-STATUS"]
list_fw = {16: ["GET-STATUS"], 19: ["DNL-RESET", "GET-LESM-STATES"]}


# No adapter reports system type 20, so its column is left out of the check.
def table(words_by_type):
    return {str(t): sorted(words_by_type.get(t, [])) for t in range(0, 20)}


print(json.dumps({"LinkCommand": table(typed_link), "LinkCommandImproved": table(list_link),
                  "FWCommand": table(typed_fw), "FwCommandImproved": table(list_fw)}, sort_keys=True))
