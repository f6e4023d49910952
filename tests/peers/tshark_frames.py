#!/usr/bin/env python3
"""Frames that crc16calc builds, read by Wireshark's MODBUS dissector.

Each case is a frame of one function, built by crc16calc (--frame for a
request, --crc for a reply written by hand from the protocol's layout) in
RTU and in TCP, then written into a capture with text2pcap and read back by
tshark: the fields tshark finds must be those written by hand here, with no
malformed packet and no wrong CRC, and crc16calc --decode must read the
same frame with the same values.

Usage: tshark_frames.py CRC16CALC
"""

import os
import subprocess
import sys
import tempfile

TOOL = sys.argv[1]

# RTU through the user DLT 147, mapped to the MODBUS RTU dissector, which
# checks the CRC.
RTU_DLT = ['-o', 'uat:user_dlts:"User 0 (DLT=147)","mbrtu","0","","0",""', '-o', 'mbrtu.crc_verification:TRUE']

# (name, kind, crc16calc arguments after --frame (request) or the PDU's
# bytes after the slave (reply), {tshark field: value}, [--decode lines]).
CASES = [
    ('read coils', 'request', ['1', '1', '19', '37'],
     {'modbus.func_code': '1', 'modbus.reference_num': '19', 'modbus.bit_cnt': '37'},
     ['  adresse : 19 (0x0013), r\u00e9f\u00e9rence 00020', '  nombre de bits : 37']),
    ('read discrete inputs', 'request', ['1', '2', '196', '22'],
     {'modbus.func_code': '2', 'modbus.reference_num': '196', 'modbus.bit_cnt': '22'},
     ['  nombre de bits : 22']),
    ('read holding registers', 'request', ['17', '3', '107', '3'],
     {'modbus.func_code': '3', 'modbus.reference_num': '107', 'modbus.word_cnt': '3'},
     ['  esclave : 17', '  nombre de mots : 3']),
    ('read input registers', 'request', ['17', '4', '8', '1'],
     {'modbus.func_code': '4', 'modbus.reference_num': '8', 'modbus.word_cnt': '1'},
     ['  adresse : 8 (0x0008), r\u00e9f\u00e9rence 30009']),
    ('write single coil', 'request', ['17', '5', '172', '0xFF00'],
     {'modbus.func_code': '5', 'modbus.reference_num': '172', 'modbus.data': 'ff00'},
     ['  valeur : 0xFF00 : 1, marche']),
    ('write single register', 'request', ['17', '6', '1', '3'],
     {'modbus.func_code': '6', 'modbus.reference_num': '1', 'modbus.data': '0003'},
     ['  valeur : 3 (0x0003)']),
    ('write multiple coils', 'request', ['17', '15', '19', '1', '0', '1', '1', '0', '0', '1', '1', '1', '0'],
     {'modbus.func_code': '15', 'modbus.reference_num': '19', 'modbus.bit_cnt': '10', 'modbus.byte_cnt': '2',
      'modbus.data': 'cd01'},
     ['  nombre de bits : 10', '  nombre d\'octets : 2']),
    ('write multiple registers', 'request', ['17', '16', '1', '10', '258'],
     {'modbus.func_code': '16', 'modbus.reference_num': '1', 'modbus.word_cnt': '2', 'modbus.byte_cnt': '4',
      'modbus.regval_uint16': '10,258'},
     ['  mot 2 (adresse 2) : 258 (0x0102)']),
    ('diagnostics', 'request', ['1', '8', '4', '0'],
     {'modbus.func_code': '8', 'modbus.diagnostic_code': '4'},
     ['  sous-fonction : 4, passage en \u00e9coute seule']),
    ('read file record', 'request', ['1', '20', '4', '1', '2'],
     {'modbus.func_code': '20', 'modbus.byte_cnt': '7', 'modbus.word_cnt': '2'},
     ['  sous-requ\u00eate 1 : type 6, fichier 4, enregistrement 1, 2 mots']),
    ('mask write register', 'request', ['1', '22', '4', '0xF2', '0x25'],
     {'modbus.func_code': '22', 'modbus.reference_num': '4', 'modbus.and_mask': '0x00f2', 'modbus.or_mask': '0x0025'},
     ['  masque ET : 0x00F2', '  masque OU : 0x0025']),
    ('read write registers', 'request', ['1', '23', '3', '6', '14', '255', '255', '255'],
     {'modbus.func_code': '23', 'modbus.read_reference_num': '3', 'modbus.read_word_cnt': '6',
      'modbus.write_reference_num': '14', 'modbus.write_word_cnt': '3', 'modbus.byte_cnt': '6'},
     ['  nombre de mots \u00e0 \u00e9crire : 3']),
    ('read fifo queue', 'request', ['1', '24', '1246'],
     {'modbus.func_code': '24', 'modbus.reference_num': '1246'},
     ['  adresse de la file : 1246 (0x04DE), r\u00e9f\u00e9rence 41247']),
    ('read device identification', 'request', ['1', '43', '14', '1', '0'],
     {'modbus.func_code': '43', 'modbus.mei': '14', 'modbus.read_device_id': '1', 'modbus.object_id': '0'},
     ['  objet : 0, VendorName']),
    ('read registers reply', 'reply', '03 06 02 2B 00 00 00 64',
     {'modbus.func_code': '3', 'modbus.byte_cnt': '6', 'modbus.regval_uint16': '555,0,100'},
     ['  mot 1 : 555 (0x022B)', '  mot 3 : 100 (0x0064)']),
    ('report server id reply', 'reply', '11 02 42 FF',
     # tshark shows the byte count with the data it counts.
     {'modbus.func_code': '17', 'modbus.data': '0242ff'},
     ['  indicateur de marche : FF, en marche']),
    ('device identification reply', 'reply', '2B 0E 01 01 00 00 02 00 03 41 42 43 01 02 50 31',
     {'modbus.func_code': '43', 'modbus.conformity_level': '0x01', 'modbus.num_objects': '2',
      'modbus.object_str_value': 'ABC,P1'},
     ['  objet 0, VendorName : \u00ab ABC \u00bb', '  objet 1, ProductCode : \u00ab P1 \u00bb']),
    ('read coils reply', 'reply', '01 05 CD 6B B2 0E 1B',
     # Each byte's bits from its lowest: CD is 1 0 1 1 0 0 1 1.
     {'modbus.func_code': '1', 'modbus.byte_cnt': '5',
      'modbus.bitval': '1,0,1,1,0,0,1,1,1,1,0,1,0,1,1,0,0,1,0,0,1,1,0,1,0,1,1,1,0,0,0,0,1,1,0,1,1,0,0,0'},
     ['  octet 1 (CD), bits 1 \u00e0 8 : 1 0 1 1 0 0 1 1', '  octet 5 (1B), bits 33 \u00e0 40 : 1 1 0 1 1 0 0 0']),
    ('diagnostics reply', 'reply', '08 00 0B 00 2A',
     {'modbus.func_code': '8', 'modbus.diagnostic_code': '11', 'modbus.diagnostic.bus_message_count': '42'},
     ['  sous-fonction : 11, compteur des messages du bus', '  donn\u00e9e : 0x002A']),
    ('event counter reply', 'reply', '0B FF FF 01 08',
     {'modbus.func_code': '11', 'modbus.ev_status': '0xffff', 'modbus.ev_count': '264'},
     ['  \u00e9tat : 0xFFFF, occup\u00e9', '  compteur d\'\u00e9v\u00e9nements : 264']),
    ('event log reply', 'reply', '0C 08 00 00 01 08 01 21 20 00',
     {'modbus.func_code': '12', 'modbus.byte_cnt': '8', 'modbus.ev_status': '0x0000', 'modbus.ev_count': '264',
      'modbus.ev_msg_count': '289', 'modbus.event': '32,0'},
     ['  compteur de messages : 289', '  \u00e9v\u00e9nements (2) : 20 00']),
    ('write multiple coils reply', 'reply', '0F 00 13 00 0A',
     {'modbus.func_code': '15', 'modbus.reference_num': '19', 'modbus.bit_cnt': '10'},
     ['  nombre de bits \u00e9crits : 10']),
    ('read fifo queue reply', 'reply', '18 00 06 00 02 01 B8 12 84',
     {'modbus.func_code': '24', 'modbus.byte_cnt_16': '6', 'modbus.word_cnt': '2', 'modbus.data': '01b81284'},
     ['  nombre de mots de la file : 2', '  mot 2 : 4740 (0x1284)']),
    ('exception reply, illegal data value', 'reply', '85 03',
     {'modbus.func_code': '5', 'modbus.exception_code': '3'},
     ['  code d\'exception : 3, valeur de donn\u00e9es refus\u00e9e']),
    ('exception reply, gateway target', 'reply', '90 0B',
     {'modbus.func_code': '16', 'modbus.exception_code': '11'},
     ['  code d\'exception : 11, passerelle : l\'esclave vis\u00e9 ne r\u00e9pond pas']),
    ('exception reply', 'reply', '83 02',
     {'modbus.func_code': '3', 'modbus.exception_code': '2'},
     ['  code d\'exception : 2, adresse de donn\u00e9es hors de l\'esclave']),
]


