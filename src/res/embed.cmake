# Writes the bytes of IN as the array kHelpDocumentBytes into the C++ file OUT.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT} "// Generated from help.rtf by embed.cmake.\n#include <cstddef>\n\nnamespace vemlo {\nextern const unsigned char kHelpDocumentBytes[] = {\n${bytes}\n};\nextern const std::size_t kHelpDocumentSize = ${size};\n}  // namespace vemlo\n")
