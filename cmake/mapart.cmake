# Map ground generator: brakmoor-mapart draws data/maps/mapNN.json as an SVG (rasterised by cmake/art.cmake).
add_library(brakmoor_mapart STATIC ${PROJECT_SOURCE_DIR}/src/tools/map_art.cpp)
target_link_libraries(brakmoor_mapart PUBLIC brakmoor_game)
brakmoor_layer(brakmoor_mapart tools tools)
target_link_libraries(brakmoor_tools PUBLIC brakmoor_mapart)
add_executable(brakmoor-mapart ${PROJECT_SOURCE_DIR}/src/tools/brakmoor_mapart_main.cpp)
target_link_libraries(brakmoor-mapart PRIVATE brakmoor_mapart)
