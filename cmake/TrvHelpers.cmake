# Shared build helpers. Every area uses these so that warnings, sanitizers and
# test registration stay the same everywhere.

function(trv_configure_warnings_and_sanitizers)
  add_compile_options(-Wall -Wextra)
  if(TRV_SANITIZE OR TRV_TSAN OR TRV_FUZZ)
    # The checked builds link the card model and the device stack into every
    # test program. Keep them small on disk: line tables only (enough for the
    # sanitizers' stack traces), compressed, relative relocations packed, and
    # -O1, which also drops the checks the compiler proves can never fire.
    add_compile_options(-g1 -gz)
    add_link_options(-gz -Wl,-z,pack-relative-relocs)
    if(NOT TRV_FUZZ)
      add_compile_options(-O1)
    endif()
  endif()
  if(TRV_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  endif()
  if(TRV_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
  endif()
  if(TRV_FUZZ)
    # Every library of the fuzz build carries coverage for libFuzzer.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
  endif()
endfunction()

# trv_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [ENV ...] [TIMEOUT s])
# A GoogleTest program registered with ctest as one test per program. Each test
# runs with a private IPC namespace and state folder so tests never collide.
function(trv_add_test name)
  if(NOT TRV_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # Named objects carry the build folder too, so the same test running in two
  # build folders at once never shares a device table.
  string(MD5 _trv_build_hash "${CMAKE_BINARY_DIR}")
  string(SUBSTRING "${_trv_build_hash}" 0 8 _trv_build_hash)
  set(env
    "TRV_IPC_NAMESPACE=trvtest_${_trv_build_hash}_${name}_"
    "TRV_SIM_STATE_DIR=${CMAKE_BINARY_DIR}/test-state/${name}"
    "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-state/${name}/config"
    "XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/test-state/${name}/run"
    "QT_QPA_PLATFORM=offscreen"
    # A registry of its own: a plugin the user's shared registry once
    # blacklisted (another build's, a crashed scan) must not fail the test.
    "GST_REGISTRY=${CMAKE_BINARY_DIR}/test-state/${name}/gst-registry.bin"
    "GST_REGISTRY_FORK=no"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    ${T_ENV})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}" LABELS "${T_LABELS}")
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-state/${name}/config ${CMAKE_BINARY_DIR}/test-state/${name}/run)
  # The card model keeps its state only in a folder private to the user.
  file(CHMOD ${CMAKE_BINARY_DIR}/test-state/${name} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()

# trv_add_bench(<name> SOURCES ... [LIBS ...])
function(trv_add_bench name)
  if(NOT TRV_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY TRV_BENCH_TARGETS ${name})
endfunction()

# trv_add_fuzzer(<name> SOURCES ... [LIBS ...] [CORPUS dir] [SECONDS n] [UNIT_TIMEOUT s])
# A libFuzzer target, registered with ctest in the fuzz build so that the test
# command runs it briefly over its seed corpus. An input that runs longer than
# UNIT_TIMEOUT seconds (10 unless told) fails the run as a hang.
function(trv_add_fuzzer name)
  if(NOT TRV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "CORPUS;SECONDS;MAX_LEN;UNIT_TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS} Threads::Threads)
  if(NOT F_SECONDS)
    set(F_SECONDS 5)
  endif()
  # A long run of every target (scripts/fuzz-long.sh) sets one time for all.
  if(TRV_FUZZ_SECONDS)
    set(F_SECONDS ${TRV_FUZZ_SECONDS})
  endif()
  if(NOT F_UNIT_TIMEOUT)
    set(F_UNIT_TIMEOUT 10)
  endif()
  math(EXPR F_TIMEOUT "${F_SECONDS} + 120")
  set(work ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
  file(MAKE_DIRECTORY ${work})
  set(dirs ${work})
  if(F_CORPUS)
    list(APPEND dirs ${F_CORPUS})
  endif()
  string(MD5 _trv_build_hash "${CMAKE_BINARY_DIR}")
  string(SUBSTRING "${_trv_build_hash}" 0 8 _trv_build_hash)
  set(max_len)
  if(F_MAX_LEN)
    set(max_len -max_len=${F_MAX_LEN})
  endif()
  add_test(NAME ${name} COMMAND ${name} -max_total_time=${F_SECONDS} -timeout=${F_UNIT_TIMEOUT} -rss_limit_mb=2048 -print_final_stats=1 ${max_len} ${dirs})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${F_TIMEOUT} ENVIRONMENT
    "TRV_IPC_NAMESPACE=trvfuzz_${_trv_build_hash}_${name}_;TRV_SIM_STATE_DIR=${CMAKE_BINARY_DIR}/fuzz-state/${name};ASAN_OPTIONS=detect_leaks=1")
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt, in name
# order, so that several people can add parts of one layer without editing a
# shared list.
macro(trv_add_subdirectories)
  file(GLOB _trv_subs LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _trv_subs)
  foreach(_trv_s ${_trv_subs})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_trv_s} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_trv_s}/CMakeLists.txt)
      add_subdirectory(${_trv_s})
    endif()
  endforeach()
endmacro()
