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
# OFF: the check is left out of the default build and built by name (scripts/test builds it at
# idle priority while the tests run).
option(ZT_HEADER_CHECK_IN_ALL "The header check is part of the default build" ON)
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
  set(_exclude)
  if(NOT ZT_HEADER_CHECK_IN_ALL)
    set(_exclude EXCLUDE_FROM_ALL)
  endif()
  add_library(${TARGET}_headercheck OBJECT ${_exclude} ${_sources})
  set_target_properties(${TARGET}_headercheck PROPERTIES AUTOMOC OFF)
  # Only whether each header compiles alone matters here: no code, no debug information.
  target_compile_options(${TARGET}_headercheck PRIVATE ${ZT_WARNINGS} -O0 -g0)
  target_link_libraries(${TARGET}_headercheck PRIVATE ${TARGET})
  if(NOT TARGET zt_header_check)
    if(ZT_HEADER_CHECK_IN_ALL)
      add_custom_target(zt_header_check ALL)
    else()
      add_custom_target(zt_header_check)
    endif()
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

# Test code is compiled cheaper than the code under test (ZT_TEST_FLAGS): without optimisation
# where the build type optimises with debug info, and with line tables only (-g1) instead of full
# debug info. Backtraces and sanitizer reports keep files and lines; the libraries, modules and
# programs under test keep the build type's flags. A test unit compiles in about two thirds of
# the time of -O1, and under the sanitizers, whose instrumentation is optimised too at -O1, in half.
set(ZT_TEST_FLAGS "$<$<CONFIG:RelWithDebInfo>:-O0>;$<$<CONFIG:Debug,RelWithDebInfo>:-g1>"
    CACHE STRING "Extra compile flags of test code (empty: those of the build type)")

# zt_test_code(<target>): marks a target as test code (a test program or a library only tests
# link): warnings, ZT_TEST_FLAGS and the tests' precompiled header.
function(zt_test_code TARGET)
  target_compile_options(${TARGET} PRIVATE ${ZT_WARNINGS} ${ZT_TEST_FLAGS})
  set_target_properties(${TARGET} PROPERTIES ZT_TEST_CODE ON)
endfunction()

# zt_add_test(NAME <name> LABEL <area> SOURCES ... [LIBS ...] [FIXTURES ...]
#             [TIMEOUT s] [COST s] [ENV k=v ...] [RUN_SERIAL])
# One GoogleTest executable = one CTest test, labelled by its area. COST: about how many seconds
# it takes under the sanitizers. Among the tests it may start next ctest takes the costliest
# first, also on a machine that has no timings of its own yet (those with peers come before those
# without, whatever their cost), so that fewer long tests are left running alone at the end.
function(zt_add_test)
  cmake_parse_arguments(T "RUN_SERIAL" "NAME;LABEL;TIMEOUT;COST" "SOURCES;LIBS;FIXTURES;ENV;EXTRA_LABELS" ${ARGN})
  if(NOT T_LABEL)
    message(FATAL_ERROR "zt_add_test(${T_NAME}) needs a LABEL")
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  set_target_properties(${T_NAME} PROPERTIES BUILD_RPATH "${ZT_BIN_DIR}")
  zt_test_code(${T_NAME})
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
  if(T_COST)
    set_tests_properties(${T_NAME} PROPERTIES COST ${T_COST})
  endif()
endfunction()

