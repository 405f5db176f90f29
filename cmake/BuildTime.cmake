# Build time. Every build folder (the normal one, ThreadSanitizer, fuzzing) gets the
# same treatment, and so does every library and executable added later, without a
# line in its own CMakeLists.txt:
#
# - ccache when installed, with no path of the clone in its key or in the objects
#   (hits across clones and worktrees at any path), precompiled headers cached too,
#   keyed on the headers' text;
# - unity builds: each target compiles its sources in batches, one unity source per
#   batch, so headers are read and inline code generated once per batch;
# - precompiled headers: after every target exists, kelbo_precompile_headers() gives
#   each library and executable of ours one of a few shared headers, chosen by what
#   it links (the standard library; the data library; the user-interface layer;
#   each of them with GoogleTest for the test executables), with GCC only;
# - no debug information where no one debugs: KELBO_DEBUG_INFO=OFF (scripts/test
#   sets it for the ThreadSanitizer and fuzz builds), or only line tables (backtraces
#   with files and lines) with KELBO_DEBUG_INFO=LINES (scripts/test's normal build in
#   CI): full debug information makes each compilation take about 1.7 times as long.

# Paths inside objects (debug information, __FILE__) are written relative to the build
# folder: the build folder becomes "." and the source folder its path from there, so an
# object compiled in one clone is the same bytes in every other, and a debugger run from
# the build folder (or pointed at it with "directory") finds the sources. The build
# folder's map comes last so that it wins over the source folder's for a build folder
# inside the source folder.
file(RELATIVE_PATH KELBO_SOURCE_FROM_BUILD ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
if(KELBO_SOURCE_FROM_BUILD STREQUAL "")
  set(KELBO_SOURCE_FROM_BUILD .)
endif()
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=${KELBO_SOURCE_FROM_BUILD}
                    -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)

