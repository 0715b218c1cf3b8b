# Build helpers shared by every folder of the project.

set(ZT_WARNINGS -Wall -Wextra)

# Include roots: each library exports a folder of the build tree that holds only symbolic
# links to its own source folders, so "Common/...", "framework/..." keep their spelling while a
# target sees nothing of the libraries it does not link.
set(ZT_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include)

# zt_include_root(<root name> <folder below the source tree> ...): creates the root
# build/include/<root name> with one link per folder and returns its path in ZT_ROOT.
function(zt_include_root NAME)
  set(_root ${ZT_INCLUDE_ROOTS}/${NAME})
  foreach(_rel IN LISTS ARGN)
    set(_link ${_root}/${_rel})
    get_filename_component(_parent ${_link} DIRECTORY)
    file(MAKE_DIRECTORY ${_parent})
    if(NOT IS_SYMLINK ${_link})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${_rel} ${_link} SYMBOLIC)
    endif()
  endforeach()
  set(ZT_ROOT ${_root} PARENT_SCOPE)
endfunction()

# zt_export_root(<target> <folder below the source tree> ...): the target and everything that
# links it see exactly these folders, spelled from the repository root.
function(zt_export_root TARGET)
  zt_include_root(${TARGET} ${ARGN})
  get_target_property(_type ${TARGET} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${TARGET} INTERFACE ${ZT_ROOT})
  else()
    target_include_directories(${TARGET} PUBLIC ${ZT_ROOT})
  endif()
endfunction()

# zt_own_root(<target>): a private root holding the target's own source folder, for sources
# that include their neighbours spelled from the repository root.
function(zt_own_root TARGET)
  file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  zt_include_root(own-${TARGET} ${_rel})
  target_include_directories(${TARGET} PRIVATE ${ZT_ROOT})
endfunction()

# zt_header_check(<target> <headers>...): compiles every public header alone in a translation
# unit of its own (against the target's interface), so each one stays self-contained.
option(ZT_HEADER_CHECK "Compile every public header alone" ON)
function(zt_header_check TARGET)
  if(NOT ZT_HEADER_CHECK)
    return()
  endif()
  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/headercheck)
  set(_sources)
  foreach(_h IN LISTS ARGN)
    if(_h MATCHES "_p\\.h$")
      continue()
    endif()
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${_h})
    string(MAKE_C_IDENTIFIER ${_rel} _id)
    set(_src ${_dir}/${_id}.cpp)
    set(_text "#include \"${_rel}\"\n")
    if(EXISTS ${_src})
      file(READ ${_src} _old)
    else()
      set(_old "")
    endif()
    if(NOT _old STREQUAL _text)
      file(WRITE ${_src} ${_text})
    endif()
    list(APPEND _sources ${_src})
  endforeach()
  if(NOT _sources)
    return()
  endif()
  add_library(${TARGET}_headercheck OBJECT ${_sources})
  set_target_properties(${TARGET}_headercheck PROPERTIES AUTOMOC OFF)
  target_compile_options(${TARGET}_headercheck PRIVATE ${ZT_WARNINGS})
  target_link_libraries(${TARGET}_headercheck PRIVATE ${TARGET})
  if(NOT TARGET zt_header_check)
    add_custom_target(zt_header_check ALL)
  endif()
  add_dependencies(zt_header_check ${TARGET}_headercheck)
endfunction()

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
  # Tests see the test tree (tests/support, their own fixtures) through the test-support library.
  target_link_libraries(${T_NAME} PRIVATE zt_testsupport GTest::gtest GTest::gmock ${T_LIBS})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(_sanitizers)
  if(ZT_ASAN)
    # Leak detection for the host and framework tests (they load and release modules).
    if(T_LABEL STREQUAL "host" OR T_LABEL STREQUAL "framework")
      set(_leaks 1)
    else()
      set(_leaks 0)
    endif()
    set(_sanitizers "ASAN_OPTIONS=detect_leaks=${_leaks}:abort_on_error=0"
        "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizers/lsan.supp:print_suppressions=0"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    LABELS "${T_LABEL};${T_EXTRA_LABELS}"
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZT_BIN_DIR=${ZT_BIN_DIR};ZT_SOURCE_DIR=${CMAKE_SOURCE_DIR};ZT_PEERS_DIR=${CMAKE_BINARY_DIR}/peers;${_sanitizers};${T_ENV}")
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
  # Relative RUNPATHs only. A staged module finds the program's libraries in $ORIGIN/.. (CMake's
  # own entry, CMAKE_BUILD_RPATH_USE_ORIGIN); a test module where it is built and, copied into a
  # program folder's moduledir, in $ORIGIN/.. too.
  set(_rpath "")
  if(NOT M_OUTPUT_DIR)
    set(M_OUTPUT_DIR ${ZT_MODULE_DIR})
  else()
    set(_rpath "\$ORIGIN/..")
  endif()
  set_target_properties(${M_NAME} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${M_OUTPUT_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    BUILD_RPATH "${_rpath}")
  target_compile_options(${M_NAME} PRIVATE ${ZT_WARNINGS})
  target_link_libraries(${M_NAME} PRIVATE zt_framework zt_common ${M_LIBS})
  zt_own_root(${M_NAME})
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
