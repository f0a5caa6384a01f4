# Build options: warnings, sanitizers, unity batches, ccache.
option(ZKT_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(ZKT_BUILD_TESTS "Build the unit and integration tests" ON)
# Benchmarks measure only without the sanitizers (scripts/bench.sh builds them
# in a Release tree of their own): the sanitizer build leaves them out unless
# asked for them.
if(ZKT_SANITIZE)
  option(ZKT_BUILD_BENCH "Build the Google Benchmark programs" OFF)
else()
  option(ZKT_BUILD_BENCH "Build the Google Benchmark programs" ON)
endif()
option(ZKT_UNITY "Compile the sources of each library and test program in batches" ON)
# A library batched (UNITY in its zkt_library call, zkt_unity for the access
# layer's core and Windows layer) shares its headers between its sources:
# batches of 32 compile the libraries in under half the processor time of
# their sources one by one (the diagnostics library's in under a quarter),
# and in less than batches of 16 (docs/testing.md).
set(ZKT_LIBRARY_UNITY_BATCH 32 CACHE STRING "How many sources one unity batch of a library compiles")
# zkt_unity reads ZKT_UNITY_BATCH; a target's folder may set it to its own size.
set(ZKT_UNITY_BATCH ${ZKT_LIBRARY_UNITY_BATCH})
# A test program's sources share most of their headers and the templates
# they instantiate, so its batches are larger: one batch of 64 compiles in
# about half the processor time of eight batches of 8.
set(ZKT_TEST_UNITY_BATCH 64 CACHE STRING "How many sources one unity batch of a test program compiles")
# The simulated host's sources share their model headers in the same way.
set(ZKT_SIM_UNITY_BATCH 32 CACHE STRING "How many sources one unity batch of the simulated host compiles")
# And the agent's sources theirs (the shell, the adapter model).
set(ZKT_AGENT_UNITY_BATCH 32 CACHE STRING "How many sources one unity batch of the agent compiles")
option(ZKT_FUZZ "Build the fuzzing harnesses with libFuzzer (clang only; scripts/fuzz.sh)" OFF)
option(ZKT_TEST_PCH "Precompile the test framework's headers for the test programs" ON)

# The sanitizer build only runs the tests: light optimisation and line tables
# give readable reports and build several times faster than -O2 -g.
set(CMAKE_C_FLAGS_SANITIZE "-Og -g1")
set(CMAKE_CXX_FLAGS_SANITIZE "-Og -g1")
# Its programs are linked as fixed-address executables: a sanitizer test
# program carries millions of address relocations (the sanitizer's records of
# every global), which a position-independent program applies again at each
# start, and the suite starts one program per test case.
set(CMAKE_EXE_LINKER_FLAGS_SANITIZE "-no-pie")
set(CMAKE_STATIC_LINKER_FLAGS_SANITIZE "")
set(CMAKE_SHARED_LINKER_FLAGS_SANITIZE "")
set(CMAKE_MODULE_LINKER_FLAGS_SANITIZE "")

if(NOT CMAKE_BUILD_TYPE)
  if(ZKT_SANITIZE)
    set(CMAKE_BUILD_TYPE Sanitize CACHE STRING "" FORCE)
  else()
    set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
  endif()
endif()

# ccache with the checkout as its base directory: paths below it reach the
# compiler relative to the build folder, and the build folder itself is not
# hashed, so a clone in another folder reuses this checkout's cache entries.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
               CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
               ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()

add_compile_options(-Wall -Wextra)
# clang's -Wall -Wextra hold two checks g++'s do not in the same form: a
# derived class's operation named like a differently typed slot of the
# adapter interface (the interface mirrors the agent's operation table, its
# helpers share the slot names on purpose), and a case table's rows that
# leave their last fields zero. The g++ trees (Windows, coverage) keep
# g++'s own forms of both.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-Wno-overloaded-virtual -Wno-missing-field-initializers)
endif()

# The Windows cross-build has no sanitizers and links with the cross linker.
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(ZKT_SANITIZE OFF CACHE BOOL "" FORCE)
  set(ZKT_USE_LLD OFF CACHE BOOL "" FORCE)
  set(ZKT_BUILD_BENCH OFF CACHE BOOL "" FORCE)
  # Built for its tests alone: light optimisation compiles fastest. -O0
  # compiles under a tenth faster, but the cross linker then takes minutes
  # over the many inline-function sections, and this compiler calls its own
  # linker whatever -fuse-ld asks for.
  set(CMAKE_C_FLAGS_RELEASE "-O1 -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELEASE "-O1 -DNDEBUG")
endif()

if(ZKT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The libFuzzer build: every object carries the coverage the fuzzer is
# guided by and the sanitizers that turn a bad access into a finding; only
# the harnesses link the fuzzer's own main.
if(ZKT_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# lld links the large sanitizer test programs several times faster than the
# default linker; it is used where it is installed.
option(ZKT_USE_LLD "Link with lld when it is installed" ON)
find_program(ZKT_LLD_PROGRAM ld.lld)
if(ZKT_USE_LLD AND ZKT_LLD_PROGRAM)
  add_link_options(-fuse-ld=lld)
endif()
