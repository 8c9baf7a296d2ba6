# What `cmake --install` lays out, and the Debian package CPack makes of it.

include(GNUInstallDirs)

install(TARGETS quorvell-admin quorvell-accounts quorvell-catalog
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    BUNDLE DESTINATION .)
if(QUORVELL_MODULES)
    install(TARGETS ${QUORVELL_MODULES} LIBRARY DESTINATION ${QUORVELL_MODULE_INSTALL_DIR})
endif()
install(FILES packaging/quorvell-admin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES assets/app_logo.png DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps RENAME quorvell-admin.png)
install(FILES ${POPPINS_LICENCE} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvell-admin RENAME Poppins-OFL.txt)
install(FILES ${MATERIAL_ICONS_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvell-admin RENAME Material-icons-LICENSE.txt)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvell-admin)
set(CPACK_PACKAGE_VENDOR Quorvell)
set(CPACK_PACKAGE_CONTACT "Quorvell <admin@quorvell.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Administration client of the Quorvell TV streaming service")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quorvell-admin)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
# Library packages from the binaries' own links, plus the QML modules,
# plugins and media back ends that are only loaded at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtquick-dialogs, qml6-module-qtquick-templates, qml6-module-qtqml-workerscript, qml6-module-qt-labs-lottieqt, qml6-module-qtmultimedia, qt6-qpa-plugins, libqt6svg6, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-libav, libavformat59, libavcodec59, libswscale6, libavutil57, libcurl4")
include(CPack)
