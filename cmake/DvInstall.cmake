# What `cmake --install` puts where: the program with its manual page, README,
# documents and systemd units (component program), the console library's
# archives, headers, CMake package and pkg-config file (component
# console_dev), and the licence.

include(CMakePackageConfigHelpers)

# Gzipped, as Debian keeps manual pages; -n leaves name and time out, so every
# build gives the same bytes.
find_program(DV_GZIP gzip REQUIRED)
set(man_page ${PROJECT_BINARY_DIR}/doc/dvpack.1)
add_custom_command(OUTPUT ${man_page}.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/doc/dvpack.1 ${man_page}
  COMMAND ${DV_GZIP} -9nf ${man_page}
  DEPENDS ${PROJECT_SOURCE_DIR}/doc/dvpack.1 VERBATIM)
add_custom_target(dv_man_page ALL DEPENDS ${man_page}.gz)
install(FILES ${man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)
# Beside it as doc/, so the README's links to them hold in the installed tree.
install(DIRECTORY doc/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc COMPONENT program FILES_MATCHING PATTERN "*.md")
# A component of its own, which no package takes: theirs carry the licence in
# their copyright files.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)

# systemd looks in PREFIX/lib/systemd/system for /usr and /usr/local alike;
# the service runs the program where this prefix puts it.
configure_file(packaging/systemd/dvpack@.service.in ${PROJECT_BINARY_DIR}/systemd/dvpack@.service @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/systemd/dvpack@.service packaging/systemd/dvpack@.timer
        DESTINATION lib/systemd/system COMPONENT program)

set(dvconsole_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/DvConsole)
install(EXPORT DvConsoleTargets NAMESPACE DvConsole:: DESTINATION ${dvconsole_package_dir} COMPONENT console_dev)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/DvConsoleConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES cmake/DvConsoleConfig.cmake ${PROJECT_BINARY_DIR}/DvConsoleConfigVersion.cmake
        DESTINATION ${dvconsole_package_dir} COMPONENT console_dev)

# Found from where it lies, so the tree can be installed under any prefix.
file(RELATIVE_PATH dv_pc_to_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" dv_pc_to_prefix "${dv_pc_to_prefix}")
configure_file(packaging/pkgconfig/dvconsole.pc.in ${PROJECT_BINARY_DIR}/dvconsole.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/dvconsole.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT console_dev)
