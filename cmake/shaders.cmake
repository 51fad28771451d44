# Shader bytecode of the YCbCr conversion, compiled at build time by a small
# tool of ours that calls the platform's shader compiler (d3dcompiler_47; under
# Wine when cross-building), written into a generated header the library
# includes.
add_executable(drawlith_compile_shaders tools/shaders/compile_shaders.cpp)

set(DRAWLITH_SHADER_HEADER ${CMAKE_BINARY_DIR}/generated/graphics/color/ycbcr_shader_code.h)
set(ycbcr_pixel_source ${CMAKE_SOURCE_DIR}/graphics/color/ycbcr_shaders.hlsl)
set(ycbcr_vertex_source ${CMAKE_SOURCE_DIR}/platform/ycbcr_stand_in.hlsl)
set(shader_arguments)
foreach(variant IN ITEMS packedSdr:1:1 packedHlg:1:2 packedPq:1:3 planarSdr:2:1 planarHlg:2:2 planarPq:2:3)
  string(REPLACE ":" ";" parts ${variant})
  list(GET parts 0 symbol)
  list(GET parts 1 inputs)
  list(GET parts 2 mode)
  list(APPEND shader_arguments ${ycbcr_pixel_source} ps_4_0 main ${symbol} YCBCR_INPUTS=${inputs},YCBCR_MODE=${mode})
endforeach()
list(APPEND shader_arguments ${ycbcr_vertex_source} vs_4_0 main standInVertex -)

# Under Wine the compiler's server lingers after the tool exits; wait for it,
# so that the tests start their own server with the display they use.
set(shader_wait_for_wine)
if(CMAKE_HOST_UNIX)
  set(shader_wait_for_wine COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${DRAWLITH_WINEPREFIX} wineserver -w)
endif()

add_custom_command(OUTPUT ${DRAWLITH_SHADER_HEADER}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/graphics/color
  COMMAND drawlith_compile_shaders ${DRAWLITH_SHADER_HEADER} Malvor::Graphics::ShaderCode ${shader_arguments}
  ${shader_wait_for_wine}
  DEPENDS drawlith_compile_shaders ${ycbcr_pixel_source} ${ycbcr_vertex_source}
  COMMENT "Compiling the YCbCr shaders"
  VERBATIM)
add_custom_target(drawlith_shader_code DEPENDS ${DRAWLITH_SHADER_HEADER})
