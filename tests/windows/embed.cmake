# cmake -DIN=file -DOUT=header -P embed.cmake: the file's text as the
# string constant kXterm256Session.
file(READ ${IN} text)
file(WRITE ${OUT} "// Generated from ${IN}.\n#pragma once\n\ninline constexpr const char* kXterm256Session = R\"screens(${text})screens\";\n")
