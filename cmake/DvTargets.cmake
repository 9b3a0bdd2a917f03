# One library target per source folder, and one test executable per test folder.

include(GNUInstallDirs)

# dv_library(NAME [INTERNAL] SOURCES ... [DEPS ...] [HEADERS ...]): a static
# library whose public headers are included as "folder/header.h" from src/.
# Every library but the INTERNAL ones (the program's own) is part of the
# installed console library: its headers (HEADERS, else every header of the
# folder) under include/dvconsole/folder/, the target as DvConsole::NAME
# without its dv_ prefix.
function(dv_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "INTERNAL" "" "SOURCES;DEPS;HEADERS")
  add_library(${name} STATIC ${arg_SOURCES})
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>)
  target_link_libraries(${name} PUBLIC ${arg_DEPS})
  if(NOT arg_INTERNAL)
    dv_install_library(${name} ${arg_HEADERS})
  endif()
endfunction()

# The library's archive as libdvconsole_<short name>.a, its headers (those
# named after it, else all of the folder), and its target in the export set
# of the DvConsole package.
function(dv_install_library name)
  string(REGEX REPLACE "^dv_" "" short ${name})
  set_target_properties(${name} PROPERTIES EXPORT_NAME ${short} OUTPUT_NAME dvconsole_${short})
  target_include_directories(${name} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/dvconsole>)
  # The headers are C++20: a program using them needs it too.
  target_compile_features(${name} INTERFACE cxx_std_20)
  install(TARGETS ${name} EXPORT DvConsoleTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT console_dev)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(headers ${ARGN})
  list(TRANSFORM headers PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  if(NOT headers)
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/dvconsole/${folder} COMPONENT console_dev)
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
