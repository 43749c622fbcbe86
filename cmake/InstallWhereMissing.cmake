# Puts a shipped file into the program folder where the site has none it can use: the site edits
# its copy (passwords, addresses), and no rebuild or start may put the shipped one back over it.
# A copy the station cannot read at all (UTF-16 text, NUL bytes, a folder in its place) is no
# copy: it is renamed aside as <name>.unreadable-<date and time>, kept for the site, and the
# shipped one takes its place. The copy is the owner's alone, as it holds passwords.
#   cmake -DSOURCE=<shipped file> -DDEST=<file in the program folder> -P InstallWhereMissing.cmake
get_filename_component(source_name "${SOURCE}" NAME)
get_filename_component(dest_name "${DEST}" NAME)
get_filename_component(dest_dir "${DEST}" DIRECTORY)
if(EXISTS "${DEST}")
  set(unreadable FALSE)
  if(IS_DIRECTORY "${DEST}")
    set(unreadable TRUE)
  else()
    # The forms the station's ini reader refuses: a UTF-16 byte order mark, or a NUL byte.
    file(READ "${DEST}" bytes HEX)
    if(bytes MATCHES "^(fffe|feff)" OR bytes MATCHES "^(..)*00")
      set(unreadable TRUE)
    endif()
  endif()
  if(NOT unreadable)
    return()
  endif()
  string(TIMESTAMP stamp "%Y%m%d-%H%M%S")
  set(aside "${DEST}.unreadable-${stamp}")
  file(RENAME "${DEST}" "${aside}")
  message(STATUS "${DEST} could not be read by the station: kept as ${aside}, the shipped copy put in its place")
endif()
file(MAKE_DIRECTORY "${dest_dir}")
# Copied under a name of its own first and renamed: a build stopped halfway leaves no half file
# that the next build would take for the site's.
file(COPY "${SOURCE}" DESTINATION "${dest_dir}/.${dest_name}.new"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
file(RENAME "${dest_dir}/.${dest_name}.new/${source_name}" "${DEST}")
file(REMOVE_RECURSE "${dest_dir}/.${dest_name}.new")
