# One library target per source folder, and one test executable per test folder.

# dv_library(NAME SOURCES ... [DEPS ...]): a static library whose public headers
# are included as "folder/header.h" from src/.
function(dv_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;DEPS")
  add_library(${name} STATIC ${arg_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${arg_DEPS})
endfunction()

# dv_test(NAME SOURCES ... [DEPS ...] [LABELS ...] [MAIN target]): a GoogleTest
# executable registered with CTest. MAIN defaults to dv_test_main, which resets
# the emulated PC before every test.
function(dv_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "MAIN" "SOURCES;DEPS;LABELS")
  if(NOT arg_MAIN)
    set(arg_MAIN dv_test_main)
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${arg_DEPS} ${arg_MAIN} GTest::gtest GTest::gmock)
  gtest_discover_tests(${name} PROPERTIES LABELS "${arg_LABELS}" DISCOVERY_TIMEOUT 30)
endfunction()
