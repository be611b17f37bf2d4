# Installing the two programs with their manual pages, and the Debian package CPack makes of it.
include(GNUInstallDirs)

# Manual pages go in compressed, as Debian keeps them.
find_program(GZIP gzip REQUIRED)
foreach(program joinform orderform)
  if(TARGET ${program})
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
    add_custom_command(
      OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${GZIP} -9n -c ${PROJECT_SOURCE_DIR}/docs/man/${program}.1 > ${page}
      DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${program}.1
      VERBATIM)
    add_custom_target(${program}_manual ALL DEPENDS ${page})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora-forms)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "velmora <${VELMORA_CONTACT_ADDRESS}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "velmora's membership application and request form, full-screen text-mode programs")
set(CPACK_PACKAGE_DESCRIPTION
    "joinform and orderform are DOS-style 80x25 text-mode forms with palette fades, typed-out
closing screens and AdLib FM music, for the Linux terminal.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps works out the runtime libraries (SDL2, libadplug, the C++ runtime).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
include(CPack)
