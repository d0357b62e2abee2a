# Where an installation puts each file, and the Debian package built from it
# (cpack -G DEB, or scripts/package.sh). Included last from the top
# CMakeLists.txt, when every program's target exists.
#
# On Linux, under the prefix (/usr in the package):
#   bin/movira                     starts the program; the program folder is ~/Movira
#                                  unless --home or MOVIRA_HOME says otherwise
#   lib/movira/movira, Modelo.mod  the program and its template database, side by side
#   bin/cfgcopy, movira-cli, movira-sim, movira-recorder
#   lib/systemd/system/movira-recorder.service, lib/sysusers.d/movira.conf
#   share/applications/movira.desktop, share/icons/hicolor/scalable/apps/movira.svg
#   share/man/man1/*.1.gz, share/doc/movira/ (README, examples/Qualix.ini)
# Elsewhere the program and Modelo.mod go into bin/ together.
include(GNUInstallDirs)
set(MOVIRA_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(MOVIRA_MODELO_FILE ${CMAKE_BINARY_DIR}/bin/Modelo.mod)

if(UNIX AND NOT APPLE)
    # The program folder holds the user's data folder and databases, and the
    # installed program's own folder is not the user's to write: a launcher
    # in bin/ gives it one in the user's home.
    set(MOVIRA_PROGRAM_DIR lib/movira)
    install(PROGRAMS ${MOVIRA_PACKAGING_DIR}/movira-launcher.sh
            DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME movira)
else()
    set(MOVIRA_PROGRAM_DIR ${CMAKE_INSTALL_BINDIR})
endif()
# The program takes Modelo.mod from the folder of its executable.
install(TARGETS movira RUNTIME DESTINATION ${MOVIRA_PROGRAM_DIR})
install(FILES ${MOVIRA_MODELO_FILE} DESTINATION ${MOVIRA_PROGRAM_DIR})
install(TARGETS cfgcopy RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# movira-cli, movira-sim and movira-recorder install themselves (tools/).

if(UNIX AND NOT APPLE)
    if(EXISTS ${MOVIRA_PACKAGING_DIR}/movira-recorder.service)
        install(FILES ${MOVIRA_PACKAGING_DIR}/movira-recorder.service
                DESTINATION lib/systemd/system)
        # Its account, made by the package's postinst through systemd-sysusers.
        install(FILES ${MOVIRA_PACKAGING_DIR}/movira.sysusers
                DESTINATION lib/sysusers.d RENAME movira.conf)
    endif()
    install(FILES ${MOVIRA_PACKAGING_DIR}/movira.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${MOVIRA_PACKAGING_DIR}/movira.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    install(FILES ${MOVIRA_PACKAGING_DIR}/Qualix.ini
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/movira/examples)
    install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/movira)

    # Manual pages are installed compressed, as Debian wants them.
    find_program(MOVIRA_GZIP gzip)
    file(GLOB MOVIRA_MAN_PAGES CONFIGURE_DEPENDS ${MOVIRA_PACKAGING_DIR}/man/*.1)
    if(MOVIRA_GZIP AND MOVIRA_MAN_PAGES)
        set(compressed_pages)
        foreach(page IN LISTS MOVIRA_MAN_PAGES)
            get_filename_component(name ${page} NAME)
            set(out ${CMAKE_BINARY_DIR}/man/${name}.gz)
            add_custom_command(OUTPUT ${out}
                               COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
                               COMMAND ${MOVIRA_GZIP} -9 -n -c ${page} > ${out}
                               DEPENDS ${page}
                               COMMENT "Compressing the manual page ${name}")
            list(APPEND compressed_pages ${out})
        endforeach()
        add_custom_target(movira_man_pages ALL DEPENDS ${compressed_pages})
        install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
endif()

# The Debian package: movira_<version>_<architecture>.deb in <build>/package.
set(MOVIRA_PACKAGE_CONTACT "Movira maintainers <movira@localhost>"
    CACHE STRING "Maintainer named in the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME movira)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${MOVIRA_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "data acquisition for temperature controllers on a serial line")
# The summary above is the description's first line; these are the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Movira polls up to twenty temperature controllers and ramp/soak programmers
of one instrument family on an RS-485 line, shows each on a front-plate
panel, lets the operator change set points, output power and programs, and
records the readings into a database for tables, charts and printed reports.
The user interface is in Spanish.

Also included: cfgcopy (copies the configuration of one installation to
another), movira-cli (one transaction or poll from the command line) and
movira-sim (instruments simulated on a pseudo-terminal) and movira-recorder
(recording without windows, as a service, into a file or a PostgreSQL
server).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries the programs link come from dpkg-shlibdeps; what Qt loads at run
# time (the platform plugins, the SQLite driver, the SVG icon plugin that draws
# every picture, the Spanish texts of the standard buttons) and the font the
# windows are laid out for are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libqt6sql6-sqlite, libqt6svg6, qt6-translations-l10n, fonts-liberation2, libqcustomplot2.1-qt6, libmosquitto1")
# The PostgreSQL driver only for stations that record into a server; an MQTT
# broker only for a plant that has none of its own.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql, mosquitto")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${MOVIRA_PACKAGING_DIR}/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
