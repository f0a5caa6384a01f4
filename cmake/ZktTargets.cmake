# Helpers that turn a folder of sources into a target, so adding a file needs no
# edit of the build files.

# zkt_sources(<out-var> <dir>...) - every .c/.cpp directly inside the given
# folders, except program entry points (*_main.cpp), which programs name.
function(zkt_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(FILTER found EXCLUDE REGEX "_main\\.cpp$")
    list(APPEND files ${found})
  endforeach()
  list(SORT files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# zkt_rooms(<out-var> <dir> [EXCEPT <name>...]) - the folder and every folder
# below it (its rooms), sorted, leaving out the subtrees named after EXCEPT
# (an OS layer built into another target, say). A library lists its rooms both
# as source folders and as include folders, so a file's includes do not change
# when it moves to another room.
function(zkt_rooms out dir)
  cmake_parse_arguments(ARG "" "" "EXCEPT" ${ARGN})
  get_filename_component(top ${dir} ABSOLUTE)
  set(rooms ${top})
  file(GLOB_RECURSE entries CONFIGURE_DEPENDS LIST_DIRECTORIES true ${top}/*)
  foreach(entry IN LISTS entries)
    if(NOT IS_DIRECTORY ${entry})
      continue()
    endif()
    file(RELATIVE_PATH rel ${top} ${entry})
    set(skip OFF)
    foreach(name IN LISTS ARG_EXCEPT)
      if(rel STREQUAL name OR rel MATCHES "^${name}/")
        set(skip ON)
      endif()
    endforeach()
    if(NOT skip)
      list(APPEND rooms ${entry})
    endif()
  endforeach()
  list(SORT rooms)
  set(${out} ${rooms} PARENT_SCOPE)
endfunction()

# zkt_unity(<out-var> <target> <source>...) - with ZKT_UNITY, groups the C++
# sources into batches of ZKT_UNITY_BATCH (a caller may set that variable for
# its own targets; with ZKT_UNITY_BY_FOLDER set, a batch holds the sources of
# one folder only) and gives back one generated file per
# batch (plus the C sources and those cmake/unity_alone.txt names, compiled
# alone). The generated files include the
# sources by paths relative to themselves, so nothing in the compiler's input
# names the checkout's absolute path and a clone elsewhere hits the same cache
# entries (CMake's own unity files include absolute paths).
function(zkt_unity out target)
  set(srcs ${ARGN})
  if(NOT ZKT_UNITY)
    set(${out} ${srcs} PARENT_SCOPE)
    return()
  endif()
  file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/unity_alone.txt alone REGEX "^[^#]")
  list(TRANSFORM alone PREPEND ${PROJECT_SOURCE_DIR}/)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/unity_alone.txt)
  set(plain)
  set(cxx)
  foreach(src IN LISTS srcs)
    # Compared in normal form: a folder given as "." names its sources ".../tests/orvu/./x.cpp".
    cmake_path(ABSOLUTE_PATH src NORMALIZE OUTPUT_VARIABLE normal)
    if(src MATCHES "\\.cpp$" AND NOT normal IN_LIST alone)
      list(APPEND cxx ${src})
    else()
      list(APPEND plain ${src})
    endif()
  endforeach()
  set(dir ${CMAKE_BINARY_DIR}/unity/${target})
  set(result ${plain})
  set(batch "")
  set(count 0)
  set(index 0)
  list(LENGTH cxx total)
  set(seen 0)
  foreach(src IN LISTS cxx)
    file(RELATIVE_PATH rel ${dir} ${src})
    string(APPEND batch "#include \"${rel}\"\n")
    math(EXPR count "${count} + 1")
    math(EXPR seen "${seen} + 1")
    # With ZKT_UNITY_BY_FOLDER a batch also ends with its folder.
    set(folder_ends OFF)
    if(ZKT_UNITY_BY_FOLDER AND seen LESS total)
      list(GET cxx ${seen} next)
      cmake_path(GET src PARENT_PATH here)
      cmake_path(GET next PARENT_PATH there)
      if(NOT here STREQUAL there)
        set(folder_ends ON)
      endif()
    endif()
    if(count EQUAL ZKT_UNITY_BATCH OR seen EQUAL total OR folder_ends)
      set(file ${dir}/unity_${index}.cpp)
      # Written only when its text changes, so a reconfigure rebuilds nothing.
      file(CONFIGURE OUTPUT ${file} CONTENT "// Generated: one batch of ${target}'s sources.\n${batch}" @ONLY)
      list(APPEND result ${file})
      set(batch "")
      set(count 0)
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  # The sources stay in the target for IDEs and dependency scans, but only the
  # batches are compiled.
  set_source_files_properties(${cxx} PROPERTIES HEADER_FILE_ONLY ON)
  set(${out} ${result} ${cxx} PARENT_SCOPE)
endfunction()

# zkt_library(<name> [UNITY] DIRS <dir>... [OS_DIRS <dir>...] [INCLUDES <dir>...]
#             [DEPS <target>...])
# UNITY compiles the library in batches: worth it where the sources pull in
# heavy headers (the simulated host); the plain-C layers compile quickly file
# by file. The sources of DIRS are compiled once, into the object library
# <name>_objects, so that a build of the same library over another OS layer
# (zkt_os_library) reuses them; OS_DIRS hold this build's own OS back end.
function(zkt_library name)
  cmake_parse_arguments(ARG "UNITY" "" "DIRS;OS_DIRS;INCLUDES;DEPS" ${ARGN})
  zkt_sources(srcs ${ARG_DIRS})
  zkt_sources(os_srcs ${ARG_OS_DIRS})
  if(srcs)
    if(ARG_UNITY)
      zkt_unity(srcs ${name} ${srcs})
    endif()
    add_library(${name}_objects OBJECT ${srcs})
    target_include_directories(${name}_objects PUBLIC ${ARG_INCLUDES})
    target_link_libraries(${name}_objects PUBLIC ${ARG_DEPS})
    set_target_properties(${name}_objects PROPERTIES ZKT_INCLUDES "${ARG_INCLUDES}")
    add_library(${name} STATIC $<TARGET_OBJECTS:${name}_objects> ${os_srcs})
    target_include_directories(${name} PUBLIC ${ARG_INCLUDES})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  elseif(os_srcs)
    add_library(${name} STATIC ${os_srcs})
    target_include_directories(${name} PUBLIC ${ARG_INCLUDES})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    # A folder with headers only (or none yet) still gives a target to link.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${ARG_INCLUDES})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# zkt_os_library(<name> FROM <library> [OS_DIRS <dir>...] [INCLUDES <dir>...]
#                [DEPS <target>...])
# The same library over another OS layer: the objects <library> compiled once
# (its DIRS), this OS's back end from OS_DIRS, and DEPS in place of the
# library's own (zel_freebsd for zel, say). Nothing of <library> is compiled
# a second time; its sources use no OS-specific definition or header.
function(zkt_os_library name)
  cmake_parse_arguments(ARG "" "FROM" "OS_DIRS;INCLUDES;DEPS" ${ARGN})
  zkt_sources(os_srcs ${ARG_OS_DIRS})
  get_target_property(base_includes ${ARG_FROM}_objects ZKT_INCLUDES)
  add_library(${name} STATIC $<TARGET_OBJECTS:${ARG_FROM}_objects> ${os_srcs})
  target_include_directories(${name} PUBLIC ${base_includes} ${ARG_INCLUDES})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# zkt_test_flags(<target>) - the compile flags of the test programs' own
# sources in the sanitizer build. Their batches are most of that build's
# compile time. They are compiled without optimisation (the code under test
# is in the libraries, which keep theirs; unoptimised test bodies compile
# about a third faster), without line tables (a failed expectation names its
# file and line by itself, and a sanitizer report still names the test
# function and the library lines below it) and with the address sanitizer
# only: the libraries keep both sanitizers (the simulated host they drive,
# the address sanitizer alone: sim/CMakeLists.txt).
function(zkt_test_flags name)
  if(CMAKE_BUILD_TYPE STREQUAL "Sanitize")
    target_compile_options(${name} PRIVATE -O0 -g0 -fno-sanitize=undefined)
  endif()
endfunction()

# zkt_test(<name> DIRS <dir>... DEPS <target>...) - one GoogleTest program per
# test folder; every test suite becomes a CTest test (a value-parameterised
# case one of its own), labelled with the folder it tests (its path below
# tests/). One case alone: the program with --gtest_filter=Suite.Case.
function(zkt_test name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  zkt_sources(srcs ${ARG_DIRS})
  if(NOT srcs)
    return()
  endif()
  list(GET ARG_DIRS 0 first)
  get_filename_component(first_abs ${first} ABSOLUTE)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${first_abs})
  # The label is the folder's path below tests/ ("dorv/engine"); ctest takes
  # -L as a pattern, so `ctest -L dorv` runs every room of the library and
  # `ctest -L dorv/engine` one room.
  set(label "${rel}")
  set(ZKT_UNITY_BATCH ${ZKT_TEST_UNITY_BATCH})
  zkt_unity(srcs ${name} ${srcs})
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} zkt_test_support zkt_test_nothrow_new GTest::gtest GTest::gmock GTest::gtest_main)
  zkt_test_flags(${name})
  # The test framework's headers come precompiled (zkt_test_pch in
  # tests/CMakeLists.txt, compiled with the same flags): every batch would
  # otherwise parse them again.
  if(TARGET zkt_test_pch)
    target_precompile_headers(${name} REUSE_FROM zkt_test_pch)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # One CTest test per test suite (cmake/ZktGtestSuites.cmake), listed when
  # the program links: a suite's cases run in one process.
  set(suites ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:${name}> -D TEST_LABEL=${label} -D TEST_TIMEOUT=900
            -D TEST_WORKDIR=${CMAKE_CURRENT_BINARY_DIR} -D LONG_SUITES=${PROJECT_SOURCE_DIR}/tests/long_suites.txt -D OUTPUT=${suites} -P ${PROJECT_SOURCE_DIR}/cmake/ZktGtestSuites.cmake
    BYPRODUCTS ${suites} VERBATIM)
  # A change of the listing script or of the long suites' costs links the
  # program again, which lists it anew.
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/ZktGtestSuites.cmake
               ${PROJECT_SOURCE_DIR}/tests/long_suites.txt)
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${include} "if(EXISTS \"${suites}\")\n  include(\"${suites}\")\nelse()\n  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()
