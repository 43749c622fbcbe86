# Turns the readable ticket templates (.fods) into the .xlsx files the station ships, in one call
# of the office, and fails the build when one did not come out.
#   cmake -DSOFFICE=... -DPROFILE=<folder> -DOUT_DIR=<folder> -DSOURCES=<a;b;...> -P ConvertTemplates.cmake
file(MAKE_DIRECTORY ${OUT_DIR})
# A stale file must not pass for a fresh one.
foreach(source ${SOURCES})
  get_filename_component(name ${source} NAME_WE)
  file(REMOVE ${OUT_DIR}/${name}.xlsx)
endforeach()
execute_process(
  COMMAND ${SOFFICE} -env:UserInstallation=file://${PROFILE} --headless --norestore
          --convert-to xlsx --outdir ${OUT_DIR} ${SOURCES}
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors TIMEOUT 300)
foreach(source ${SOURCES})
  get_filename_component(name ${source} NAME_WE)
  if(NOT EXISTS ${OUT_DIR}/${name}.xlsx)
    message(FATAL_ERROR "ticket template ${name}.xlsx was not made (${result}): ${errors}")
  endif()
endforeach()
