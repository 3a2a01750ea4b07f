# What `cmake --install` lays out for a package. The programs look for each
# other in one folder and for their resources in ../share/korvessan beside
# it; `korvessan` loads its tools module and script host from beside itself
# or from ../lib/korvessan. The desktop entry, named for the desktop id the
# application gives itself, and its icon are how the desktop's launcher
# names the running application and shows its count.
install(TARGETS korvessan korvessan-app RUNTIME DESTINATION bin COMPONENT programs)
install(TARGETS korvessan_tools_module korvessan_script_host LIBRARY DESTINATION lib/korvessan COMPONENT programs)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/ DESTINATION share/korvessan COMPONENT programs
  PATTERN node_modules EXCLUDE
  PATTERN package.json EXCLUDE
  PATTERN package-lock.json EXCLUDE
  PATTERN Desktop EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/resources/Desktop/korvessan.desktop DESTINATION share/applications
  COMPONENT desktop)
install(FILES ${PROJECT_SOURCE_DIR}/resources/BrandMark.svg DESTINATION share/icons/hicolor/scalable/apps
  RENAME korvessan.svg COMPONENT desktop)

if(BUILD_TESTING)
  # The desktop entry and its icon land where the desktop reads them.
  add_test(NAME install_lays_out_the_desktop_entry
    COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR} -DINTO=${PROJECT_BINARY_DIR}/Testing/desktop-install
      -P ${PROJECT_SOURCE_DIR}/cmake/check-desktop-install.cmake)
endif()
