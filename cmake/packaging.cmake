# The app as something to install: its icon painted at build time, the
# window icon and desktop entry name the running app gives itself, install
# rules (GNUInstallDirs), the Debian package through CPack, and the test that
# builds and checks that package.
include(GNUInstallDirs)

set(VYN_APP_ID app.vyn.SpeedTest)
set(VYN_BINARY vyn-speed-test)
set(VYN_RELEASE_DATE 2026-12-16)

# Sets VYN_ICON_ROOT (a hicolor tree in the build directory) and VYN_ICON_SIZES.
add_subdirectory(${PROJECT_SOURCE_DIR}/tools/icon ${PROJECT_BINARY_DIR}/tools/icon)

# The window icon: the same PNGs, embedded, so the task bar shows the icon
# also where the package's icon theme files are not installed (./run).
set(vyn_window_icons "")
foreach(size IN LISTS VYN_ICON_SIZES)
  list(APPEND vyn_window_icons ${VYN_ICON_ROOT}/${size}x${size}/apps/${VYN_APP_ID}.png)
endforeach()
qt_add_resources(vyn-speed-test vyn_window_icon PREFIX /icons BASE ${VYN_ICON_ROOT} FILES ${vyn_window_icons})
add_dependencies(vyn-speed-test vyn_icons)
target_compile_definitions(vyn-speed-test PRIVATE VYN_APP_ID="${VYN_APP_ID}")

set(vyn_packaging_dir ${PROJECT_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/packaging/app.desktop.in ${vyn_packaging_dir}/${VYN_APP_ID}.desktop @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/metainfo.xml.in ${vyn_packaging_dir}/${VYN_APP_ID}.metainfo.xml @ONLY)

# The binary embeds the fonts, so their licences ship beside the project's.
add_custom_command(OUTPUT ${vyn_packaging_dir}/copyright
  COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${PROJECT_SOURCE_DIR}/packaging/copyright.in
          -DOUTPUT=${vyn_packaging_dir}/copyright -DBINARY=${VYN_BINARY}
          -DMIT=${PROJECT_SOURCE_DIR}/LICENSE -DOFL=${VYN_FONT_DIR}/LICENSE-tajawal
          -DAPACHE=${VYN_FONT_DIR}/LICENSE-material-icons
          -P ${PROJECT_SOURCE_DIR}/cmake/write_copyright.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/copyright.in ${PROJECT_SOURCE_DIR}/cmake/write_copyright.cmake
          ${PROJECT_SOURCE_DIR}/LICENSE ${VYN_FONT_DIR}/LICENSE-tajawal ${VYN_FONT_DIR}/LICENSE-material-icons
  COMMENT "Writing the package's copyright file"
  VERBATIM)
add_custom_target(vyn_copyright ALL DEPENDS ${vyn_packaging_dir}/copyright)

install(TARGETS vyn-speed-test RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${vyn_packaging_dir}/${VYN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${vyn_packaging_dir}/${VYN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN LISTS VYN_ICON_SIZES)
  install(FILES ${VYN_ICON_ROOT}/${size}x${size}/apps/${VYN_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${VYN_ICON_ROOT}/scalable/apps/${VYN_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${vyn_packaging_dir}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${VYN_BINARY})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VYN_BINARY})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR VYN)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "internet speed test: ping, jitter, download, upload, best route")
set(CPACK_PACKAGE_DESCRIPTION "VYN Speed Test measures the ping, jitter, download and upload speed of the
connection against a public speed-test service, on one round gauge that is
also the start button. Its Gaming, Streaming and Network profiles time
requests to three public services each and name the best route. It shows
the public IP address, country and provider, scores every run, speaks
Arabic and English, and stores nothing on disk.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "VYN Speed Test maintainers <maintainers@vyn.app>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://vyn.app)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Qt 6, libcurl, QCoro and the C++ runtime come from dpkg-shlibdeps; HTTPS
# needs the system's certificate authorities, which no library links, and
# a Wayland session needs Qt's Wayland plugin to run natively.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ca-certificates")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_STRIP_FILES ON)
include(CPack)

if(NOT VYN_SANITIZE)
  add_test(NAME package.check
           COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/package/package_check.py
                   ${PROJECT_BINARY_DIR} ${VYN_BINARY} ${VYN_APP_ID} ${PROJECT_VERSION})
  set_tests_properties(package.check PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77 LABELS package RUN_SERIAL ON)
endif()

# The sanitizer build runs the tests, not the app: the app and what it ships
# (its icon, its package files) are built only when asked for.
if(VYN_SANITIZE)
  set_target_properties(vyn-speed-test vyn_icon vyn_icons vyn_copyright PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
