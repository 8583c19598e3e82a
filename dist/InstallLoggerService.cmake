# Install step of the logger's system service (included by an install(CODE) rule of
# dist/CMakeLists.txt, which sets the VELMORA_LOGGER_* folders). It runs at install
# time, when CMAKE_INSTALL_PREFIX is the prefix installed to (cmake --install --prefix,
# /usr in the Debian package), so that the unit names the program and the arguments
# file where they are installed:
#   PREFIX/bin/velmora-logger
#   /etc/default/velmora-logger for the prefix /usr, PREFIX/etc/default/velmora-logger
#   for any other (systemd reads units from /usr/local/lib/systemd/system as well).
# An arguments file that is already there is the administrator's and is kept.
string(REGEX REPLACE "/+$" "" prefix "${CMAKE_INSTALL_PREFIX}")
if(prefix STREQUAL "/usr")
    set(sysconf_dir /etc)
else()
    set(sysconf_dir "${prefix}/etc")
endif()
set(VELMORA_LOGGER_PROGRAM "${prefix}/${VELMORA_LOGGER_BINDIR}/velmora-logger")
set(VELMORA_LOGGER_DEFAULTS "${sysconf_dir}/default/velmora-logger")
set(VELMORA_LOGGER_DOC "${prefix}/${VELMORA_LOGGER_DOCDIR}/logger.md")

configure_file("${VELMORA_LOGGER_SOURCE_DIR}/velmora-logger.service.in"
               "${VELMORA_LOGGER_STAGE_DIR}/velmora-logger.service" @ONLY)
file(INSTALL DESTINATION "${prefix}/${VELMORA_LOGGER_UNITDIR}" TYPE FILE
     FILES "${VELMORA_LOGGER_STAGE_DIR}/velmora-logger.service")

if(EXISTS "$ENV{DESTDIR}${VELMORA_LOGGER_DEFAULTS}")
    message(STATUS "Kept: $ENV{DESTDIR}${VELMORA_LOGGER_DEFAULTS} (already there)")
else()
    file(INSTALL DESTINATION "${sysconf_dir}/default" TYPE FILE RENAME velmora-logger
         FILES "${VELMORA_LOGGER_SOURCE_DIR}/velmora-logger.default")
endif()
