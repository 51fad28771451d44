# expat from Debian 12's source package, fetched at configure time and built
# with its own CMake as a static library: UTF-8 characters, no namespaces,
# large sizes, DTD support (its entity-amplification limits need it).
set(EXPAT_SOURCE_DIR ${CMAKE_BINARY_DIR}/_deps/expat-src)
if(NOT EXISTS ${EXPAT_SOURCE_DIR}/lib/expat.h)
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/tools/fetch-expat ${EXPAT_SOURCE_DIR} RESULT_VARIABLE fetch_result)
  if(NOT fetch_result EQUAL 0)
    message(FATAL_ERROR "could not fetch the expat source package")
  endif()
endif()

set(EXPAT_BUILD_TOOLS OFF CACHE BOOL "" FORCE)
set(EXPAT_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
set(EXPAT_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(EXPAT_BUILD_DOCS OFF CACHE BOOL "" FORCE)
set(EXPAT_BUILD_PKGCONFIG OFF CACHE BOOL "" FORCE)
set(EXPAT_SHARED_LIBS OFF CACHE BOOL "" FORCE)
set(EXPAT_ENABLE_INSTALL OFF CACHE BOOL "" FORCE)
set(EXPAT_DTD ON CACHE BOOL "" FORCE)
set(EXPAT_NS OFF CACHE BOOL "" FORCE)
set(EXPAT_LARGE_SIZE ON CACHE BOOL "" FORCE)
set(EXPAT_CHAR_TYPE char CACHE STRING "" FORCE)
add_subdirectory(${EXPAT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/_deps/expat-build EXCLUDE_FROM_ALL)

# Debian's patches test "#if XML_DTD == 1"; the generated header defines the
# macro empty. Give it the value 1, rewriting the header only when it changes.
set(expat_config ${CMAKE_BINARY_DIR}/_deps/expat-build/expat_config.h)
file(READ ${expat_config} expat_config_text)
string(REGEX REPLACE "#define XML_DTD[ \t]*\n" "#define XML_DTD 1\n" expat_config_fixed "${expat_config_text}")
if(NOT expat_config_fixed STREQUAL expat_config_text)
  file(WRITE ${expat_config} "${expat_config_fixed}")
endif()
# Every user of expat.h must see the same XML_Size as the library was built with.
target_compile_definitions(expat PUBLIC XML_STATIC XML_LARGE_SIZE)
