// The one source of zkt_test_pch (tests/CMakeLists.txt): it exists so that
// the test framework's precompiled headers, which every test program reuses,
// are compiled once. It defines nothing.
