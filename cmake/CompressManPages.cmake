# CPack pre-build script: compresses every man page in the staged package with gzip -9n
# (no name, no time stamp, so the package is reproducible), as Debian policy asks.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/*")
foreach(page ${pages})
  if(page MATCHES "\\.[1-9]$")
    execute_process(COMMAND gzip -9nf ${page} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "gzip failed on ${page}")
    endif()
  endif()
endforeach()
