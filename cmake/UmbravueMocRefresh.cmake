# umbravue_refresh_moc(<target> <sources...>): with CMake 3.25 and Ninja, moc runs again only
# when a file it read last time changes, so a class added in a new file of a globbed folder
# gets no moc code and fails to link. When the globbed list differs from the last
# configure, the moc step's stamp and parse cache are removed and it runs afresh.
function(umbravue_refresh_moc target)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  string(JOIN "\n" current ${ARGN})
  set(previous "")
  if(EXISTS ${list_file})
    file(READ ${list_file} previous)
  endif()
  if(NOT previous STREQUAL current)
    file(WRITE ${list_file} "${current}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp
                ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}_autogen.dir/ParseCache.txt)
  endif()
endfunction()
