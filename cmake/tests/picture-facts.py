"""Facts about a picture file for the install test, printed on standard output.

    picture-facts.py png-size FILE             width and height of a PNG ("48 48")
    picture-facts.py xwd-colours FILE X Y W H  how many colours the rectangle of an xwd window dump holds
"""
import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
XWD_HEADER_FIELDS = 25
XWD_COLOUR_ENTRY_SIZE = 12
XWD_LSB_FIRST = 0


def png_size(path):
    with open(path, "rb") as file:
        head = file.read(24)
    if head[:8] != PNG_SIGNATURE or head[12:16] != b"IHDR":
        raise SystemExit(f"{path} is not a PNG")
    width, height = struct.unpack(">II", head[16:24])
    return f"{width} {height}"


def xwd_colours(path, left, top, width, height):
    data = open(path, "rb").read()
    header = struct.unpack(f">{XWD_HEADER_FIELDS}I", data[: XWD_HEADER_FIELDS * 4])
    (header_size, _version, _format, _depth, image_width, image_height, _offset, byte_order, _unit,
     _bit_order, _pad, bits_per_pixel, bytes_per_line) = header[:13]
    colour_count = header[19]
    if bits_per_pixel != 32:
        raise SystemExit(f"{path}: {bits_per_pixel} bits per pixel, only 32 are read")
    pixels = data[header_size + colour_count * XWD_COLOUR_ENTRY_SIZE:]
    endian = "little" if byte_order == XWD_LSB_FIRST else "big"
    colours = set()
    for y in range(top, min(top + height, image_height)):
        row = pixels[y * bytes_per_line:(y + 1) * bytes_per_line]
        for x in range(left, min(left + width, image_width)):
            colours.add(int.from_bytes(row[x * 4:x * 4 + 4], endian) & 0xFFFFFF)
    return str(len(colours))


def main(arguments):
    if len(arguments) == 2 and arguments[0] == "png-size":
        print(png_size(arguments[1]))
    elif len(arguments) == 6 and arguments[0] == "xwd-colours":
        print(xwd_colours(arguments[1], *map(int, arguments[2:])))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
