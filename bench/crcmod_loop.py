"""The baseline of the command-line benchmark: `crc16calc --crc` (or, with
the argument --check, `crc16calc --check`) on standard input written as a
plain Python loop over crcmod's CRC-16/MODBUS.

Each line holds a frame as hexadecimal pairs, separated or not by blanks,
':' or ','; the answer is the frame followed by its two CRC bytes, low byte
first, as upper-case pairs separated by blanks. With --check the frame's
last two bytes are its CRC and the answer is "CRC correct" or "CRC
incorrect : attendu .., trouvé ..". Blank lines are skipped, a bad line is
reported on standard error and the loop goes on.
"""

import sys

import crcmod.predefined


def pairs(data):
    return data.hex(" ").upper()


def main():
    check = sys.argv[1:] == ["--check"]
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
        if check:
            value = crc(frame[:-2])
            expected = bytes((value & 0xFF, value >> 8))
            if expected == frame[-2:]:
                out.write(b"CRC correct\n")
            else:
                status = max(status, 1)
                answer = f"CRC incorrect : attendu {pairs(expected)}, trouv\u00e9 {pairs(frame[-2:])}\n"
                out.write(answer.encode("utf-8"))
            continue
        value = crc(frame)
        out.write(pairs(frame + bytes((value & 0xFF, value >> 8))).encode("ascii"))
        out.write(b"\n")
    out.flush()
    return status


if __name__ == "__main__":
    sys.exit(main())
