# What `cmake --install` puts where, and the two Debian packages `cpack -G DEB`
# makes of it: dvpack (the program, its manual page and documents) and
# libdvconsole-dev (the console library's archives, headers and CMake package).

include(CMakePackageConfigHelpers)

install(FILES doc/dvpack.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)
# Beside it as doc/, so the README's links to them hold in the installed tree.
install(DIRECTORY doc/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc COMPONENT program FILES_MATCHING PATTERN "*.md")

set(dvconsole_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/DvConsole)
install(EXPORT DvConsoleTargets NAMESPACE DvConsole:: DESTINATION ${dvconsole_package_dir} COMPONENT console_dev)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/DvConsoleConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES cmake/DvConsoleConfig.cmake ${PROJECT_BINARY_DIR}/DvConsoleConfigVersion.cmake
        DESTINATION ${dvconsole_package_dir} COMPONENT console_dev)

set(CPACK_PACKAGE_NAME dvpack)
set(CPACK_PACKAGE_VENDOR "dvpack")
set(CPACK_PACKAGE_CONTACT "dvpack maintainers <dvpack@example.org>")
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program console_dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME dvpack)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION utils)
# The C++ runtime it links, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "packs the player file of a multi-player game's data directory
dvpack drops the deleted players' empty slots from PLAYER.DAT, carries each
player's mail file along to its new slot number and updates the marriage
file, while an animated DOS-style status window shows its progress in the
terminal. A journal lets the next run finish or undo a run that was killed.")

set(CPACK_DEBIAN_CONSOLE_DEV_PACKAGE_NAME libdvconsole-dev)
set(CPACK_DEBIAN_CONSOLE_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_CONSOLE_DEV_PACKAGE_DEPENDS "libstdc++-12-dev | libstdc++-dev")
set(CPACK_DEBIAN_CONSOLE_DEV_PACKAGE_SUGGESTS "cmake (>= 3.25)")
set(CPACK_DEBIAN_CONSOLE_DEV_DESCRIPTION "DOS-style text console and window library for terminals
The console dvpack draws with, as static C++20 libraries with their headers
and a CMake package (find_package(DvConsole)): an emulated PC colour text
page shown cell for cell in a terminal, a screen object with a markup printer
whose texts carry their colours inline, framed windows with shadows and
open and close animations, a line editor, prompts, palette fades, video pages
and region slides.")

include(CPack)
