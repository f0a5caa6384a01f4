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

# zkt_library(<name> DIRS <dir>... [INCLUDES <dir>...] [DEPS <target>...])
function(zkt_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;INCLUDES;DEPS" ${ARGN})
  zkt_sources(srcs ${ARG_DIRS})
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${ARG_INCLUDES})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    # A folder with headers only (or none yet) still gives a target to link.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${ARG_INCLUDES})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# zkt_test(<name> DIRS <dir>... DEPS <target>...) - one GoogleTest program per
# test folder; every test case becomes its own CTest test.
function(zkt_test name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  zkt_sources(srcs ${ARG_DIRS})
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE ZKT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             ZKT_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "ZKT_SOURCE_DIR=${PROJECT_SOURCE_DIR};ZKT_BINARY_DIR=${PROJECT_BINARY_DIR}"
                       TIMEOUT 120)
endfunction()
