# cmake -DIN=file -DOUT=file -P crlf.cmake: copies a text file with Windows
# line ends, as Notepad and the rest of Windows expect them.
file(READ ${IN} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
