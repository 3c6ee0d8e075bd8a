# Compiles the tool to WebAssembly for the web page with Debian's emscripten. The tool throws
# and catches (its argument parser, its JSON), so every object uses native WebAssembly
# exceptions: the emulated ones are larger and slower. Loops over a score's bytes (its lines
# counted, its text parsed) are compiled to the vector instructions every current browser
# runs, as natively.
set(emscripten /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
if(NOT EXISTS ${emscripten})
  message(FATAL_ERROR "emscripten is missing: run scripts/setup.sh")
endif()
include(${emscripten})
set(CMAKE_C_FLAGS_INIT "-fwasm-exceptions -msimd128")
set(CMAKE_CXX_FLAGS_INIT "-fwasm-exceptions -msimd128")
# The linker's JavaScript steps run in node and need the parser that Debian keeps in
# /usr/share/nodejs, where a node that is not Debian's does not look.
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
