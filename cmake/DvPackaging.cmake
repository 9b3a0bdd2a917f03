# The two Debian packages `cpack -G DEB` makes of the install: dvpack (the
# program, its manual page, documents and systemd units) and libdvconsole-dev
# (the console library's archives, headers, CMake and pkg-config files). They
# install under /usr, so they are made from a build configured for it
# (-DCMAKE_INSTALL_PREFIX=/usr), with Debian's build flags for the hardening.

set(CPACK_PACKAGE_NAME dvpack)
set(CPACK_PACKAGE_VENDOR "dvpack")
set(CPACK_PACKAGE_CONTACT "dvpack maintainers <dvpack@example.org>")
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program console_dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Read by cpack, which refuses a build configured for another prefix: its
# library folder and the service's path to the program are fixed then.
set(CPACK_DV_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/DvCPackChecks.cmake)

include(DvDebianDocs)
dv_debian_docs(program dvpack)
dv_debian_docs(console_dev libdvconsole-dev)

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
# libncurses-dev has the terminfo library the display's archive links.
set(CPACK_DEBIAN_CONSOLE_DEV_PACKAGE_DEPENDS "libncurses-dev, libstdc++-12-dev | libstdc++-dev")
set(CPACK_DEBIAN_CONSOLE_DEV_PACKAGE_SUGGESTS "cmake (>= 3.25), pkg-config")
set(CPACK_DEBIAN_CONSOLE_DEV_DESCRIPTION "DOS-style text console and window library for terminals
The console dvpack draws with, as static C++20 libraries with their headers,
a CMake package (find_package(DvConsole)) and a pkg-config file (dvconsole):
an emulated PC colour text page shown cell for cell in a terminal, a screen
object with a markup printer whose texts carry their colours inline, framed
windows with shadows and open and close animations, a line editor, prompts,
palette fades, video pages and region slides.")

include(CPack)
