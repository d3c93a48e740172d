# The program's layers, lowest first, each a static library of the .cpp files in its folder
# under src/ that links only the layers below it (scripts/check-layers checks the includes
# against the same order). The main build makes them as brisklet_<layer>; the fuzz build
# makes its instrumented copies from the same lists under its own prefix.
#
#   core <- platform <- codec, toolkit <- detect <- viewer <- viewer_<kind> <- document <- app
#   <- headless (and the shell, which is part of the executable)
set(BRISKLET_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../src)
get_filename_component(BRISKLET_SOURCE_DIR ${BRISKLET_SOURCE_DIR} ABSOLUTE)

set(BRISKLET_KINDS text markdown csv img pdf)

# brisklet_add_layer(PREFIX NAME FOLDER [DEPENDS layer...] [LIBRARIES target...])
function(brisklet_add_layer prefix name folder)
  cmake_parse_arguments(LAYER "" "" "DEPENDS;LIBRARIES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${BRISKLET_SOURCE_DIR}/${folder}/*.cpp)
  # What differs by system lives in one subfolder per system.
  if(WIN32)
    file(GLOB system_sources CONFIGURE_DEPENDS ${BRISKLET_SOURCE_DIR}/${folder}/win32/*.cpp)
  else()
    file(GLOB system_sources CONFIGURE_DEPENDS ${BRISKLET_SOURCE_DIR}/${folder}/posix/*.cpp)
  endif()
  set(target ${prefix}${name})
  add_library(${target} STATIC ${sources} ${system_sources})
  target_include_directories(${target} PUBLIC ${BRISKLET_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${BRISKLET_WARNINGS})
  list(TRANSFORM LAYER_DEPENDS PREPEND ${prefix})
  target_link_libraries(${target} PUBLIC ${LAYER_DEPENDS} ${LAYER_LIBRARIES})
endfunction()

function(brisklet_add_layers prefix)
  brisklet_add_layer(${prefix} core core)
  brisklet_add_layer(${prefix} platform platform DEPENDS core LIBRARIES Threads::Threads ${CMAKE_DL_LIBS})
  if(WIN32)
    target_compile_definitions(${prefix}platform PUBLIC UNICODE _UNICODE)
    target_link_libraries(${prefix}platform PUBLIC shell32 ole32)
  else()
    # The whole-file read fills its string with std::string::resize_and_overwrite, which GCC
    # 12's library offers from C++23 on; the standard library keeps one ABI across these modes.
    # c++2b, not c++23: clang 14 (the fuzz build) knows only the older name; GCC takes both.
    set_source_files_properties(${BRISKLET_SOURCE_DIR}/platform/posix/platform_posix.cpp
                                PROPERTIES COMPILE_OPTIONS -std=c++2b)
  endif()
  # libtiff comes before libwebp: a static link resolves only backwards.
  brisklet_add_layer(${prefix} codec codec DEPENDS platform
    LIBRARIES brisklet_icu PkgConfig::UCHARDET PkgConfig::PNG PkgConfig::TIFF PkgConfig::WEBP JPEG::JPEG GIF::GIF)
  brisklet_add_layer(${prefix} toolkit toolkit DEPENDS platform LIBRARIES imgui PkgConfig::FREETYPE)
  brisklet_add_layer(${prefix} detect detect DEPENDS codec)
  brisklet_add_layer(${prefix} viewer viewer DEPENDS detect codec toolkit)
  foreach(kind ${BRISKLET_KINDS})
    brisklet_add_layer(${prefix} viewer_${kind} viewer/${kind} DEPENDS viewer)
  endforeach()
  target_link_libraries(${prefix}viewer_markdown PUBLIC PkgConfig::MD4C)
  set(kind_layers ${BRISKLET_KINDS})
  list(TRANSFORM kind_layers PREPEND viewer_)
  brisklet_add_layer(${prefix} document document DEPENDS ${kind_layers})
  brisklet_add_layer(${prefix} app app DEPENDS document)
  brisklet_add_layer(${prefix} headless headless DEPENDS app)
endfunction()
