# Build helpers shared by every folder of the project.

set(ZT_WARNINGS -Wall -Wextra)

# Adds every folder below ROOT that holds a CMakeLists.txt (the folders
# themselves never add sub-folders, so each one is added once).
function(zt_add_leaf_dirs ROOT)
  if(NOT EXISTS ${ROOT})
    return()
  endif()
  file(GLOB_RECURSE _lists CONFIGURE_DEPENDS ${ROOT}/*/CMakeLists.txt)
  list(SORT _lists)
  foreach(_l IN LISTS _lists)
    get_filename_component(_d ${_l} DIRECTORY)
    add_subdirectory(${_d})
  endforeach()
endfunction()

# zt_add_test(NAME <name> LABEL <area> SOURCES ... [LIBS ...] [FIXTURES ...]
#             [TIMEOUT s] [ENV k=v ...] [RUN_SERIAL])
# One GoogleTest executable = one CTest test, labelled by its area.
function(zt_add_test)
  cmake_parse_arguments(T "RUN_SERIAL" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS;FIXTURES;ENV;EXTRA_LABELS" ${ARGN})
  if(NOT T_LABEL)
    message(FATAL_ERROR "zt_add_test(${T_NAME}) needs a LABEL")
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  set_target_properties(${T_NAME} PROPERTIES BUILD_RPATH "${ZT_BIN_DIR}")
  target_compile_options(${T_NAME} PRIVATE ${ZT_WARNINGS})
  target_link_libraries(${T_NAME} PRIVATE zt_testsupport GTest::gtest GTest::gmock ${T_LIBS})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    LABELS "${T_LABEL};${T_EXTRA_LABELS}"
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZT_BIN_DIR=${ZT_BIN_DIR};ZT_SOURCE_DIR=${CMAKE_SOURCE_DIR};ZT_PEERS_DIR=${CMAKE_BINARY_DIR}/peers;${T_ENV}")
  if(T_FIXTURES)
    set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED "${T_FIXTURES}")
  endif()
  if(T_RUN_SERIAL)
    set_tests_properties(${T_NAME} PROPERTIES RUN_SERIAL ON)
  endif()
endfunction()

# zt_add_module(NAME <library file name> SOURCES ... [LIBS ...] [OUTPUT_DIR dir])
# A module library: exports only CreateZentriveModule, no "lib" prefix,
# staged into moduledir/ unless OUTPUT_DIR says otherwise (test modules).
function(zt_add_module)
  cmake_parse_arguments(M "" "NAME;OUTPUT_DIR" "SOURCES;LIBS" ${ARGN})
  add_library(${M_NAME} MODULE ${M_SOURCES})
  if(NOT M_OUTPUT_DIR)
    set(M_OUTPUT_DIR ${ZT_MODULE_DIR})
  endif()
  set_target_properties(${M_NAME} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${M_OUTPUT_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    BUILD_RPATH "${ZT_BIN_DIR}")
  target_compile_options(${M_NAME} PRIVATE ${ZT_WARNINGS})
  target_link_libraries(${M_NAME} PRIVATE zt_framework zt_common ${M_LIBS})
endfunction()

# Copies files into the program folder whenever they change.
# zt_stage(NAME <unique name> DEST <folder below bin> FILES ...)
function(zt_stage)
  cmake_parse_arguments(S "" "NAME;DEST" "FILES" ${ARGN})
  set(_outs)
  foreach(_f IN LISTS S_FILES)
    get_filename_component(_n ${_f} NAME)
    set(_o ${ZT_BIN_DIR}/${S_DEST}/${_n})
    add_custom_command(OUTPUT ${_o}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ZT_BIN_DIR}/${S_DEST}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_f} ${_o}
      DEPENDS ${_f} VERBATIM)
    list(APPEND _outs ${_o})
  endforeach()
  add_custom_target(zt_stage_${S_NAME} ALL DEPENDS ${_outs})
  # One target for every staged file: builds that pick their targets name this one.
  if(NOT TARGET zt_program_folder)
    add_custom_target(zt_program_folder ALL)
  endif()
  add_dependencies(zt_program_folder zt_stage_${S_NAME})
endfunction()
