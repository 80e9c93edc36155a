# The include rule of the layers.
#
# Includes name their layer from the repository root ("engine/grab/GrabThread.h").
# Every target reaches that root through trv_common, but as a tree of links
# under the build folder that leaves the device library's internals out: of
# device/ it holds only the bridge-kit interface (device/plx), which the card
# model and the updater's JTAG bridge stand behind. The engine, the console,
# the preview element and everything else use the device library through
# include/ alone, and an include of a device internal does not compile there.
#
# trv_device_internals gives the whole device/ folder. The device library's
# own targets link it privately; so do the tests, benchmarks and fuzz targets
# of device/, and those of the card model that drive the model through the
# library's register-level classes. The library's test doubles
# (device/*/testing) hand it on to whoever links them.

set(TRV_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include-root)

function(_trv_link_into_root source link)
  if(NOT IS_SYMLINK ${link})
    file(CREATE_LINK ${source} ${link} SYMBOLIC)
  endif()
endfunction()

function(trv_make_include_root)
  file(MAKE_DIRECTORY ${TRV_INCLUDE_ROOT}/device)
  # The build folder may sit inside the source tree: never link it in.
  file(RELATIVE_PATH _build_rel ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  string(REGEX REPLACE "/.*" "" _build_top "${_build_rel}")
  file(GLOB _entries LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/*)
  foreach(_e ${_entries})
    if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${_e} OR _e STREQUAL "device" OR _e STREQUAL "${_build_top}"
       OR _e MATCHES "^\\.")
      continue()
    endif()
    _trv_link_into_root(${CMAKE_SOURCE_DIR}/${_e} ${TRV_INCLUDE_ROOT}/${_e})
  endforeach()
  _trv_link_into_root(${CMAKE_SOURCE_DIR}/device/plx ${TRV_INCLUDE_ROOT}/device/plx)

  add_library(trv_device_internals INTERFACE)
  target_include_directories(trv_device_internals INTERFACE ${CMAKE_SOURCE_DIR})
endfunction()
