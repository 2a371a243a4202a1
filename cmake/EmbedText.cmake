# Turns a committed text file into a C++ source that holds it as a zero-terminated
# character array, so the program carries the file without reading it at run time.
# Run at build time as
#   cmake -DINPUT=<file> -DOUTPUT=<source> -DHEADER=<include> -DNAMESPACE=<ns> -DSYMBOL=<name> -P EmbedText.cmake
# The source defines <ns>::<name> (the bytes followed by a zero byte) and
# <ns>::<name>Size (the number of bytes, without the zero).

foreach (required INPUT OUTPUT HEADER NAMESPACE SYMBOL)
    if (NOT DEFINED ${required})
        message(FATAL_ERROR "EmbedText.cmake needs -D${required}=...")
    endif()
endforeach()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")

# Twenty bytes to a line.
string(REPEAT "[0-9a-f]" 40 twentyBytes)
string(REGEX REPLACE "(${twentyBytes})" "\\1\n" hex "${hex}")
# Character literals, so that bytes above 0x7f are as welcome as the rest.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REPLACE "\n" "\n    " bytes "${bytes}")

get_filename_component(inputName "${INPUT}" NAME)

file(WRITE "${OUTPUT}"
"// Generated at build time from ${inputName} by cmake/EmbedText.cmake; do not edit.\n\n"
"#include \"${HEADER}\"\n\n"
"namespace ${NAMESPACE}\n{\n"
"    const char ${SYMBOL}[] =\n    {\n    ${bytes}'\\0'\n    };\n\n"
"    const int ${SYMBOL}Size = ${size};\n"
"}\n")