def run(arguments, stdin=None):
    done = subprocess.run(arguments, input=stdin, capture_output=True, text=True, check=False,
                          env=dict(os.environ, LC_ALL='C.UTF-8'))
    return done.returncode, done.stdout, done.stderr


def build(case, framing):
    _, kind, source, _, _ = case
    if kind == 'request':
        status, out, err = run([TOOL, '--frame', '--' + framing] + source)
    else:
        status, out, err = run([TOOL, '--crc', '--' + framing, '01 ' + source])
    assert status == 0, (case[0], err)
    return out.strip()


def tshark_fields(frame, framing, kind, fields):
    with tempfile.TemporaryDirectory() as folder:
        text = os.path.join(folder, 'frame.txt')
        capture = os.path.join(folder, 'frame.pcap')
        with open(text, 'w', encoding='ascii') as dump:
            dump.write('0000 ' + frame + '\n')
        if framing == 'rtu':
            options = ['-l', '147']
            read = RTU_DLT
        else:
            # A request goes to port 502, a reply comes from it.
            options = ['-T', '1024,502' if kind == 'request' else '502,1024']
            read = []
        status, _, err = run(['text2pcap', '-q'] + options + [text, capture])
        assert status == 0, err
        names = list(fields) + ['_ws.malformed', 'mbrtu.crc16.status', 'mbrtu.unit_id', 'mbtcp.unit_id']
        arguments = ['tshark', '-r', capture] + read + ['-T', 'fields', '-E', 'separator=/t', '-E', 'aggregator=,']
        for name in names:
            arguments += ['-e', name]
        status, out, err = run(arguments)
        assert status == 0, err
        values = out.rstrip('\n').split('\t')
        return dict(zip(names, values))


