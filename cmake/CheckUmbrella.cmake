# Every public header of the library is included by the umbrella header
# (the os/ layer, but for the program's entry macro, and the internal
# detail/ headers are not public).
file(READ ${SRC}/duvuro/duvuro.h umbrella)
file(GLOB_RECURSE headers RELATIVE ${SRC} ${SRC}/duvuro/*.h)
set(missing "")
foreach(h IN LISTS headers)
  if((h MATCHES "^duvuro/(os|detail)/" AND NOT h STREQUAL "duvuro/os/guentry.h") OR h STREQUAL "duvuro/duvuro.h")
    continue()
  endif()
  string(FIND "${umbrella}" "#include \"${h}\"" at)
  if(at EQUAL -1)
    list(APPEND missing ${h})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "duvuro/duvuro.h does not include: ${missing}")
endif()
