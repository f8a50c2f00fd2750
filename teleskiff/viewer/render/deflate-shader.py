#!/usr/bin/env python3
"""Writes a C++ source holding a text file as a zlib stream: deflate-shader.py TEXT OUTPUT NAME."""
import sys
import zlib

text_path, output_path, name = sys.argv[1:4]
with open(text_path, "rb") as text:
    packed = zlib.compress(text.read(), 9)
rows = [", ".join(str(byte) for byte in packed[start:start + 20]) for start in range(0, len(packed), 20)]
with open(output_path, "w") as output:
    output.write("// Generated at build time from %s: its text as a zlib stream.\n" % text_path.rsplit("/", 1)[-1])
    output.write("#include <cstddef>\n#include <cstdint>\n\nnamespace teleskiff {\n\n")
    output.write("extern const std::uint8_t %s[];\nextern const std::size_t %sSize;\n\n" % (name, name))
    output.write("const std::uint8_t %s[] = {\n    %s};\n" % (name, ",\n    ".join(rows)))
    output.write("const std::size_t %sSize = sizeof %s;\n\n}  // namespace teleskiff\n" % (name, name))
