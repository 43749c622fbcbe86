# Puts a shipped file into the program folder only where the site has none: the site edits its
# copy (passwords, addresses), and no rebuild or start may put the shipped one back over it.
# The copy is the owner's alone, as it holds passwords.
#   cmake -DSOURCE=<shipped file> -DDEST=<file in the program folder> -P InstallWhereMissing.cmake
get_filename_component(source_name "${SOURCE}" NAME)
get_filename_component(dest_name "${DEST}" NAME)
get_filename_component(dest_dir "${DEST}" DIRECTORY)
if(EXISTS "${DEST}")
  return()
endif()
file(MAKE_DIRECTORY "${dest_dir}")
# Copied under a name of its own first and renamed: a build stopped halfway leaves no half file
# that the next build would take for the site's.
file(COPY "${SOURCE}" DESTINATION "${dest_dir}/.${dest_name}.new"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
file(RENAME "${dest_dir}/.${dest_name}.new/${source_name}" "${DEST}")
file(REMOVE_RECURSE "${dest_dir}/.${dest_name}.new")
