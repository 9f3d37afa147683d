# Writes the bytes of IN as the array ${NAME}Bytes and its size ${NAME}Size into the C++ file
# OUT (NAME defaults to kHelpDocument).
if(NOT NAME)
  set(NAME kHelpDocument)
endif()
get_filename_component(source ${IN} NAME)
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT} "// Generated from ${source} by embed.cmake.\n#include <cstddef>\n\nnamespace vemlo {\nextern const unsigned char ${NAME}Bytes[] = {\n${bytes}\n};\nextern const std::size_t ${NAME}Size = ${size};\n}  // namespace vemlo\n")