def main():
    failures = []
    checked = 0
    for case in CASES:
        name, kind, _, expected, lines = case
        for framing in ('rtu', 'tcp'):
            frame = build(case, framing)
            found = tshark_fields(frame, framing, kind, expected)
            for field, value in expected.items():
                # Without a direction the RTU dissector reads the fields of
                # the frames it can tell apart only: the function code of
                # every frame, the rest where it gives them.
                if framing == 'rtu' and field != 'modbus.func_code' and not found.get(field):
                    continue
                if found.get(field) != value:
                    failures.append(f'{name} ({framing}): tshark {field} = {found.get(field)!r}, expected {value!r}')
            if found.get('_ws.malformed'):
                failures.append(f'{name} ({framing}): tshark finds {frame} malformed')
            unit = found.get('mbrtu.unit_id' if framing == 'rtu' else 'mbtcp.unit_id')
            if unit != (case[2][0] if kind == 'request' else '1'):
                failures.append(f'{name} ({framing}): tshark reads unit {unit!r}')
            # 1: the CRC that tshark computes is the frame's.
            if framing == 'rtu' and found.get('mbrtu.crc16.status') != '1':
                failures.append(f'{name} (rtu): tshark finds the CRC of {frame} wrong')
            status, out, err = run([TOOL, '--decode', '--' + framing, frame])
            if status != 0:
                failures.append(f'{name} ({framing}): --decode status {status}: {err}{out}')
            for line in lines:
                if line not in out.split('\n'):
                    failures.append(f'{name} ({framing}): --decode lacks {line!r}:\n{out}')
            checked += 1
    for failure in failures:
        print(failure)
    print(f'{checked} frames read by tshark, {len(failures)} disagreements')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
