# Build helpers shared by every folder.

# Sources of a folder, found again whenever the build runs.
function(vdlx_sources out)
  set(all)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND all ${found})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# Include folders. Every header is included by its path from the project root
# ("common/settings/settings.h"), yet no target sees the whole tree: a target sees
# the folders it names with vdlx_headers, through views in the build folder
# (include/<target>-<scope>/) that link to their headers. A header of a folder
# that is not named is not found, so the compiler refuses an include that reaches
# where it must not.
#
#   vdlx_headers(<target> <PUBLIC|PRIVATE|INTERFACE> [INSIDE] [RECURSE] <folder>...)
#
# Each folder is a path from the project root. Without INSIDE only its interface is
# shown: every header but the internal ones ("internal.h", "*_internal.h"), which
# only the folder's owner sees. RECURSE shows the headers of its subfolders too. A
# header's path in place of a folder shows that header alone (a module's public
# header, without the module's other headers beside it).
set(VDLX_VIEWS_DIR ${PROJECT_BINARY_DIR}/include)
# Views are made afresh by every configuration, so that a moved header leaves no link behind.
file(REMOVE_RECURSE ${VDLX_VIEWS_DIR})
function(vdlx_headers target scope)
  cmake_parse_arguments(H "INSIDE;RECURSE" "" "" ${ARGN})
  string(TOLOWER "${scope}" kind)
  if(H_INSIDE)
    string(APPEND kind "-inside")
  endif()
  set(view ${VDLX_VIEWS_DIR}/${target}-${kind})
  foreach(folder ${H_UNPARSED_ARGUMENTS})
    if(folder MATCHES "\\.h$" AND NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${folder})
      if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${folder})
        message(FATAL_ERROR "vdlx_headers(${target}): no header ${folder}")
      endif()
      set(headers ${folder})
    elseif(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${folder})
      message(FATAL_ERROR "vdlx_headers(${target}): no folder ${folder}")
    elseif(H_RECURSE)
      file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    else()
      file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    endif()
    foreach(header ${headers})
      get_filename_component(name ${header} NAME)
      if(NOT H_INSIDE AND name MATCHES "^(.*_)?internal\\.h$")
        continue()
      endif()
      get_filename_component(dir ${view}/${header} DIRECTORY)
      file(MAKE_DIRECTORY ${dir})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${header} ${view}/${header} SYMBOLIC)
    endforeach()
  endforeach()
  target_include_directories(${target} ${scope} ${view})
endfunction()

# The common library as the module of a flavour links it: the library and the
# module's flavour file, which is compiled into every program or module that links
# vdlxcmn_<flavour>, never into a static library, so that it is always linked.
# A target that links two flavours fails to link.
function(vdlx_common_flavour flavour file)
  get_filename_component(file ${file} ABSOLUTE)
  add_library(vdlxcmn_${flavour} INTERFACE)
  target_sources(vdlxcmn_${flavour} INTERFACE ${file})
  target_link_libraries(vdlxcmn_${flavour} INTERFACE vdlxcmn)
endfunction()

# The driver's own code, the common library and the driver modules with their
# parts, is built without C++ exceptions and run-time type information: every
# allocation on its paths is non-throwing and the platform's exports throw
# nothing, so no exception can arise in it, let alone leave it. A function it
# defines outside a file's own namespace has a declaration in a header first, so
# that an export is compiled against its module's public header and cannot drift
# from what its callers take it to be.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(VDLX_DECLARED_FIRST -Wmissing-prototypes)
else()
  set(VDLX_DECLARED_FIRST -Wmissing-declarations)
endif()
function(vdlx_driver_code)
  foreach(target ${ARGN})
    target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti ${VDLX_DECLARED_FIRST})
  endforeach()
endfunction()

