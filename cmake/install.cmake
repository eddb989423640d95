# Installation and the Debian package: the game, its data and built assets, the menu entry and icons.
include(GNUInstallDirs)

# Desktop icons in the standard sizes, rasterised from one SVG.
set(ICON_SVG ${PROJECT_SOURCE_DIR}/assets/icon/brakmoor.svg)
set(ICON_OUT_DIR ${CMAKE_BINARY_DIR}/icons)
set(ICON_SIZES 16 24 32 48 64 128 256)
set(ICON_PNGS)
foreach(size ${ICON_SIZES})
  set(_icon ${ICON_OUT_DIR}/${size}x${size}/brakmoor.png)
  add_custom_command(OUTPUT ${_icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ICON_OUT_DIR}/${size}x${size}
    COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --format png -o ${_icon} ${ICON_SVG}
    DEPENDS ${ICON_SVG}
    COMMENT "Rasterising the ${size}px icon"
    VERBATIM)
  list(APPEND ICON_PNGS ${_icon})
  install(FILES ${_icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(brakmoor_icons ALL DEPENDS ${ICON_PNGS})
# The same 64 px picture in the build's asset folder, for the window's icon.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/assets/icon.png
  COMMAND ${CMAKE_COMMAND} -E copy ${ICON_OUT_DIR}/64x64/brakmoor.png ${CMAKE_BINARY_DIR}/assets/icon.png
  DEPENDS ${ICON_OUT_DIR}/64x64/brakmoor.png
  VERBATIM)
add_custom_target(brakmoor_window_icon DEPENDS ${CMAKE_BINARY_DIR}/assets/icon.png)
add_dependencies(brakmoor_assets brakmoor_window_icon)

# The game looks for ../share/brakmoor beside its own folder (src/platform/asset_dir.cpp).
install(TARGETS brakmoor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/brakmoor/data
  FILES_MATCHING PATTERN "*.json")
# Both atlas sets (manifests and pages), the map grounds, the sounds and the font.
install(DIRECTORY ${CMAKE_BINARY_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/brakmoor/assets
  FILES_MATCHING PATTERN "atlas.json" PATTERN "atlas_*.png" PATTERN "atlas_*.jpg" PATTERN "map_ground_*.jpg" PATTERN "*.ogg" PATTERN "*.ttf")
install(FILES ${PROJECT_SOURCE_DIR}/packaging/brakmoor.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The licences: the game's own (zlib), the font's, and the Debian copyright file that names both.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/LICENSE.font ${PROJECT_SOURCE_DIR}/packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/brakmoor)
# The window's own icon, read by the game from its assets.
install(FILES ${ICON_OUT_DIR}/64x64/brakmoor.png DESTINATION ${CMAKE_INSTALL_DATADIR}/brakmoor/assets RENAME icon.png)
install(FILES ${ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brakmoor)
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_CONTACT "Brakmoor developers <brakmoor@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tower-defence game: build towers beside the roads and hold back the waves")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)

if(BRAKMOOR_TESTS)
  enable_testing()
  add_test(NAME PackageTest.BuildsUnpacksValidatesAndStartsFromItsOwnPlace
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/package_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(PackageTest.BuildsUnpacksValidatesAndStartsFromItsOwnPlace PROPERTIES TIMEOUT 300 RUN_SERIAL ON)
  # The budget is for what players install: an optimised build (a sanitised or debug binary is many times larger).
  if(NOT BRAKMOOR_SANITIZE AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    add_test(NAME PackageTest.TheInstalledGameFitsAPhonesBudget
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/install_size_test.sh ${CMAKE_BINARY_DIR})
    set_tests_properties(PackageTest.TheInstalledGameFitsAPhonesBudget PROPERTIES TIMEOUT 300 RUN_SERIAL ON)
  endif()
endif()