find_program(KELBO_CCACHE ccache)
if(KELBO_CCACHE)
  # With the paths mapped out of the objects, the working folder need not be part of
  # ccache's key (hash_dir false): a clone at any path hits what another compiled.
  set(KELBO_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
      CCACHE_NOHASHDIR=true
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${KELBO_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${KELBO_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${KELBO_LAUNCHER})
endif()

# A precompiled header is compiled through cmake/PrecompileHeader.sh, which removes the
# previous .gch first. CMake compiles it with "-include <dir>/cmake_pch.hxx" into
# <dir>/cmake_pch.hxx.gch; ccache would take the previous .gch lying there for a
# precompiled header in use and key the new one on its bytes instead of on the headers'
# text: a header changed since could come out of the cache as it was before, and a
# switch back to a commit built before would miss the cache (GCC writes different
# bytes each time it compiles the same headers, and every object compiled with the
# header is keyed on them). Keyed on the headers' text, a header as it was comes out of
# the cache as the same bytes, and so do the objects compiled with it.
set(KELBO_PCH_LAUNCHER sh ${PROJECT_SOURCE_DIR}/cmake/PrecompileHeader.sh ${KELBO_LAUNCHER})

option(KELBO_UNITY_BUILD "Compile the sources of each target in batches (unity build)" ON)
set(KELBO_UNITY_BATCH_SIZE 8 CACHE STRING "Source files per unity batch")
if(KELBO_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${KELBO_UNITY_BATCH_SIZE})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC takes a source included by a unity source for a header and warns about its
    # classes that use the file's anonymous namespace.
    add_compile_options(-Wno-subobject-linkage)
  endif()
endif()

option(KELBO_PRECOMPILED_HEADERS "Give every target a shared precompiled header" ON)

set(KELBO_DEBUG_INFO ON CACHE STRING "Debug information: ON (full), LINES (line tables only) or OFF")
if(KELBO_DEBUG_INFO STREQUAL "LINES")
  add_compile_options(-g1)
elseif(NOT KELBO_DEBUG_INFO)
  add_compile_options(-g0)
endif()

# ---- precompiled headers -------------------------------------------------------------

# Headers of each layer, widest first; each layer adds to the one below.
set(KELBO_PCH_STD
  <algorithm> <array> <atomic> <cstdint> <cstring> <functional> <map> <memory> <mutex>
  <optional> <set> <string> <string_view> <unordered_map> <unordered_set> <utility> <vector>)
# Project headers are named as the sources include them (through the project folder),
# so that #pragma once knows them for the same files.
set(KELBO_PCH_DATA ${KELBO_PCH_STD}
  [["storage/DataBase.h"]]
  [["services/SettingsStorage.h"]])
set(KELBO_PCH_UI ${KELBO_PCH_DATA}
  [["platform/vcl/Vcl.h"]]
  [["platform/vt/VirtualTrees.h"]])
set(KELBO_PCH_TEST <gtest/gtest.h> <gmock/gmock.h>)

# The targets defined in a folder and the folders below it.
function(kelbo_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    kelbo_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Every target that the target links, directly or through other targets.
function(kelbo_link_closure target out)
  set(seen "")
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(NOT TARGET ${current} OR current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(type ${current} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      # $<LINK_ONLY:x> names the target inside.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(TARGET ${link})
        list(APPEND pending ${link})
      elseif(link MATCHES "::" AND NOT link IN_LIST seen)
        # An imported target found in a folder below (GoogleTest, Qt): named only.
        list(APPEND seen ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The shared precompiled header of one kind, built once by an empty library with the
# same flags as the targets that reuse it. It links only what brings compile flags
# (GoogleTest's definitions), so that it waits for no other library.
# Its compilations run through KELBO_PCH_LAUNCHER, as every precompiled header's do
# (kelbo_launch_precompiled_headers below).
function(kelbo_pch_target name headers links out)
  set(target kelbo_pch_${name})
  if(NOT TARGET ${target})
    set(source ${CMAKE_BINARY_DIR}/kelbo_pch/empty.cpp)
    if(NOT EXISTS ${source})
      file(WRITE ${source} "// The library that builds a shared precompiled header.\n")
    endif()
    add_library(${target} STATIC ${source})
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
    target_precompile_headers(${target} PRIVATE ${headers})
    if(links)
      target_link_libraries(${target} PRIVATE ${links})
    endif()
  endif()
  set(${out} ${target} PARENT_SCOPE)
endfunction()

# The file that lists every target compiling a precompiled header of its own (the
# shared headers' libraries and any target_precompile_headers() in a folder), one a
# line: the target, a tab, its compiler launcher. tests/cmake checks that each one goes
# through the launcher.
set(KELBO_PCH_TARGETS_FILE ${CMAKE_BINARY_DIR}/kelbo_pch/targets.txt)

# Every precompiled header of the project is compiled through KELBO_PCH_LAUNCHER: a
# target with a header of its own (kelbo_vcl's Qt header, say) as much as the shared
# headers' libraries, since ccache would key any of them on the previous .gch beside it.
# The launcher passes every other compilation of the target on unchanged.
function(kelbo_launch_precompiled_headers)
  kelbo_targets_below(${PROJECT_SOURCE_DIR} targets)
  set(listed "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    if(NOT own)
      continue()
    endif()
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${KELBO_PCH_LAUNCHER}")
    get_target_property(launcher ${target} CXX_COMPILER_LAUNCHER)
    string(REPLACE ";" " " launcher "${launcher}")
    string(APPEND listed "${target}\t${launcher}\n")
  endforeach()
  file(WRITE ${KELBO_PCH_TARGETS_FILE} "${listed}")
endfunction()

# Gives every library and executable of the project a shared precompiled header, then
# sends every precompiled header through the launcher. Called once every target exists.
function(kelbo_precompile_headers)
  kelbo_share_precompiled_headers()
  kelbo_launch_precompiled_headers()
endfunction()

# The shared headers. Left out: targets with a precompiled header of their own,
# targets with compile options of their own (their flags would not match the
# header's), and targets that build against Qt (its usage requirements change the
# flags).
function(kelbo_share_precompiled_headers)
  if(NOT KELBO_PRECOMPILED_HEADERS OR CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()
  endif()
  # Clang's precompiled header names every header it holds by its absolute path and
  # is refused, or defines them twice, in a clone at another path, so it cannot come
  # out of a cache that clones share, nor can any object compiled with it. Clang builds
  # (the fuzz targets) go without: with unity sources they took no longer without.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  kelbo_targets_below(${PROJECT_SOURCE_DIR} targets)
  get_property(common DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY COMPILE_OPTIONS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$" OR target MATCHES "^kelbo_pch_")
      continue()
    endif()
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(NOT options)
      set(options "")
    endif()
    if(own OR reused OR NOT options STREQUAL common)
      continue()
    endif()
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct MATCHES "(^|;)Qt6::")
      continue()
    endif()
    kelbo_link_closure(${target} closure)
    set(kind std)
    set(headers ${KELBO_PCH_STD})
    set(links "")
    if("kelbo_vcl" IN_LIST closure)
      set(kind ui)
      set(headers ${KELBO_PCH_UI})
    elseif("kelbo_data" IN_LIST closure)
      set(kind data)
      set(headers ${KELBO_PCH_DATA})
    endif()
    if("GTest::gtest" IN_LIST closure)
      find_package(GTest REQUIRED)
      set(kind ${kind}_test)
      list(APPEND headers ${KELBO_PCH_TEST})
      set(links GTest::gtest GTest::gmock)
    endif()
    kelbo_pch_target(${kind} "${headers}" "${links}" pch)
    target_precompile_headers(${target} REUSE_FROM ${pch})
  endforeach()
endfunction()
