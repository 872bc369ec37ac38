# Writes a C++ source holding the bytes of a file, as they are (no text
# conversion): cmake -DIN=file -DOUT=file.cpp -DNAME=kScript -DNS=baseline -P embed.cmake
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" n)
math(EXPR size "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Lines of a few hundred bytes keep the compiler's diagnostics readable.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUT}.tmp"
  "// Generated at build time from ${IN}; do not edit.\n"
  "#include <cstddef>\n"
  "namespace ${NS} {\n"
  "extern const unsigned char ${NAME}[] = {\n${bytes}};\n"
  "extern const std::size_t ${NAME}Size = ${size};\n"
  "}\n")
file(RENAME "${OUT}.tmp" "${OUT}")
