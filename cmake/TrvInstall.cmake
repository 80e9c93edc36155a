# What `cmake --install` lays out beside the programs' own rules: the public
# headers and the pkg-config files of the two libraries outside programs link.
install(FILES
  ${CMAKE_SOURCE_DIR}/include/trvapi32.h
  ${CMAKE_SOURCE_DIR}/include/trvapi32_errors.h
  ${CMAKE_SOURCE_DIR}/include/trvapi32_props.h
  ${CMAKE_SOURCE_DIR}/include/eccodec.h
  DESTINATION include)

configure_file(${CMAKE_SOURCE_DIR}/cmake/trvapi32.pc.in ${CMAKE_BINARY_DIR}/pkgconfig/trvapi32.pc @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/eccodec.pc.in ${CMAKE_BINARY_DIR}/pkgconfig/eccodec.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/trvapi32.pc ${CMAKE_BINARY_DIR}/pkgconfig/eccodec.pc
  DESTINATION lib/pkgconfig)

# The default firmware folder, empty until packages are put there.
install(DIRECTORY DESTINATION share/Marovek/Firmware)
