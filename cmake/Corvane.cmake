# Helpers shared by every CMakeLists.txt of the suite: libraries, programs,
# unit tests (GoogleTest) and end-to-end tests run in the sandbox.

# Every target is built with these warnings, under g++ and clang alike;
# CORVANE_WERROR (CI's builds) makes any warning stop the build. Unused
# parameters are allowed: the toolkit's and the libraries' callbacks have
# fixed signatures whose arguments many of ours do not need.
set(CORVANE_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(CORVANE_WERROR)
  list(APPEND CORVANE_WARNINGS -Werror)
endif()
add_compile_options(${CORVANE_WARNINGS})
add_compile_definitions(_GNU_SOURCE)

if(CORVANE_FUZZ)
  # Every library is instrumented for coverage; only fuzz targets get the
  # libFuzzer main.
  set(CORVANE_SANITIZE ON)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(CORVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

include(CheckLinkerFlag)
check_linker_flag(CXX -Wl,-z,pack-relative-relocs CORVANE_PACKED_RELOCATIONS)

# Installed layout of the product (relative to the install root "/").
set(CORVANE_BINDIR usr/corvane/bin)
set(CORVANE_ETCDIR usr/corvane/etc)

set(CORVANE_SANDBOX ${CMAKE_SOURCE_DIR}/tests/sandbox/run)

# There is no global include path. Headers are included from the source root
# ("runtime/nls.h"), but only through header folders: the folder of <name>,
# include/<name> in the build tree, holds the link <dir> -> <source>/<dir>.
# A library publishes its folder, so code sees the headers of the libraries it
# links and nothing else: an include from a layer above does not compile.
set(CORVANE_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include)

# corvane_header_folder(name dir out): makes the folder of name holding dir
# (relative to the source root) and sets out to the folder.
function(corvane_header_folder name dir out)
  set(folder ${CORVANE_INCLUDE_ROOT}/${name})
  get_filename_component(parent ${folder}/${dir} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${folder}/${dir} SYMBOLIC)
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

# corvane_headers(target PUBLIC|PRIVATE dir): target includes the headers of
# dir; PUBLIC passes them on to whatever links target.
function(corvane_headers target scope dir)
  corvane_header_folder(${target} ${dir} folder)
  target_include_directories(${target} ${scope} ${folder})
endfunction()

# corvane_header_constants(target lib...): target includes the headers of the
# libraries without linking them (headers of constants only).
function(corvane_header_constants target)
  foreach(lib ${ARGN})
    target_include_directories(${target} PRIVATE
      $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
endfunction()

# corvane_library(name [NO_HEADERS] src...): one static library of a
# subsystem. It publishes the headers of the directory of the calling
# CMakeLists.txt (none with NO_HEADERS); it sees its own headers and those of
# the libraries it links: target_link_libraries(name PUBLIC <lower libraries>).
function(corvane_library name)
  cmake_parse_arguments(L "NO_HEADERS" "" "" ${ARGN})
  add_library(${name} STATIC ${L_UNPARSED_ARGUMENTS})
  if(NOT L_NO_HEADERS)
    file(RELATIVE_PATH dir ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    corvane_headers(${name} PUBLIC ${dir})
  endif()
endfunction()

# corvane_program(name [INSTALL dir] [SETUID] SOURCES src... LIBS lib...): a
# program of the product, installed in /usr/corvane/bin (or dir), set-uid
# root with SETUID.
function(corvane_program name)
  cmake_parse_arguments(P "SETUID" "INSTALL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  # Its own headers, beside those of the libraries it links.
  file(RELATIVE_PATH own ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  corvane_headers(${name} PRIVATE ${own})
  if(NOT CORVANE_SANITIZE)
    # Binding the symbols of a shared libstdc++ is most of what a short
    # command pays at start: the C++ run time is linked into each program.
    # (The sanitizer builds keep it shared, as their run time expects.) A
    # program in plain C links no C++ run time, and clang warns of the flag.
    # A shared library nothing in the program calls is not recorded as
    # needed, so the loader does not map and bind it (g++ on Debian does
    # so by default; clang does not).
    target_link_options(${name} PRIVATE $<$<LINK_LANGUAGE:CXX>:-static-libstdc++>
                        -static-libgcc -Wl,--as-needed)
    # The program's own relative relocations in the packed form, which the
    # loader applies in a fraction of the time (where the linker has it).
    if(CORVANE_PACKED_RELOCATIONS)
      target_link_options(${name} PRIVATE -Wl,-z,pack-relative-relocs)
    endif()
  endif()
  if(NOT P_INSTALL)
    set(P_INSTALL ${CORVANE_BINDIR})
  endif()
  set(perms OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
            WORLD_READ WORLD_EXECUTE)
  if(P_SETUID)
    list(APPEND perms SETUID)
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION ${P_INSTALL} PERMISSIONS ${perms})
endfunction()

# corvane_unit_test(name SOURCES src... LIBS lib...): a GoogleTest program.
function(corvane_unit_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  # Every test program carries the watchdog, which names a test that hangs.
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/unit/test_watchdog.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  # EXPECT_* inside an unbraced if is the usual test idiom. The test code
  # itself is built without optimisation: the code under test comes
  # optimised from its libraries, and optimising GoogleTest's expanded
  # macros takes most of the build's time at -O2 and a quarter at -O1.
  target_compile_options(${name} PRIVATE -Wno-dangling-else -O0)
  add_test(NAME unit.${name} COMMAND ${name})
  set_tests_properties(unit.${name} PROPERTIES LABELS unit TIMEOUT 300)
endfunction()

# corvane_e2e_test(name script [args...] [TIMEOUT seconds]): runs script
# inside a fresh sandbox with the built product installed, within its time
# limit (600 s unless given). The script gets CORVANE_SRC, CORVANE_BUILD and
# the limit (CORVANE_TEST_TIMEOUT: shortly before it, tests/lib/e2e.py says
# where the test is and ends it) in its environment.
function(corvane_e2e_test name script)
  cmake_parse_arguments(E "" "TIMEOUT" "" ${ARGN})
  if(NOT E_TIMEOUT)
    set(E_TIMEOUT 600)
  endif()
  add_test(NAME e2e.${name}
           COMMAND ${CORVANE_SANDBOX} -b ${CMAKE_BINARY_DIR} -- ${script} ${E_UNPARSED_ARGUMENTS})
  set_tests_properties(e2e.${name} PROPERTIES LABELS e2e TIMEOUT ${E_TIMEOUT}
    ENVIRONMENT "CORVANE_SRC=${CMAKE_SOURCE_DIR};CORVANE_BUILD=${CMAKE_BINARY_DIR};CORVANE_TEST_TIMEOUT=${E_TIMEOUT}")
endfunction()

# corvane_x_test(name script [args...] [TIMEOUT seconds]): an end-to-end test
# of the X front end (tests/lib/xharness.py); like corvane_e2e_test, and what it keeps
# (screenshots) lands in test-artifacts/<name> under the build tree, which
# the sandbox leaves writable on purpose.
function(corvane_x_test name script)
  corvane_e2e_test(${name} ${script} ${ARGN})
  set_property(TEST e2e.${name} APPEND PROPERTY ENVIRONMENT
    "CORVANE_ARTIFACTS=${CMAKE_BINARY_DIR}/test-artifacts/${name}")
endfunction()

# corvane_fuzz_target(name SOURCES src... LIBS lib... [CORPUS dir]): a
# libFuzzer program, built only with -DCORVANE_FUZZ=ON under clang; its ctest
# entry (label "fuzz") runs it for a few seconds over the seed corpus.
function(corvane_fuzz_target name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT CORVANE_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  if(NOT TARGET fuzz_all)
    add_custom_target(fuzz_all)
  endif()
  add_dependencies(fuzz_all ${name})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}.corpus)
  add_test(NAME fuzz.${name}
           COMMAND sh -c "rm -rf '${work}' && mkdir -p '${work}' && exec $<TARGET_FILE:${name}> -max_total_time=10 -timeout=5 -rss_limit_mb=1024 '${work}' ${F_CORPUS}")
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 120)
endfunction()
