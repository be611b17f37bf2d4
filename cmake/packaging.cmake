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

# The package: everything installed above and by any other install() rule of the project (a
# new file for the package only needs its install() rule), plus the two files Debian asks of
# every package, made here from LICENSE and the version.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora-forms)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "velmora <${VELMORA_CONTACT_ADDRESS}>")
# The synopsis and every description line stay under 80 characters.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "membership application and request form of the demo group velmora")
set(CPACK_PACKAGE_DESCRIPTION
    "joinform and orderform are DOS-style 80x25 text-mode forms for the Linux
terminal or a VGA window of their own: a membership application and a request
form, with palette fades, typed-out closing screens and AdLib FM music.
velmora-door serves both to many people at once over SSH.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps works out the runtime libraries (SDL2, libadplug, the C++ runtime).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)

# /usr/share/doc/velmora-forms: the machine-readable copyright with LICENSE's terms, and the
# changelog, compressed as a native package keeps it.
set(debian_doc ${CMAKE_BINARY_DIR}/debian)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX REPLACE "^.*\n(Permission is hereby granted)" "\\1" license "${license}")
string(STRIP "${license}" license)
string(REGEX REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " license "${license}")
set(DEBIAN_LICENSE_TEXT " ${license}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${debian_doc}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${debian_doc}/changelog @ONLY)
add_custom_command(
  OUTPUT ${debian_doc}/changelog.gz
  COMMAND ${GZIP} -9n -c ${debian_doc}/changelog > ${debian_doc}/changelog.gz
  DEPENDS ${debian_doc}/changelog
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${debian_doc}/changelog.gz)
set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME})
install(FILES ${debian_doc}/copyright ${debian_doc}/changelog.gz DESTINATION ${doc_dir})

include(CPack)
