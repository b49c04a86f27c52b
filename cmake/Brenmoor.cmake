# The layers are kept apart by include directories: a target sees the headers of
# the targets it links and no others, so a lower layer that includes a higher one
# (or a library that includes one it does not link) fails to compile.

# brenmoor_expose(<target> <folder>)
# Makes the target's headers reachable as "<folder>/<file>.h" and nothing else:
# the build tree gets include/<target>/<folder>, a symlink to the source folder,
# and that is the target's public include directory.
function(brenmoor_expose target folder)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  # A parent that an older layout made a link of becomes a folder again.
  if(IS_SYMLINK ${parent})
    file(REMOVE ${parent})
  endif()
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# brenmoor_library(<name> [PROGRAM <exe>] [DEPS <targets>...] [PRIVATE_DEPS <targets>...])
# One library per folder from every .cpp in it and in its subfolders; headers sit
# beside the sources and are included as "<folder>/<file>.h" (or
# "<folder>/<subfolder>/<file>.h"). DEPS are what its headers include (whoever
# links the library sees them too), PRIVATE_DEPS what only its sources include.
# With PROGRAM, the folder's main.cpp is left out of the library and built into
# the named program, so tests can link the library.
function(brenmoor_library name)
  cmake_parse_arguments(ARG "" "PROGRAM" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  set(main_source ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  if(ARG_PROGRAM)
    list(REMOVE_ITEM sources ${main_source})
  endif()
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  brenmoor_expose(${name} ${folder})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  if(ARG_PROGRAM AND EXISTS ${main_source})
    add_executable(${ARG_PROGRAM} ${main_source})
    target_link_libraries(${ARG_PROGRAM} PRIVATE ${name})
  endif()
endfunction()

# brenmoor_floor(<name> FOLDERS <folder>... [DEPS <targets>...] [PRIVATE_DEPS <targets>...])
# One library of several folders (a floor of the game client): every .cpp in
# them and in their subfolders, each folder exposed as "<folder>/<file>.h" as
# brenmoor_expose does. A floor sees its own folders and those of the floors
# in DEPS, nothing above.
function(brenmoor_floor name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;DEPS;PRIVATE_DEPS" ${ARGN})
  set(sources)
  foreach(folder ${ARG_FOLDERS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  add_library(${name} STATIC ${sources})
  foreach(folder ${ARG_FOLDERS})
    brenmoor_expose(${name} ${folder})
  endforeach()
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()
