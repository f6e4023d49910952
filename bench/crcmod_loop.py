"""The baseline of the command-line benchmark: `crc16calc --crc` on standard
input written as a plain Python loop over crcmod's CRC-16/MODBUS.

Each line holds a frame as hexadecimal pairs, separated or not by blanks,
':' or ','; the answer is the frame followed by its two CRC bytes, low byte
first, as upper-case pairs separated by blanks. Blank lines are skipped, a
bad line is reported on standard error and the loop goes on.
"""

import sys

import crcmod.predefined


def main():
    crc = crcmod.predefined.mkCrcFun("modbus")
    table = bytes.maketrans(b":,", b"  ")
    out = sys.stdout.buffer
    status = 0
    for number, line in enumerate(sys.stdin.buffer, 1):
        text = line.translate(table).strip()
        if not text:
            continue
        try:
            frame = bytes.fromhex(text.decode("ascii"))
        except ValueError:
            sys.stderr.write(f"line {number}: not hexadecimal bytes\n")
            status = 2
            continue
        value = crc(frame)
        out.write((frame + bytes((value & 0xFF, value >> 8))).hex(" ").upper().encode("ascii"))
        out.write(b"\n")
    out.flush()
    return status


if __name__ == "__main__":
    sys.exit(main())
