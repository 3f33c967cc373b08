# Escapes the blanks in the paths of a depfile that protoc wrote. protoc
# writes each path as it stands, one to a line, while Make and Ninja take a
# blank for the end of a path: in a source or build tree whose path holds one,
# every dependency would name a file that does not exist, and every build
# would generate the code of every schema again.
#
#   cmake -DDEPFILE=<protoc's depfile> -P escaped_depfile.cmake
cmake_minimum_required(VERSION 3.20)

# The paths of one side of the rule, a line each, as one line of escaped
# paths.
function(escaped_paths side out)
    string(REPLACE "\\\n" "\n" side "${side}")
    string(REGEX REPLACE " *\n *" "\n" side "${side}")
    string(STRIP "${side}" side)
    string(REPLACE " " "\\ " side "${side}")
    string(REPLACE "\n" " " side "${side}")
    set(${out} "${side}" PARENT_SCOPE)
endfunction()

file(READ ${DEPFILE} rule)
string(FIND "${rule}" ": " colon)
if(colon LESS 0)
    message(FATAL_ERROR "${DEPFILE} holds no rule")
endif()
string(SUBSTRING "${rule}" 0 ${colon} targets)
math(EXPR after "${colon} + 2")
string(SUBSTRING "${rule}" ${after} -1 dependencies)
escaped_paths("${targets}" targets)
escaped_paths("${dependencies}" dependencies)
file(WRITE ${DEPFILE} "${targets}: ${dependencies}\n")
