# Puts a shipped file into the program folder where the site has none it can use: the site edits
# its copy (passwords, addresses), and no rebuild or start may put the shipped one back over it.
# A copy the station cannot read at all (UTF-16 text, NUL bytes, a folder in its place) is no
# copy: it is renamed aside as <name>.unreadable-<date and time>, kept for the site, and the
# shipped one takes its place. Whether the station can read it is asked of the station's own
# reader (CHECK, the station_ini_check program), at any size. A copy that cannot be opened (its
# permissions) is left as it is and told: its permissions are the fix. The copy is the owner's
# alone, as it holds passwords.
#   cmake -DSOURCE=<shipped file> -DDEST=<file in the program folder> -DCHECK=<station_ini_check>
#         -P InstallWhereMissing.cmake
get_filename_component(source_name "${SOURCE}" NAME)
get_filename_component(dest_name "${DEST}" NAME)
get_filename_component(dest_dir "${DEST}" DIRECTORY)
if(EXISTS "${DEST}")
  execute_process(COMMAND "${CHECK}" "${DEST}" RESULT_VARIABLE verdict OUTPUT_VARIABLE why
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(verdict STREQUAL "2")
    message(WARNING "${DEST} cannot be opened by the station (${why}); left as it is: let the station's user read it")
    return()
  elseif(verdict STREQUAL "0")
    set(unreadable FALSE)
  elseif(verdict STREQUAL "1")
    set(unreadable TRUE)
  else()
    message(FATAL_ERROR "could not ask ${CHECK} whether the station reads ${DEST}: ${verdict}")
  endif()
  if(NOT unreadable)
    return()
  endif()
  string(TIMESTAMP stamp "%Y%m%d-%H%M%S")
  set(aside "${DEST}.unreadable-${stamp}")
  file(RENAME "${DEST}" "${aside}")
  message(STATUS "${DEST} could not be read by the station (${why}): kept as ${aside}, the shipped copy put in its place")
endif()
file(MAKE_DIRECTORY "${dest_dir}")
# Copied under a name of its own first and renamed: a build stopped halfway leaves no half file
# that the next build would take for the site's.
file(COPY "${SOURCE}" DESTINATION "${dest_dir}/.${dest_name}.new"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
file(RENAME "${dest_dir}/.${dest_name}.new/${source_name}" "${DEST}")
file(REMOVE_RECURSE "${dest_dir}/.${dest_name}.new")
