# Installation and the Debian package (cpack -G DEB in the build folder): the program in
# /usr/bin, its read-only files in /usr/share/tolvex/, a desktop entry with its icon.
include(GNUInstallDirs)
install(TARGETS tolvex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/bin/localidades.mdb ${CMAKE_BINARY_DIR}/bin/ManualUsuario4.pdf
              ${CMAKE_BINARY_DIR}/bin/ManualUsuario4.paginas DESTINATION ${CMAKE_INSTALL_DATADIR}/tolvex)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tolvex.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tolvex.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Surcanda)
set(CPACK_PACKAGE_CONTACT "Surcanda <soporte@surcanda.com.ar>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tolvex 4 - Administrador de Cartas de Porte")
set(CPACK_PACKAGE_DESCRIPTION
    "Importa las Cartas de Porte en blanco de AFIP, emite, guarda e imprime Cartas de Porte de granos y lleva las tablas del titular.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not found by the library scan: the forms' fonts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
# Qt's own dialogs (files, standard buttons) in Spanish.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)

# The package is built and checked as part of the test run.
add_test(NAME paquete_deb COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check-paquete.sh ${CMAKE_BINARY_DIR})
set_tests_properties(paquete_deb PROPERTIES TIMEOUT 600)
