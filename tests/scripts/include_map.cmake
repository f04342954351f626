# cmake -DBUILD_DIR=... -DPROBES=target|header,... -P include_map.cmake
# Builds each probe; every one must fail, and for want of its header.
string(REPLACE "," ";" probes "${PROBES}")
foreach(probe IN LISTS probes)
  string(REPLACE "|" ";" parts "${probe}")
  list(GET parts 0 target)
  list(GET parts 1 header)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc EQUAL 0)
    message(SEND_ERROR "${target}: ${header}, an include against the folder map, builds")
  elseif(NOT out MATCHES "${header}: No such file or directory|'${header}' file not found")
    message(SEND_ERROR "${target} failed for another reason than the missing ${header}:\n${out}")
  else()
    message(STATUS "${target}: ${header} cannot be included, as the map says")
  endif()
endforeach()
