# The release archives, for product teams without this tree:
#   release/vellox-<version>-linux-x86_64.tar.gz   tools for Linux
#   release/vellox-<version>-windows.zip            tools for Windows
# each with the stub, vellox-pack, vellox-append-info, the signing helpers
# and a short README, in a folder of the archive's name. Built with the rest
# of the preset; the bytes depend only on the inputs.
set(VELLOX_RELEASE_DIR ${CMAKE_BINARY_DIR}/release)
set(release_base ${VELLOX_RELEASE_DIR}/vellox-${PROJECT_VERSION})
set(release_readme ${CMAKE_SOURCE_DIR}/tools/release_readme.md)
file(MAKE_DIRECTORY ${VELLOX_RELEASE_DIR})
add_custom_command(
  OUTPUT ${release_base}-linux-x86_64.tar.gz ${release_base}-windows.zip
  COMMAND ${CMAKE_COMMAND} -DOUT=${VELLOX_RELEASE_DIR} -DNAME=vellox-${PROJECT_VERSION}-linux-x86_64
          "-DFILES=$<TARGET_FILE:vellox_stub>;${VELLOX_PACK_TOOL};${VELLOX_APPEND_INFO_TOOL};${VELLOX_SIGNING_HELPERS}"
          -DREADME=${release_readme} -P ${CMAKE_CURRENT_LIST_DIR}/make_release.cmake
  COMMAND ${CMAKE_COMMAND} -DOUT=${VELLOX_RELEASE_DIR} -DNAME=vellox-${PROJECT_VERSION}-windows
          "-DFILES=$<TARGET_FILE:vellox_stub>;${VELLOX_WINDOWS_PACK_TOOL};${VELLOX_WINDOWS_APPEND_INFO_TOOL};${VELLOX_SIGNING_HELPERS}"
          -DREADME=${release_readme} -P ${CMAKE_CURRENT_LIST_DIR}/make_release.cmake
  DEPENDS vellox_stub vellox_host_tools vellox_pack_windows ${VELLOX_PACK_TOOL} ${VELLOX_APPEND_INFO_TOOL}
          ${VELLOX_WINDOWS_PACK_TOOL} ${VELLOX_WINDOWS_APPEND_INFO_TOOL} ${VELLOX_SIGNING_HELPERS} ${release_readme}
          ${CMAKE_CURRENT_LIST_DIR}/make_release.cmake
  WORKING_DIRECTORY ${VELLOX_RELEASE_DIR}
  COMMENT "Release archives vellox-${PROJECT_VERSION}-*"
  VERBATIM)
add_custom_target(vellox_release ALL DEPENDS ${release_base}-linux-x86_64.tar.gz ${release_base}-windows.zip)
