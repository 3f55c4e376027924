# The compiled MIB file /etc/corvaned.cmib, built from data/mib/corvaned.mib
# by the build-time compiler mibc. Included from data/CMakeLists.txt.

add_executable(mibc ${CMAKE_CURRENT_LIST_DIR}/mibc.cpp)

set(CORVANE_MIB_SRC ${CMAKE_CURRENT_SOURCE_DIR}/mib/corvaned.mib)
set(CORVANE_CMIB ${CMAKE_CURRENT_BINARY_DIR}/corvaned.cmib)
add_custom_command(
  OUTPUT ${CORVANE_CMIB}
  COMMAND mibc ${CORVANE_MIB_SRC} ${CORVANE_CMIB}
  DEPENDS mibc ${CORVANE_MIB_SRC}
  COMMENT "Compiling the MIB file")
add_custom_target(compiled_mib ALL DEPENDS ${CORVANE_CMIB})
set(CORVANE_CMIB ${CORVANE_CMIB} CACHE INTERNAL "the compiled MIB file in the build tree")
install(FILES ${CORVANE_CMIB} DESTINATION etc
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