# A deliverable module: a shared library named as on Windows ("vdlxgr.dll"), with
# hidden symbols except its own exports, linked against the platform and, for the
# three driver modules, the common library of its flavour (vdlx_common_flavour).
# DRIVER marks one of the driver's own modules (vdlx_driver_code).
function(vdlx_module name)
  cmake_parse_arguments(M "DRIVER" "FLAVOUR;RESOURCES" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${M_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".dll" OUTPUT_NAME ${name})
  target_link_libraries(${name} PRIVATE ${M_LIBS} vdlxplat)
  if(M_FLAVOUR)
    target_link_libraries(${name} PRIVATE vdlxcmn_${M_FLAVOUR})
  endif()
  if(M_DRIVER)
    vdlx_driver_code(${name})
  endif()
  target_link_options(${name} PRIVATE ${VDLX_NO_UNDEFINED} -Wl,--exclude-libs,ALL)
  if(M_RESOURCES)
    vdlx_resources(${name} ${M_RESOURCES})
  endif()
endfunction()

# One GoogleTest executable per area: every .cpp of the folder. TIMEOUT gives its
# tests a longer limit than the test run's default (areas that start whole programs).
# COST is the seconds a test of the area takes, about: ctest starts the costliest
# tests first, so that every core stays busy to the end, until it has measured
# them itself (Testing/Temporary/CTestCostData.txt of the build folder).
function(vdlx_test name)
  cmake_parse_arguments(T "" "TIMEOUT;COST" "LIBS" ${ARGN})
  set(timeout)
  if(T_TIMEOUT)
    set(timeout TIMEOUT ${T_TIMEOUT})
  endif()
  if(T_COST)
    list(APPEND timeout COST ${T_COST})
  endif()
  vdlx_sources(srcs ${CMAKE_CURRENT_SOURCE_DIR})
  add_executable(test_${name} ${srcs})
  # A test program sees the test folders (fixtures shared between areas) and,
  # through what it links, the interfaces or the inside of what it tests.
  vdlx_headers(test_${name} PRIVATE INSIDE RECURSE tests)
  target_link_libraries(test_${name} PRIVATE vdlxtestkit ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(VDLX_TEST_FLAGS)
    separate_arguments(test_flags UNIX_COMMAND "${VDLX_TEST_FLAGS}")
    target_compile_options(test_${name} PRIVATE ${test_flags})
  endif()
  # GoogleTest's header and the C++ library headers most test files include are
  # most of the compile time of every test file: they are compiled once a tree,
  # by the first test program, and every other one uses that (the test programs
  # are compiled with the same options; only their include folders differ, and
  # the precompiled headers are system headers). The driver's own headers are
  # still included by each file as it needs them.
  get_property(pch_owner GLOBAL PROPERTY VDLX_TEST_PCH_OWNER)
  if(pch_owner)
    target_precompile_headers(test_${name} REUSE_FROM ${pch_owner})
  else()
    target_precompile_headers(test_${name} PRIVATE <gtest/gtest.h> <algorithm> <cstring> <filesystem>
                              <fstream> <functional> <map> <set> <string> <vector>)
    set_property(GLOBAL PROPERTY VDLX_TEST_PCH_OWNER test_${name})
  endif()
  set(environment "VDLX_BUILD_DIR=${PROJECT_BINARY_DIR};VDLX_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(VDLX_TEST_SHARDS)
    # As many shards as the program has files, each one process running every
    # shard-th test: starting a process (under the sanitizers above all) costs more
    # than most tests.
    list(LENGTH srcs shards)
    math(EXPR last "${shards} - 1")
    foreach(index RANGE ${last})
      add_test(NAME ${name}:${index}/${shards} COMMAND test_${name} --gtest_brief=1)
      set_tests_properties(${name}:${index}/${shards} PROPERTIES ${timeout} ENVIRONMENT
        "${environment};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
    endforeach()
    return()
  endif()
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    # The discovery splits a list value into separate arguments, so the environment
    # comes last: its second entry would otherwise swallow any property after it.
    PROPERTIES ${timeout} ENVIRONMENT "${environment}")
  vdlx_slow_tests()
endfunction()

# The slowest single tests, each with its seconds under the sanitizers, are listed in
# tests/slow_tests.txt ("Suite.Name seconds" a line): each gets that COST, so that a
# fresh tree starts them first. The tests are known only when ctest discovers them,
# so the costs are set by a script ctest reads after the discovery of the folder's
# programs; a listed name that is no test of the folder is passed over.
function(vdlx_slow_tests)
  set(list ${PROJECT_SOURCE_DIR}/tests/slow_tests.txt)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/slow_tests.cmake)
  get_property(included DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  list(REMOVE_ITEM included ${script})
  set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${included} ${script})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
  file(STRINGS ${list} lines REGEX "^[^#]")
  set(text)
  foreach(line ${lines})
    if(line MATCHES "^([^ \t]+)[ \t]+([0-9]+)$")
      string(APPEND text "set_tests_properties(\"${CMAKE_MATCH_1}\" PROPERTIES COST ${CMAKE_MATCH_2})\n")
    endif()
  endforeach()
  file(WRITE ${script}.in "${text}")
  configure_file(${script}.in ${script} COPYONLY)
endfunction()

# Resources of a shared library: the resource script (see tools/rc/vdlx_rc.py) is
# compiled into the library's resource image, registered when it is loaded. When
# the script lists exports, the library exports exactly those names.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
function(vdlx_resources target script)
  get_filename_component(script ${script} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_rsrc)
  set(rc ${PROJECT_SOURCE_DIR}/tools/rc/vdlx_rc.py)
  add_custom_command(
    OUTPUT ${out}.cpp ${out}.bin ${out}.map
    COMMAND Python3::Interpreter ${rc} ${script} --module ${target} --image ${out}.bin
            --source ${out}.cpp --exports ${out}.map --depfile ${out}.d
    DEPENDS ${script} ${rc}
    DEPFILE ${out}.d
    COMMENT "Compiling the resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out}.cpp)
  set_source_files_properties(${out}.cpp PROPERTIES OBJECT_DEPENDS ${out}.bin)
  # A script that the build writes (under the build folder) lists no exports and is
  # compiled whenever it changes; a script of the sources is read again on configure.
  cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${script} NORMALIZE generated)
  if(generated)
    return()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
  file(STRINGS ${script} exports REGEX "^[ \t]*export[ \t]")
  if(exports)
    target_link_options(${target} PRIVATE -Wl,--version-script=${out}.map)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${out}.map)
  endif()
endfunction()

# The files of cmake/unity_apart.txt (paths from the project root) are compiled on
# their own in a unity build; called once every target is defined.
function(vdlx_unity_apart)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/unity_apart.txt apart REGEX "^[^#]")
  list(TRANSFORM apart PREPEND ${PROJECT_SOURCE_DIR}/)
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(sources ${target} SOURCES)
      if(NOT sources)
        continue()
      endif()
      foreach(source ${sources})
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
        if(path IN_LIST apart)
          set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endforeach()
    endforeach()
  endwhile()
endfunction()
