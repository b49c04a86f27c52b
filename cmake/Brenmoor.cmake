# brenmoor_library(<name> [PROGRAM <exe>] [DEPS <targets>...])
# One library per folder from every .cpp in it and in its subfolders one level
# down (headers sit beside the sources and are included as "<folder>/<file>.h"
# or "<folder>/<subfolder>/<file>.h"). With PROGRAM, main.cpp is left out of the
# library and built into the named program, so tests can link the library.
function(brenmoor_library name)
  cmake_parse_arguments(ARG "" "PROGRAM" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c
       ${CMAKE_CURRENT_SOURCE_DIR}/*/*.cpp)
  set(main_source ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  if(ARG_PROGRAM)
    list(REMOVE_ITEM sources ${main_source})
  endif()
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC platform ${ARG_DEPS})
  if(ARG_PROGRAM AND EXISTS ${main_source})
    add_executable(${ARG_PROGRAM} ${main_source})
    target_link_libraries(${ARG_PROGRAM} PRIVATE ${name})
  endif()
endfunction()
