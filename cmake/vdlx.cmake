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

# A deliverable module: a shared library named as on Windows ("vdlxgr.dll"), with
# hidden symbols except its own exports, linked against the platform and, for the
# three driver modules, the common library of its flavour.
function(vdlx_module name)
  cmake_parse_arguments(M "" "FLAVOUR" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${M_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".dll" OUTPUT_NAME ${name})
  target_link_libraries(${name} PRIVATE ${M_LIBS} vdlxplat)
  if(M_FLAVOUR)
    target_link_libraries(${name} PRIVATE vdlxcmn_${M_FLAVOUR})
  endif()
  target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,--exclude-libs,ALL)
endfunction()

# One GoogleTest executable per area: every .cpp of the folder.
function(vdlx_test name)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  vdlx_sources(srcs ${CMAKE_CURRENT_SOURCE_DIR})
  add_executable(test_${name} ${srcs})
  target_link_libraries(test_${name} PRIVATE vdlxtestkit ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VDLX_BUILD_DIR=${PROJECT_BINARY_DIR};VDLX_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
