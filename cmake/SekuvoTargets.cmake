# Helpers that give every library, test and fuzz target the same shape.

# sekuvo_library(<name> SOURCES <files...> [DEPS <targets...>])
# A static library whose headers are included from the source root ("rtl/Classes.h").
function(sekuvo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# sekuvo_test(<name> SOURCES <files...> DEPS <targets...>)
# A GoogleTest executable registered with CTest test by test. In the Windows build it runs under
# Wine as one CTest test per executable, since every start of Wine costs time, in the prefix
# that the test "wine_prefix" makes (tests/CMakeLists.txt); the build machine's files are seen
# there below the drive Z:.
function(sekuvo_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} sekuvo_testsupport GTest::gtest GTest::gmock
                        GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    SEKUVO_FIXTURES_DIR="${SEKUVO_TEST_HOST_ROOT}${CMAKE_SOURCE_DIR}/tests/fixtures"
    SEKUVO_BUILD_DIR="${SEKUVO_TEST_HOST_ROOT}${CMAKE_BINARY_DIR}")
  if(WIN32)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_prefix
                         ENVIRONMENT "${SEKUVO_WINE_TEST_ENVIRONMENT}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "SEKUVO_HEADLESS=1")
  endif()
endfunction()

# sekuvo_fuzzer(<name> SOURCES <files...> DEPS <targets...>)
function(sekuvo_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# sekuvo_test_folder(DEPS <targets...>)
# One test executable per <unit>_test.cpp in the calling folder, named <folder>_<unit>_test,
# so that a unit's tests build and run on their own.
# Tests named in SEKUVO_TESTS_NEEDING_POSIX (<folder>_<unit>_test) are left out of the Windows
# build.
function(sekuvo_test_folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB support_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  foreach(source ${test_sources})
    get_filename_component(unit ${source} NAME_WE)
    if(WIN32 AND "${folder}_${unit}" IN_LIST SEKUVO_TESTS_NEEDING_POSIX)
      continue()
    endif()
    sekuvo_test(${folder}_${unit} SOURCES ${source} ${support_sources} DEPS ${ARG_DEPS})
  endforeach()
endfunction()
