# Compiles the tool to WebAssembly for the web page with Debian's emscripten. The tool throws
# and catches (its argument parser, its JSON), so every object uses native WebAssembly
# exceptions: the emulated ones are larger and slower.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(CMAKE_C_FLAGS_INIT -fwasm-exceptions)
set(CMAKE_CXX_FLAGS_INIT -fwasm-exceptions)
set(CMAKE_EXE_LINKER_FLAGS_INIT -fwasm-exceptions)
# The linker's JavaScript steps run in node and need the parser that Debian keeps in
# /usr/share/nodejs, where a node that is not Debian's does not look.
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