# zt_add_peer(NAME <fixture> [DIR <folder>] [START <script>] [STOP <script>] [START_ARGS ...]
#             [REQUIRES <fixture> ...] TIMEOUT <s> STOP_TIMEOUT <s>)
# A real peer or stand-in for the tests: peer_<fixture>_<start script's stem> runs
# <DIR>/<START> <build>/peers [START_ARGS] once before the tests that require the fixture,
# peer_<fixture>_<stop script's stem> runs <DIR>/<STOP> <build>/peers after them.
# DIR defaults to the calling folder, START and STOP to start.sh and stop.sh.
function(zt_add_peer)
  cmake_parse_arguments(P "" "NAME;DIR;START;STOP;TIMEOUT;STOP_TIMEOUT" "START_ARGS;REQUIRES" ${ARGN})
  if(NOT P_NAME OR NOT P_TIMEOUT OR NOT P_STOP_TIMEOUT)
    message(FATAL_ERROR "zt_add_peer needs NAME, TIMEOUT and STOP_TIMEOUT")
  endif()
  if(NOT P_DIR)
    set(P_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(NOT P_START)
    set(P_START start.sh)
  endif()
  if(NOT P_STOP)
    set(P_STOP stop.sh)
  endif()
  get_filename_component(_up ${P_START} NAME_WE)
  get_filename_component(_down ${P_STOP} NAME_WE)
  set(_peers ${CMAKE_BINARY_DIR}/peers)
  add_test(NAME peer_${P_NAME}_${_up} COMMAND bash ${P_DIR}/${P_START} ${_peers} ${P_START_ARGS})
  add_test(NAME peer_${P_NAME}_${_down} COMMAND bash ${P_DIR}/${P_STOP} ${_peers})
  set(_requires)
  if(P_REQUIRES)
    set(_requires FIXTURES_REQUIRED "${P_REQUIRES}")
  endif()
  set_tests_properties(peer_${P_NAME}_${_up} PROPERTIES
    FIXTURES_SETUP ${P_NAME} ${_requires} LABELS peers TIMEOUT ${P_TIMEOUT})
  set_tests_properties(peer_${P_NAME}_${_down} PROPERTIES
    FIXTURES_CLEANUP ${P_NAME} ${_requires} LABELS peers TIMEOUT ${P_STOP_TIMEOUT})
endfunction()

# zt_add_module(NAME <library file name> SOURCES ... [LIBS ...] [OUTPUT_DIR dir])
# A module library: exports only CreateZentriveModule (cmake/zentrivemodule.map), no "lib"
# prefix, staged into moduledir/ unless OUTPUT_DIR says otherwise (test modules).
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
  set(_exports ${CMAKE_SOURCE_DIR}/cmake/zentrivemodule.map)
  target_link_options(${M_NAME} PRIVATE "LINKER:--version-script=${_exports}")
  set_property(TARGET ${M_NAME} APPEND PROPERTY LINK_DEPENDS ${_exports})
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

# Precompiled headers: the standard library and the Qt headers most sources include
# (cmake/pch/precompiled.h; for test code also GoogleTest, precompiled_tests.h), parsed once per
# group of targets whose flags match instead of once per source. zt_precompile() runs at the
# end of the top-level CMakeLists.txt and gives every target of the project the header of its
# group: test code, and for the rest one per visibility setting (a header parsed with default
# visibility would give its inline functions default visibility in the hidden-visibility
# libraries and modules). The header check units stay without: they must compile every header
# on its own includes. A target opts out with the property ZT_NO_PCH.
option(ZT_PCH "Precompiled headers for the standard library, Qt and GoogleTest" ON)

function(_zt_collect_targets DIR OUT)
  get_property(_targets DIRECTORY ${DIR} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subdirs DIRECTORY ${DIR} PROPERTY SUBDIRECTORIES)
  foreach(_d IN LISTS _subdirs)
    _zt_collect_targets(${_d} _sub)
    list(APPEND _targets ${_sub})
  endforeach()
  set(${OUT} ${_targets} PARENT_SCOPE)
endfunction()

# The target that owns one group's precompiled header: an object library with the flags of the
# group (compile definitions and options come from the same Qt and GoogleTest targets). Built
# only when a target uses it.
function(_zt_pch_owner NAME HEADER VISIBILITY TEST)
  set(_src ${CMAKE_BINARY_DIR}/pch/${NAME}.cpp)
  file(CONFIGURE OUTPUT ${_src} CONTENT "// owns a precompiled header\n")
  add_library(${NAME} OBJECT EXCLUDE_FROM_ALL ${_src})
  set_target_properties(${NAME} PROPERTIES AUTOMOC OFF)
  if(VISIBILITY STREQUAL "hidden")
    set_target_properties(${NAME} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  endif()
  target_link_libraries(${NAME} PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::Network Qt6::Concurrent)
  if(TEST)
    target_link_libraries(${NAME} PRIVATE GTest::gtest GTest::gmock)
    target_compile_options(${NAME} PRIVATE ${ZT_WARNINGS} ${ZT_TEST_FLAGS})
  else()
    target_compile_options(${NAME} PRIVATE ${ZT_WARNINGS})
  endif()
  target_precompile_headers(${NAME} PRIVATE ${HEADER})
endfunction()

# zt_pch_owners(): before the first folder is added (CMake needs the owners of reused headers
# to exist before the targets that reuse them).
function(zt_pch_owners)
  if(NOT ZT_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  _zt_pch_owner(zt_pch_default ${CMAKE_SOURCE_DIR}/cmake/pch/precompiled.h default 0)
  _zt_pch_owner(zt_pch_hidden ${CMAKE_SOURCE_DIR}/cmake/pch/precompiled.h hidden 0)
  if(TARGET GTest::gtest)
    _zt_pch_owner(zt_pch_tests ${CMAKE_SOURCE_DIR}/cmake/pch/precompiled_tests.h default 1)
  endif()
endfunction()

# A target whose sources hold no class for moc needs no moc: AUTOMOC would only scan its sources
# and compile an empty moc unit (on the precompiled header, which costs more to load than the
# unit itself).
function(_zt_no_moc_unless_needed TARGET)
  get_target_property(_automoc ${TARGET} AUTOMOC)
  if(NOT _automoc)
    return()
  endif()
  get_target_property(_sources ${TARGET} SOURCES)
  get_target_property(_dir ${TARGET} SOURCE_DIR)
  foreach(_s IN LISTS _sources)
    if(_s MATCHES "\\$<")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${_s})
      set(_s ${_dir}/${_s})
    endif()
    if(NOT EXISTS ${_s})
      return() # generated: may need moc
    endif()
    set(_files ${_s})
    if(_s MATCHES "\\.(cpp|cxx|cc)$")
      string(REGEX REPLACE "\\.[^.]*$" "" _base ${_s})
      list(APPEND _files ${_base}.h ${_base}_p.h)
    endif()
    foreach(_f IN LISTS _files)
      if(EXISTS ${_f})
        file(STRINGS ${_f} _hit REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA" LIMIT_COUNT 1)
        if(_hit)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
  set_target_properties(${TARGET} PROPERTIES AUTOMOC OFF)
endfunction()

# zt_precompile(): after the last folder; every target of the project reuses the header of its
# group: test code with default visibility, other code with default visibility, code with
# hidden visibility (also for inline functions). A target of another kind keeps none.
function(zt_precompile)
  if(NOT TARGET zt_pch_default)
    return()
  endif()
  _zt_collect_targets(${CMAKE_SOURCE_DIR} _targets)
  foreach(_t IN LISTS _targets)
    get_target_property(_type ${_t} TYPE)
    if(NOT _type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY)$"
       OR _t MATCHES "^zt_pch_|_headercheck$")
      continue()
    endif()
    get_target_property(_skip ${_t} ZT_NO_PCH)
    get_target_property(_own ${_t} PRECOMPILE_HEADERS)
    get_target_property(_reuse ${_t} PRECOMPILE_HEADERS_REUSE_FROM)
    if(_skip OR _own OR _reuse)
      continue()
    endif()
    # Only targets built against Qt (directly or through one of our libraries).
    get_target_property(_libs ${_t} LINK_LIBRARIES)
    list(FILTER _libs INCLUDE REGEX "^(Qt6::|zt_)")
    if(NOT _libs)
      continue()
    endif()
    get_target_property(_test ${_t} ZT_TEST_CODE)
    get_target_property(_vis ${_t} CXX_VISIBILITY_PRESET)
    get_target_property(_inl ${_t} VISIBILITY_INLINES_HIDDEN)
    if(NOT _vis AND NOT _inl)
      if(_test)
        set(_owner zt_pch_tests)
      else()
        set(_owner zt_pch_default)
      endif()
    elseif(_vis STREQUAL "hidden" AND _inl AND NOT _test)
      set(_owner zt_pch_hidden)
    else()
      continue()
    endif()
    if(TARGET ${_owner})
      target_precompile_headers(${_t} REUSE_FROM ${_owner})
      _zt_no_moc_unless_needed(${_t})
    endif()
  endforeach()
endfunction()
