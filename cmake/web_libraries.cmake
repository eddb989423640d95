# Browser build: the libraries scripts/web.sh compiled for WebAssembly (BRAKMOOR_WEB_PREFIX) and the page's folders.
set(BRAKMOOR_WEB_PREFIX "" CACHE PATH "SDL2, Box2D and header libraries built for WebAssembly (scripts/web.sh)")
if(NOT EXISTS "${BRAKMOOR_WEB_PREFIX}/lib/cmake/SDL2")
  message(FATAL_ERROR "BRAKMOOR_WEB_PREFIX does not hold the WebAssembly libraries: build with scripts/web.sh")
endif()

# Inside the page the data and the built assets sit at the root of the packed file system.
target_compile_definitions(brakmoor_options INTERFACE BRAKMOOR_SOURCE_DIR="" BRAKMOOR_ASSET_DIR="/assets")
# Exceptions as WebAssembly instructions (the data readers catch parse errors); the coroutine header is the
# pre-standard one (engine/coroutine_support.h).
# pre-standard one (engine/coroutine_support.h). Unused private fields are clang's alone: the desktop's compiler
# does not look for them, so the page's build does not fail on them either.
target_compile_options(brakmoor_options INTERFACE -fexceptions -Wno-deprecated-experimental-coroutine
  -Wno-unused-private-field)
target_link_options(brakmoor_options INTERFACE -fexceptions)
# Library pieces the toolchain's libc++ lacks (std::bit_cast), in one header every C++ file sees.
target_compile_options(brakmoor_options INTERFACE
  "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${PROJECT_SOURCE_DIR}/src/platform/web/libcxx_gaps.h>")

set(SDL2_DIR "${BRAKMOOR_WEB_PREFIX}/lib/cmake/SDL2")
set(box2d_DIR "${BRAKMOOR_WEB_PREFIX}/lib/cmake/box2d")
find_package(SDL2 REQUIRED CONFIG)
find_package(box2d REQUIRED CONFIG)
if(NOT TARGET SDL2::SDL2)
  add_library(SDL2::SDL2 ALIAS SDL2::SDL2-static)
endif()

add_library(brakmoor_web_json INTERFACE)
target_include_directories(brakmoor_web_json SYSTEM INTERFACE "${BRAKMOOR_WEB_PREFIX}/include")
add_library(nlohmann_json::nlohmann_json ALIAS brakmoor_web_json)

add_library(stb_lib STATIC ${PROJECT_SOURCE_DIR}/src/platform/web/stb_impl.c)
target_include_directories(stb_lib SYSTEM PUBLIC "${BRAKMOOR_WEB_PREFIX}/include/stb")
