# Dear ImGui, built from Debian's own source package (scripts/fetch-imgui unpacks it into
# .deps/imgui) with our configuration header: 32-bit characters and the FreeType rasteriser.
get_filename_component(IMGUI_DIR ${CMAKE_CURRENT_LIST_DIR}/../.deps/imgui ABSOLUTE)
if(NOT EXISTS ${IMGUI_DIR}/imgui.cpp)
  message(FATAL_ERROR "ImGui's source is missing from ${IMGUI_DIR}: run scripts/setup")
endif()

add_library(imgui STATIC
  ${IMGUI_DIR}/imgui.cpp
  ${IMGUI_DIR}/imgui_draw.cpp
  ${IMGUI_DIR}/imgui_tables.cpp
  ${IMGUI_DIR}/imgui_widgets.cpp
  ${IMGUI_DIR}/misc/freetype/imgui_freetype.cpp)
target_include_directories(imgui SYSTEM PUBLIC ${IMGUI_DIR} ${IMGUI_DIR}/misc/freetype ${CMAKE_CURRENT_LIST_DIR}/imgui)
target_compile_definitions(imgui PUBLIC IMGUI_USER_CONFIG="brisklet_imconfig.h")
target_link_libraries(imgui PUBLIC PkgConfig::FREETYPE)

# The window's backends, from the same source.
if(BRISKLET_BUILD_APP)
  add_library(imgui_backends STATIC
    ${IMGUI_DIR}/backends/imgui_impl_glfw.cpp
    ${IMGUI_DIR}/backends/imgui_impl_opengl3.cpp)
  target_include_directories(imgui_backends SYSTEM PUBLIC ${IMGUI_DIR}/backends)
  target_link_libraries(imgui_backends PUBLIC imgui PkgConfig::GLFW ${CMAKE_DL_LIBS})
endif()
