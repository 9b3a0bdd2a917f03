# Read by cpack before it makes the packages: they install under /usr, and a
# build configured for another prefix has its library folder and the service's
# path to the program fixed for that one.
if(NOT CPACK_DV_INSTALL_PREFIX STREQUAL CPACK_PACKAGING_INSTALL_PREFIX)
  message(FATAL_ERROR "This build is configured for ${CPACK_DV_INSTALL_PREFIX}; the packages install under "
                      "${CPACK_PACKAGING_INSTALL_PREFIX}: configure one with "
                      "-DCMAKE_INSTALL_PREFIX=${CPACK_PACKAGING_INSTALL_PREFIX} to make them")
endif()
