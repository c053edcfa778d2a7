# Build-wide settings and the helpers every folder uses to add its tests,
# fuzz targets and benchmarks.

function(velmora_setup_toolchain)
  add_compile_options(-Wall -Wextra
    # The engine's rounding examples are exact only without fused multiply-add.
    -ffp-contract=off)
  if(VELMORA_SANITIZE)
    string(REPLACE "," ";" sans "${VELMORA_SANITIZE}")
    list(JOIN sans "," joined)
    add_compile_options(-fsanitize=${joined} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${joined})
  endif()
  if(VELMORA_FUZZ)
    # Coverage feedback must reach the libraries a fuzz target drives, not just its own file.
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
  if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
  endif()
endfunction()

set(VELMORA_TEST_SUPPORT_DIR ${CMAKE_CURRENT_LIST_DIR}/../tests/support)

# A Google Test program as CTest tests: one test named NAME, or with SHARDS n, n tests
# NAME_1of<n> ... NAME_<n>of<n>, each running its share of the program's tests through Google
# Test's own sharding, so one long program keeps several cores busy instead of one. Every
# shard is a process of its own, as every folder's program already is beside the others: no
# test may hold a fixed port, folder or display that another test of the program also uses.
# COST s, about the seconds one shard takes, lets a run without timings of its own yet (a
# fresh clone) start the longest first; without it a shard counts as 100 s, ahead of the
# programs that are not split. The caller gets the tests' names in VELMORA_GTEST_NAMES to set
# the rest of their properties.
#   velmora_add_gtest(NAME app_tests SHARDS 8 COMMAND app_tests)
function(velmora_add_gtest)
  cmake_parse_arguments(G "" "NAME;SHARDS;COST" "COMMAND" ${ARGN})
  if(NOT G_COST)
    set(G_COST 100)
  endif()
  if(NOT G_SHARDS OR G_SHARDS LESS 2)
    add_test(NAME ${G_NAME} COMMAND ${G_COMMAND})
    set(VELMORA_GTEST_NAMES ${G_NAME} PARENT_SCOPE)
    return()
  endif()
  set(names)
  math(EXPR last "${G_SHARDS} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(name ${G_NAME}_${number}of${G_SHARDS})
    add_test(NAME ${name} COMMAND ${G_COMMAND})
    set_tests_properties(${name} PROPERTIES COST ${G_COST}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${G_SHARDS};GTEST_SHARD_INDEX=${index}")
    list(APPEND names ${name})
  endforeach()
  set(VELMORA_GTEST_NAMES ${names} PARENT_SCOPE)
endfunction()

# One test executable per tests/ folder, every *_test.cpp in it, under the folder's CTest label
# (and any further labels given, as "app" for every test of Velmora's window layer).
#   velmora_add_test_folder(NAME engine LABEL engine LIBS vkr_engine [QT] [TSAN])
# QT: a window test; its main creates the Qt application on the offscreen platform. Window
# tests also carry the label "window".
# TSAN: the folder's threads are also checked in the ThreadSanitizer build.
# SHARDS n: the folder's tests run as n CTest tests side by side (see velmora_add_gtest).
# Keeps every library the target links loaded at its start. Debian's compiler links with
# --as-needed unless a sanitizer is on, which drops a library whose symbols the program never
# names: the print and photograph-decoding modules, which the tests, fuzzers, benchmarks and
# window pictures use as linked (the programs' bundles load them themselves on first use),
# would then be missing from the plain builds only.
function(velmora_keep_linked_libraries target)
  target_link_options(${target} PRIVATE LINKER:--no-as-needed)
endfunction()

function(velmora_add_test_folder)
  cmake_parse_arguments(T "QT;TSAN" "NAME;SHARDS" "LABEL;LIBS;SOURCES" ${ARGN})
  set(VELMORA_GTEST_NAMES "" PARENT_SCOPE)
  if(VELMORA_SANITIZE MATCHES "thread" AND NOT T_TSAN)
    return()
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  set(exe ${T_NAME}_tests)
  add_executable(${exe} ${tests} ${T_SOURCES})
  if(T_QT)
    target_link_libraries(${exe} PRIVATE velmora_qt_gtest_main)
  else()
    target_link_libraries(${exe} PRIVATE GTest::gtest_main)
  endif()
  target_link_libraries(${exe} PRIVATE GTest::gmock ${T_LIBS} Threads::Threads)
  velmora_keep_linked_libraries(${exe})
  target_compile_definitions(${exe} PRIVATE
    VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VELMORA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(labels ${T_LABEL})
  if(T_QT)
    list(APPEND labels window)
  endif()
  if(VELMORA_SANITIZE MATCHES "thread")
    list(APPEND labels tsan)
  endif()
  velmora_add_gtest(NAME ${exe} SHARDS ${T_SHARDS} COMMAND ${exe})
  set_tests_properties(${VELMORA_GTEST_NAMES} PROPERTIES LABELS "${labels}" TIMEOUT 900)
  set_property(TEST ${VELMORA_GTEST_NAMES} APPEND PROPERTY ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=${PROJECT_SOURCE_DIR}/tests/tsan-suppressions.txt")
  if(TARGET velmora_all_tests)
    add_dependencies(velmora_all_tests ${exe})
  endif()
  set(VELMORA_GTEST_NAMES ${VELMORA_GTEST_NAMES} PARENT_SCOPE)
endfunction()

# A fuzz target: a source defining LLVMFuzzerTestOneInput. In the ordinary build it is
# linked with a driver that replays its seed corpus, and the replay is a test; with
# VELMORA_FUZZ it becomes a libFuzzer program for real fuzzing.
#   velmora_add_fuzz(NAME exif_reader LABEL engine LIBS vkr_engine [SOURCES f.cpp] [CORPUS dir])
# SOURCES defaults to NAME_fuzz.cpp and CORPUS to the folder's corpus/NAME.
function(velmora_add_fuzz)
  cmake_parse_arguments(F "" "NAME;LABEL;CORPUS" "LIBS;SOURCES" ${ARGN})
  if(VELMORA_SANITIZE MATCHES "thread")
    return()
  endif()
  # A target fed from its own name's source and corpus need name neither.
  if(NOT F_SOURCES)
    set(F_SOURCES ${F_NAME}_fuzz.cpp)
  endif()
  if(NOT F_CORPUS)
    set(F_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${F_NAME})
  endif()
  set(exe fuzz_${F_NAME})
  if(VELMORA_FUZZ)
    add_executable(${exe} ${F_SOURCES})
    target_compile_options(${exe} PRIVATE -fsanitize=fuzzer)
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${exe} ${F_SOURCES} ${VELMORA_TEST_SUPPORT_DIR}/../fuzz/fuzz_replay_main.cpp)
  endif()
  target_link_libraries(${exe} PRIVATE ${F_LIBS})
  velmora_keep_linked_libraries(${exe})
  add_test(NAME ${exe} COMMAND ${exe} ${F_CORPUS})
  set_tests_properties(${exe} PROPERTIES LABELS "${F_LABEL};fuzz" TIMEOUT 600)
  if(TARGET velmora_all_tests)
    add_dependencies(velmora_all_tests ${exe})
  endif()
endfunction()

# A Google Benchmark program; never part of the test run.
#   velmora_add_bench(NAME image_read SOURCES b.cpp LIBS vkr_engine)
function(velmora_add_bench)
  cmake_parse_arguments(B "" "NAME" "LIBS;SOURCES" ${ARGN})
  add_executable(bench_${B_NAME} ${B_SOURCES})
  target_link_libraries(bench_${B_NAME} PRIVATE benchmark::benchmark ${B_LIBS} Threads::Threads)
  velmora_keep_linked_libraries(bench_${B_NAME})
endfunction()

# A static library of windows:
#   velmora_add_window_library(vkr_library UI_FOLDER library SOURCES a.h a.cpp ...
#     FORMS ProfileSaveWindow.ui ... [FORMS_PUBLIC])
# Its interface files live with the other resources (resources/<UI_FOLDER>/) and uic compiles
# them in; the meta-object compiler runs on its sources. FORMS_PUBLIC: the generated interface
# headers are read outside the library too (its tests, the window pictures).
function(velmora_add_window_library target)
  cmake_parse_arguments(W "FORMS_PUBLIC" "UI_FOLDER" "SOURCES;FORMS" ${ARGN})
  add_library(${target} STATIC ${W_SOURCES})
  set(forms)
  foreach(form IN LISTS W_FORMS)
    list(APPEND forms ${PROJECT_SOURCE_DIR}/resources/${W_UI_FOLDER}/${form})
  endforeach()
  qt_wrap_ui(generated ${forms})
  target_sources(${target} PRIVATE ${generated})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  if(W_FORMS_PUBLIC)
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  else()
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}
      PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
  endif()
endfunction()
