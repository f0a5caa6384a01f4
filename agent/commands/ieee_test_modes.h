// The IEEE conformance test-mode words: command function suffix, word,
// conformance test setting and the branches the word has (kYska, kM46,
// kLdrv, defined where the commands are).
#ifndef AGENT_COMMANDS_IEEE_TEST_MODES_H
#define AGENT_COMMANDS_IEEE_TEST_MODES_H

#define IEEE_TEST_MODES(X)                                                                                             \
    X(Sa, "SA", 1, 0) X(Sb, "SB", 2, 0) X(Sc, "SC", 3, 0) X(Sd, "SD", 4, 0) X(Se, "SE", 5, 0) X(Sf, "SF", 6, 0)         \
    X(Sg, "SG", 7, 0) X(Sh, "SH", 8, 0) X(Si, "SI", 9, 0)                                                             \
    X(S1, "S1", 10, kYska) X(S2, "S2", 11, kYska) X(S3, "S3", 12, kYska) X(S4, "S4", 13, kYska) X(S5, "S5", 14, 0)    \
    X(G0, "G0", 15, kM46) X(G1, "G1", 16, kYska | kM46 | kLdrv) X(G2, "G2", 17, kYska | kM46 | kLdrv)                  \
    X(G3, "G3", 18, kYska | kM46 | kLdrv) X(G4, "G4", 19, kYska | kM46 | kLdrv)                                        \
    X(Xg1, "XG1", 20, kYska | kLdrv) X(Xg2, "XG2", 21, kYska | kLdrv) X(Xg3, "XG3", 22, kYska | kLdrv)                 \
    X(Xg4dt1, "XG4DT1", 23, kYska | kLdrv) X(Xg4dt2, "XG4DT2", 24, kYska | kLdrv)                                      \
    X(Xg4dt3, "XG4DT3", 25, kYska | kLdrv) X(Xg4dt4, "XG4DT4", 26, kYska | kLdrv)                                      \
    X(Xg4dt5, "XG4DT5", 27, kYska | kLdrv) X(Xg5, "XG5", 28, kYska | kLdrv) X(Xg6, "XG6", 29, kYska | kLdrv)            \
    X(Xg7, "XG7", 30, kLdrv)                                                                                           \
    X(2P5G1, "2P5G1", 31, kYska | kM46) X(2P5G2, "2P5G2", 32, kYska | kM46) X(2P5G3, "2P5G3", 33, kYska | kM46)        \
    X(2P5G4dt1, "2P5G4DT1", 34, kYska | kM46) X(2P5G4dt2, "2P5G4DT2", 35, kYska | kM46)                                \
    X(2P5G4dt3, "2P5G4DT3", 36, kYska | kM46) X(2P5G4dt4, "2P5G4DT4", 37, kYska | kM46)                                \
    X(2P5G4dt5, "2P5G4DT5", 38, kYska | kM46) X(2P5G5, "2P5G5", 39, kYska | kM46) X(2P5G6, "2P5G6", 40, kYska | kM46)  \
    X(2P5G7, "2P5G7", 41, kM46)                                                                                        \
    X(5G1, "5G1", 42, kYska) X(5G2, "5G2", 43, kYska) X(5G3, "5G3", 44, kYska) X(5G4dt1, "5G4DT1", 45, kYska)         \
    X(5G4dt2, "5G4DT2", 46, kYska) X(5G4dt3, "5G4DT3", 47, kYska) X(5G4dt4, "5G4DT4", 48, kYska)                       \
    X(5G4dt5, "5G4DT5", 49, kYska) X(5G5, "5G5", 50, kYska) X(5G6, "5G6", 51, kYska) X(5G7, "5G7", 52, 0)


#endif
