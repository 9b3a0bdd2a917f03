# What Debian wants in each package's /usr/share/doc/PACKAGE: the copyright in
# its machine-readable format, holders and licence read from LICENSE, and the
# changelog in Debian's format, made from NEWS at build time. Only the packages
# carry them: EXCLUDE_FROM_ALL keeps them out of a plain `cmake --install`,
# and cpack installs component by component.

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(Permission is hereby granted.*)")
  message(FATAL_ERROR "LICENSE: no copyright line followed by the MIT licence's text")
endif()
set(dv_copyright ${CMAKE_MATCH_1})
# The licence's lines one space in, an empty one a lone full stop.
string(STRIP "${CMAKE_MATCH_2}" dv_licence)
string(REPLACE "\n\n" "\n.\n" dv_licence "${dv_licence}")
string(REPLACE "\n" "\n " dv_licence " ${dv_licence}")
set(debian_copyright ${PROJECT_BINARY_DIR}/debian/copyright)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in ${debian_copyright} @ONLY)

find_program(DV_GZIP gzip REQUIRED)
set(debian_changelog ${PROJECT_BINARY_DIR}/debian/changelog.gz)
add_custom_command(OUTPUT ${debian_changelog}
  COMMAND ${CMAKE_COMMAND} -DNEWS=${PROJECT_SOURCE_DIR}/NEWS -DVERSION=${PROJECT_VERSION}
          -DMAINTAINER=${CPACK_PACKAGE_CONTACT} -DGZIP=${DV_GZIP} -DOUTPUT=${debian_changelog}
          -P ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/NEWS ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake
  COMMENT "Debian changelog from NEWS" VERBATIM)
add_custom_target(dv_debian_changelog ALL DEPENDS ${debian_changelog})

# dv_debian_docs(COMPONENT PACKAGE): both files into the package's doc folder.
function(dv_debian_docs component package)
  install(FILES ${debian_copyright} ${debian_changelog} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
endfunction()
