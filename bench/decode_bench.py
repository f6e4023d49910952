#!/usr/bin/env python3
"""crc16calc --decode of a million mixed frames, side by side with tshark.

The frames: a request and a reply (and an exception) of every function of
the layout table, in RTU, ASCII and TCP, in turn, one per line for
crc16calc --decode. tshark reads the same frames from capture files: the
RTU ones (and the ASCII ones, as the RTU frames they convert to: tshark has
no MODBUS ASCII reader) from a capture of link type 147 mapped to its RTU
dissector, the TCP ones from a capture of raw IPv4 packets to and from port
502, and prints every frame's fields (-V, as --decode does). Runs
alternate (crc16calc, tshark, crc16calc, ...) so that a busy moment falls
on both; each is timed from its start to its end, with its peak memory
from GNU time. crc16calc's peak memory is also measured for a thousand
frames, to show it flat. It prints the medians and the spread of the runs
and never fails on a figure: only when a program cannot run.

Usage: decode_bench.py CRC16CALC [--frames N] [--tshark-frames N] [--rounds N] [--quick]
"""

import argparse
import os
import platform
import statistics
import struct
import subprocess
import sys
import tempfile
import time


def crc16(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


# Slave and PDU of each frame, written from the protocol's layouts.
BODIES = [bytes.fromhex(text.replace(' ', '')) for text in [
    '0101001300 25', '01010 3CD6B05', '0102 00C40016', '010203AC DB35',
    '0103006B0003', '010306022B00000064', '0104 00080001', '0104 02000A',
    '010500ACFF00', '0106 00010003', '0107', '01076D', '010800000 0A537', '01080004 0000',
    '010B', '010BFFFF0108', '010C', '010C08000001080121 2000',
    '010F0013000A02CD01', '010F0013000A', '01100001000204000A0102', '011000010002',
    '0111', '01110242FF', '01140706000400010002', '0114060506 0DFE0020',
    '01150906000400070001 06AF', '0116000400F20025',
    '01170003000600 0E00010200FF', '011702 00FF', '011804DE', '011800060002 01B81284',
    '012B0E0100', '012B0E01010000020003414243 010250 31', '018302', '01A401',
]]


def frames():
    """Each body in each framing: (line for crc16calc, framing, RTU bytes or TCP PDU)."""
    out = []
    for number, body in enumerate(BODIES):
        crc = crc16(body)
        rtu = body + bytes([crc & 0xFF, crc >> 8])
        lrc = (-sum(body)) & 0xFF
        mbap = struct.pack('>HHH', number + 1, 0, len(body)) + body
        out.append((' '.join(f'{b:02X}' for b in rtu), 'rtu', rtu))
        out.append((':' + body.hex().upper() + f'{lrc:02X}', 'rtu', rtu))
        out.append((' '.join(f'{b:02X}' for b in mbap), 'tcp', mbap))
    return out


def write_inputs(folder, count):
    kinds = frames()
    text_path = os.path.join(folder, f'frames-{count}.txt')
    rtu_path = os.path.join(folder, f'rtu-{count}.pcap')
    tcp_path = os.path.join(folder, f'tcp-{count}.pcap')
    with open(text_path, 'w', encoding='ascii') as text, open(rtu_path, 'wb') as rtu, open(tcp_path, 'wb') as tcp:
        rtu.write(struct.pack('<IHHiIII', 0xA1B2C3D4, 2, 4, 0, 0, 65535, 147))
        tcp.write(struct.pack('<IHHiIII', 0xA1B2C3D4, 2, 4, 0, 0, 65535, 101))
        lines = []
        for i in range(count):
            line, framing, data = kinds[i % len(kinds)]
            lines.append(line)
            if framing == 'rtu':
                rtu.write(struct.pack('<IIII', i, 0, len(data), len(data)) + data)
            else:
                # A request (even frame numbers of a body) to port 502, its
                # reply from it: IPv4 and TCP headers, checksums left at 0.
                to_server = (i // len(kinds)) % 2 == 0
                ports = (1024, 502) if to_server else (502, 1024)
                tcp_header = struct.pack('>HHIIBBHHH', ports[0], ports[1], i, 0, 5 << 4, 0x18, 65535, 0, 0)
                ip_header = struct.pack('>BBHHHBBH4s4s', 0x45, 0, 20 + 20 + len(data), 0, 0, 64, 6, 0,
                                        bytes([127, 0, 0, 1]), bytes([127, 0, 0, 2]))
                packet = ip_header + tcp_header + data
                tcp.write(struct.pack('<IIII', i, 0, len(packet), len(packet)) + packet)
            if len(lines) == 65536:
                text.write('\n'.join(lines) + '\n')
                lines = []
        if lines:
            text.write('\n'.join(lines) + '\n')
    return text_path, rtu_path, tcp_path


def timed(argv, stdin_path=None):
    """Seconds from start to end and peak resident KiB; output discarded.

    GNU time starts the program and gives its peak memory: a child forked
    from this process would count this process's own memory too.
    """
    stdin = open(stdin_path, 'rb') if stdin_path else subprocess.DEVNULL
    start = time.perf_counter()
    done = subprocess.run(['/usr/bin/time', '-f', '%M'] + argv, stdin=stdin, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True, check=False)
    seconds = time.perf_counter() - start
    if stdin_path:
        stdin.close()
    if done.returncode != 0:
        raise SystemExit(f'{argv[0]} ended with status {done.returncode}: {done.stderr}')
    return seconds, int(done.stderr.strip().split('\n')[-1])


RTU_DLT = ['-o', 'uat:user_dlts:"User 0 (DLT=147)","mbrtu","0","","0",""']


def tshark_runs(rtu_path, tcp_path):
    """Both captures read by tshark, one after the other: summed."""
    seconds_rtu, peak_rtu = timed(['tshark', '-r', rtu_path, '-V'] + RTU_DLT)
    seconds_tcp, peak_tcp = timed(['tshark', '-r', tcp_path, '-V'])
    return seconds_rtu + seconds_tcp, max(peak_rtu, peak_tcp)


def processor():
    with open('/proc/cpuinfo', encoding='ascii', errors='replace') as info:
        for line in info:
            if line.startswith('model name'):
                return line.split(':', 1)[1].strip()
    return platform.machine()


def spread(values):
    return f'{statistics.median(values):.3f} s ({min(values):.3f} to {max(values):.3f})'


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('tool')
    parser.add_argument('--frames', type=int, default=1000000)
    parser.add_argument('--tshark-frames', type=int, default=100000,
                        help='frames tshark reads (it is slow): rates are compared per frame')
    parser.add_argument('--rounds', type=int, default=3)
    parser.add_argument('--quick', action='store_true', help='a smoke run: few frames, one round')
    options = parser.parse_args()
    if options.quick:
        options.frames, options.tshark_frames, options.rounds = 10000, 2000, 1
    with tempfile.TemporaryDirectory() as folder:
        text_path, _, _ = write_inputs(folder, options.frames)
        small_path, _, _ = write_inputs(folder, 1000)
        _, rtu_path, tcp_path = write_inputs(folder, options.tshark_frames)
        tool = [options.tool, '--decode']
        # Every kind of frame reads as a frame of its function, its check right.
        every = subprocess.run(tool, input='\n'.join(line for line, _, _ in frames()) + '\n', capture_output=True,
                               text=True, check=False)
        if every.returncode != 0 or 'Pas une trame' in every.stdout:
            raise SystemExit(f'crc16calc --decode does not read every frame (status {every.returncode})')
        ours, theirs = [], []
        peak = peak_tshark = 0
        for _ in range(options.rounds):
            seconds, peak = timed(tool, text_path)
            ours.append(seconds)
            seconds, peak_tshark = tshark_runs(rtu_path, tcp_path)
            theirs.append(seconds)
        _, small_peak = timed(tool, small_path)
    our_rate = options.frames / statistics.median(ours)
    their_rate = options.tshark_frames / statistics.median(theirs)
    tshark_version = subprocess.run(['tshark', '--version'], capture_output=True, text=True).stdout.split('\n')[0]
    print(f'{time.strftime("%Y-%m-%d", time.gmtime())}, {processor()}, '
          f'{os.cpu_count()} cores, {platform.system()} {platform.release()}; {tshark_version}')
    print(f'{len(frames())} kinds of frames (every function, request, reply and exception, RTU, ASCII and TCP), '
          f'{options.rounds} rounds, median (min to max)')
    print(f'crc16calc --decode  {options.frames:>8} frames  {spread(ours)}  {our_rate:,.0f} frames/s  '
          f'peak {peak} KiB ({small_peak} KiB for 1000 frames)')
    print(f'tshark -V           {options.tshark_frames:>8} frames  {spread(theirs)}  {their_rate:,.0f} frames/s  '
          f'peak {peak_tshark} KiB')
    print(f'crc16calc / tshark: {our_rate / their_rate:.1f} times the frames per second')
    return 0


if __name__ == '__main__':
    sys.exit(main())
