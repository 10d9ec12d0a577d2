# Build conventions shared by every library, test, benchmark and fuzz target.

set(OROGRAF_WARNINGS -Wall -Wextra)
set(OROGRAF_SAN_FLAGS)
if(OROGRAF_SANITIZE)
  set(OROGRAF_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
endif()
if(OROGRAF_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "OROGRAF_FUZZ needs clang (scripts/fuzz configures it)")
  endif()
  list(APPEND OROGRAF_SAN_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
endif()
add_compile_options(${OROGRAF_SAN_FLAGS})
add_link_options(${OROGRAF_SAN_FLAGS})

# Folders whose CMakeLists.txt exist are added in the given order; a library
# appears when its first source lands, without anyone editing the parent.
function(orograf_add_existing_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# orograf_library(NAME SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library of our own code; its include root is src/.
function(orograf_library name)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${OROGRAF_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
endfunction()

# orograf_test(NAME LABEL lib SOURCES ... [LIBS ...] [GUI|WIDGETS] [XVFB] [ENVIRONMENT k=v ...] [TIMEOUT s])
# One GoogleTest program, run by ctest in an isolated home (tests/run-isolated).
# GUI tests get a QGuiApplication, WIDGETS tests a QApplication, the others a
# QCoreApplication, before any test runs. XVFB runs the program on its own X
# server (tests/run-xvfb, Xvfb -displayfd) instead of Qt's offscreen platform.
function(orograf_test name)
  cmake_parse_arguments(A "GUI;WIDGETS;XVFB" "LABEL;TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${OROGRAF_WARNINGS})
  if(A_WIDGETS OR A_XVFB)
    target_link_libraries(${name} PRIVATE orograf_test_main_widgets)
  elseif(A_GUI)
    target_link_libraries(${name} PRIVATE orograf_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE orograf_test_main_core)
  endif()
  target_link_libraries(${name} PRIVATE ${A_LIBS} orograf_test_support GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    OROGRAF_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    OROGRAF_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(wrapper)
  if(A_XVFB)
    set(wrapper ${PROJECT_SOURCE_DIR}/tests/run-xvfb)
  endif()
  add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/run-isolated ${wrapper} $<TARGET_FILE:${name}>)
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${A_LABEL}" TIMEOUT ${A_TIMEOUT}
    ENVIRONMENT "OROGRAF_RESOURCES=${OROGRAF_RESOURCE_DIR};${A_ENVIRONMENT}")
  add_dependencies(${name} orograf_resources)
endfunction()

# orograf_bench(NAME SOURCES ... [LIBS ...])
# A Google Benchmark program; each compares our code with a reference in the same run.
function(orograf_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${OROGRAF_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# orograf_fuzz(NAME SOURCES ... [LIBS ...] CORPUS dir [LABEL lib])
# A libFuzzer entry point. In the libFuzzer build it links -fsanitize=fuzzer;
# otherwise a small driver runs it once over its seed corpus, as a test, and
# over its large seeds (fuzz/large/<name without fuzz_>) when it has any:
# inputs kept out of the corpus so that they do not set every fuzzed input's
# length, which scripts/fuzz runs once before fuzzing.
function(orograf_fuzz name)
  cmake_parse_arguments(A "" "CORPUS;LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${OROGRAF_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(OROGRAF_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${name} PRIVATE orograf_fuzz_driver)
    string(REGEX REPLACE "^fuzz_" "" stem ${name})
    set(large)
    if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/fuzz/large/${stem})
      set(large ${PROJECT_SOURCE_DIR}/fuzz/large/${stem})
    endif()
    add_test(NAME ${name}_corpus
      COMMAND ${PROJECT_SOURCE_DIR}/tests/run-isolated $<TARGET_FILE:${name}> ${A_CORPUS} ${large})
    set_tests_properties(${name}_corpus PROPERTIES LABELS "fuzz;${A_LABEL}" TIMEOUT 300)
  endif()
endfunction()
