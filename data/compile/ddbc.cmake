# The definition-database compiler (a build-time tool, not installed) and
# corvane_compile_ddb(output source): compiles a source of data/ into a .b
# file in the build tree, built with "all". The caller installs the output.

add_library(ddbc_core STATIC ${CMAKE_CURRENT_LIST_DIR}/ddbc/ddbc_core.cpp)
corvane_headers(ddbc_core PUBLIC data/compile/ddbc)
add_executable(ddbc ${CMAKE_CURRENT_LIST_DIR}/ddbc/ddbc.cpp)
target_link_libraries(ddbc PRIVATE ddbc_core)

function(corvane_compile_ddb output source)
  get_filename_component(out ${output} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
  get_filename_component(src ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(out_name ${out} NAME)
  get_filename_component(out_dir ${out} DIRECTORY)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ddbc -o ${out} ${src}
    DEPENDS ddbc ${src}
    COMMENT "Compiling the definition database ${out_name}")
  file(RELATIVE_PATH rel ${CMAKE_BINARY_DIR} ${out})
  string(MAKE_C_IDENTIFIER "ddb_${rel}" target)
  add_custom_target(${target} ALL DEPENDS ${out})
endfunction()
