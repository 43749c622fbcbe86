# Puts a shipped file into the program folder where the site has none it can use: the site edits
# its copy (passwords, addresses), and no rebuild or start may put the shipped one back over it.
# Whether the station can read it is asked of the station's own reader (CHECK, the
# station_ini_check program), at any size, and before anything here looks at the file: cmake's
# own test of a file's existence is a test of whether it may be read, and would take a file that
# the building user may not read for none.
# - A copy the station cannot read at all (UTF-16 text, NUL bytes, a folder, a FIFO or anything
#   else that is no file in its place, also behind a link) is no copy: it is renamed aside as
#   <name>.unreadable-<date and time>, kept for the site, and the shipped one takes its place;
#   the note says how to take the site's values back from it.
# - A copy the building user may not read (its permissions, a link to nothing) is left as it is,
#   byte for byte, and told: its permissions are the fix.
# The copy is the owner's alone, as it holds passwords.
#   cmake -DSOURCE=<shipped file> -DDEST=<file in the program folder> -DCHECK=<station_ini_check>
#         -P InstallWhereMissing.cmake
get_filename_component(source_name "${SOURCE}" NAME)
get_filename_component(dest_name "${DEST}" NAME)
get_filename_component(dest_dir "${DEST}" DIRECTORY)
string(TIMESTAMP stamp "%Y%m%d-%H%M%S")
set(aside "${DEST}.unreadable-${stamp}")
execute_process(COMMAND "${CHECK}" "${DEST}" "${aside}" RESULT_VARIABLE verdict OUTPUT_VARIABLE why
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(verdict STREQUAL "0")
  return()
elseif(verdict STREQUAL "2")
  message(WARNING "${why}")
  return()
elseif(verdict STREQUAL "1")
  file(RENAME "${DEST}" "${aside}")
  message(WARNING "${why}")
elseif(NOT verdict STREQUAL "3")
  message(FATAL_ERROR "could not ask ${CHECK} whether the station reads ${DEST}: ${verdict}")
endif()
file(MAKE_DIRECTORY "${dest_dir}")
# Copied under a name of its own first and renamed: a build stopped halfway leaves no half file
# that the next build would take for the site's.
file(COPY "${SOURCE}" DESTINATION "${dest_dir}/.${dest_name}.new"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
file(RENAME "${dest_dir}/.${dest_name}.new/${source_name}" "${DEST}")
file(REMOVE_RECURSE "${dest_dir}/.${dest_name}.new")
