# The build project of one module library, against the program's framework headers and
# libraries (zentrive-sdk.cmake). Called by compile.sh with ZT_MODULE_NAME and ZT_MODULE_SOURCE.
cmake_minimum_required(VERSION 3.20)
project(zentrive_module LANGUAGES CXX)
include(${CMAKE_CURRENT_LIST_DIR}/../zentrive-sdk.cmake)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_AUTOMOC ON)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Sql)

if(NOT ZT_MODULE_NAME MATCHES "^[a-z0-9_]+$")
  message(FATAL_ERROR "Ungültiger Modulname: ${ZT_MODULE_NAME}")
endif()
set(_project ${ZT_MODULE_SOURCE}/${ZT_MODULE_NAME}.zproj)
if(NOT EXISTS ${_project})
  message(FATAL_ERROR "Projektdatei fehlt: ${_project}")
endif()
# The output folder of the project file, relative to the module folder.
file(READ ${_project} _text)
string(REGEX MATCH "<DCC_ExeOutput>([^<]*)</DCC_ExeOutput>" _found "${_text}")
set(_out "${CMAKE_MATCH_1}")
if(_out STREQUAL "")
  set(_out ${ZT_MODULE_SOURCE}/../../../moduledir)
endif()
get_filename_component(_out "${_out}" ABSOLUTE BASE_DIR ${ZT_MODULE_SOURCE})

file(GLOB _sources ${ZT_MODULE_SOURCE}/*.cpp ${ZT_MODULE_SOURCE}/*.h)
add_library(${ZT_MODULE_NAME} MODULE ${_sources})
set_target_properties(${ZT_MODULE_NAME} PROPERTIES
  PREFIX ""
  LIBRARY_OUTPUT_DIRECTORY ${_out}
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON
  # The program folder's libraries, wherever the program folder is: never the build folder.
  BUILD_WITH_INSTALL_RPATH ON
  INSTALL_RPATH "\$ORIGIN/..")
target_include_directories(${ZT_MODULE_NAME} PRIVATE ${ZT_MODULE_SOURCE} ${ZT_SDK_INCLUDE_DIRS})
target_compile_options(${ZT_MODULE_NAME} PRIVATE -Wall -Wextra)
# The factory is the library's one dynamic symbol, so that it is unloaded for real.
target_link_options(${ZT_MODULE_NAME} PRIVATE "LINKER:--version-script=${CMAKE_CURRENT_LIST_DIR}/zentrivemodule.map")
target_link_libraries(${ZT_MODULE_NAME} PRIVATE
  ${ZT_SDK_LIB_DIR}/libzentriveframework.so ${ZT_SDK_LIB_DIR}/libkzcommon.so
  Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql)
