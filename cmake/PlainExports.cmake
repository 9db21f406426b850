# Lists the names the executable must export undecorated, read from the
# public headers: every function marked DUVURO_API at global scope (inside
# an extern "C" block or not; operators excepted) and every variable of C
# linkage. A function that lost its C linkage, or a new one that never had
# it, stays on the list, so the export test finds it missing.
#   -DSRC=<the library's include root>  -DOUT=<the list to write>
# OUT holds one C string literal and a comma per name, sorted; it is only
# rewritten when the list changes.

file(GLOB_RECURSE headers ${SRC}/duvuro/*.h)
list(SORT headers)
set(names "")
foreach(h IN LISTS headers)
  if(h MATCHES "/duvuro/os/")
    continue()
  endif()
  file(READ ${h} text)
  # What is not code goes first, so that no '{', '}' or ';' in it counts:
  # continued lines, comments, preprocessor lines, array bounds, and
  # literals (after the one literal that matters is marked).
  string(REPLACE "\\\n" " " text "${text}")
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  string(REGEX REPLACE "(^|\n)[ \t]*#[^\n]*" "\\1" text "${text}")
  string(REPLACE "extern \"C\"" " EXTERN_C " text "${text}")
  string(REGEX REPLACE "\"([^\"\\\\\n]|\\\\.)*\"" "\"\"" text "${text}")
  string(REGEX REPLACE "'([^'\\\\\n]|\\\\.)+'" "''" text "${text}")
  string(REGEX REPLACE "\\[[A-Za-z0-9_ +*-]*\\]" "" text "${text}")
  # Any other bracket ([[noreturn]]) would keep CMake from splitting a list.
  string(REPLACE "[" " " text "${text}")
  string(REPLACE "]" " " text "${text}")
  # A ';' would split CMake's lists: '`' stands for it from here on.
  string(REPLACE ";" "`" text "${text}")
  string(REGEX MATCHALL "[^{}`]*[{}`]" chunks "${text}")

  # The kinds of the blocks open around the chunk: C for an extern "C"
  # block, O for any other (namespace, class, enum, body). A declaration
  # counts only while no O block is open.
  set(stack "")
  set(opaque 0)
  set(inC 0)
  foreach(chunk IN LISTS chunks)
    string(LENGTH "${chunk}" n)
    math(EXPR last "${n} - 1")
    string(SUBSTRING "${chunk}" ${last} 1 end)
    string(SUBSTRING "${chunk}" 0 ${last} head)
    string(STRIP "${head}" head)
    if(end STREQUAL "}")
      list(POP_BACK stack kind)
      if(kind STREQUAL "O")
        math(EXPR opaque "${opaque} - 1")
      else()
        math(EXPR inC "${inC} - 1")
      endif()
      continue()
    endif()
    set(declaration "")
    if(opaque EQUAL 0 AND head MATCHES "(^|[^A-Za-z0-9_])DUVURO_API([^A-Za-z0-9_]|$)"
       AND NOT head MATCHES "(^|[ \t\n])(class|struct|typedef|using|friend|template)[ \t\n]")
      set(declaration "${head}")
    endif()
    if(end STREQUAL "{")
      if(head MATCHES "EXTERN_C$")
        list(APPEND stack C)
        math(EXPR inC "${inC} + 1")
      else()
        list(APPEND stack O)
        math(EXPR opaque "${opaque} + 1")
      endif()
    endif()
    if(declaration STREQUAL "")
      continue()
    endif()
    string(FIND "${declaration}" "(" paren)
    if(paren GREATER -1)
      # A function: the name just before its parameters.
      string(SUBSTRING "${declaration}" 0 ${paren} before)
      if(before MATCHES "operator" OR NOT before MATCHES "([A-Za-z_][A-Za-z0-9_]*)[ \t\n]*$")
        continue()
      endif()
      list(APPEND names "${CMAKE_MATCH_1}")
    elseif(end STREQUAL "`" AND (inC GREATER 0 OR declaration MATCHES "EXTERN_C"))
      # A variable of C linkage: the name before its initialiser, if any.
      string(REGEX REPLACE "=.*$" "" declaration "${declaration}")
      if(declaration MATCHES "([A-Za-z_][A-Za-z0-9_]*)[ \t\n]*$")
        list(APPEND names "${CMAKE_MATCH_1}")
      endif()
    endif()
  endforeach()
  if(NOT stack STREQUAL "")
    message(FATAL_ERROR "${h}: unbalanced braces as read by PlainExports.cmake")
  endif()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
list(LENGTH names count)
if(count EQUAL 0)
  message(FATAL_ERROR "no plain exports found under ${SRC}")
endif()

set(content "// Generated from the public headers by cmake/PlainExports.cmake.\n")
foreach(name IN LISTS names)
  string(APPEND content "\"${name}\",\n")
endforeach()
file(WRITE ${OUT}.new "${content}")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
