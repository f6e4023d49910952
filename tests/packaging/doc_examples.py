#!/usr/bin/env python3
"""The examples of the README and of the manual page, run on the built tool.

Usage: doc_examples.py CRC16CALC README MANUAL
       doc_examples.py --self-test CRC16CALC

An example is a line "$ COMMAND" followed by the lines it prints: in the
README, a block indented by four spaces; in the manual, its EXAMPLES
section as groff renders it. Each command runs in a shell, in an empty
folder, with the built tool first on PATH; what it prints on standard
output must be the lines shown, where a line "..." stands for any lines,
and it must write nothing on standard error. Examples that need a serial
port, a peer or a capture the text does not give are not run, and are
named as such.
"""
import os
import re
import subprocess
import sys
import tempfile

# What a command needs that the text does not give.
NOT_RUN = re.compile(r"--send|socat|capture\.txt")


def readme_examples(text):
    """(command, lines shown) of each "    $ " block of a Markdown text."""
    examples = []
    current = None
    for line in text.splitlines():
        if line.startswith("    $ "):
            current = (line[6:], [])
            examples.append(current)
        elif current is not None and line.startswith("    ") and line.strip():
            current[1].append(line[4:])
        else:
            current = None
    return examples


def manual_examples(manual):
    """(command, lines shown) of the EXAMPLES section of a manual page."""
    rendered = subprocess.run(
        ["groff", "-man", "-Tutf8", "-P-c", "-P-b", "-P-u", manual],
        capture_output=True,
        check=True,
        env=dict(os.environ, LC_ALL="C.UTF-8"),
    ).stdout.decode("utf-8")
    section = []
    inside = False
    for line in rendered.splitlines():
        if re.match(r"^[A-Z][A-Z ]+$", line):
            inside = line == "EXAMPLES"
        elif inside:
            section.append(line)
    # The section's indentation, taken off every line.
    indent = min(len(line) - len(line.lstrip()) for line in section if line.strip())
    examples = []
    current = None
    for line in section:
        line = line[indent:]
        if line.startswith("$ "):
            current = (line[2:], [])
            examples.append(current)
        elif current is not None and line.strip():
            current[1].append(line)
        elif not line.strip():
            current = None
    return examples


def matches(shown, printed):
    """Whether the printed lines are the shown ones, "..." standing for any lines."""
    if not shown:
        return not printed
    if shown[0] == "...":
        return any(matches(shown[1:], printed[at:]) for at in range(len(printed) + 1))
    return bool(printed) and printed[0] == shown[0] and matches(shown[1:], printed[1:])


def run_examples(tool, name, examples):
    """Runs each example; returns the failures, one text each."""
    failures = []
    env = dict(os.environ, LC_ALL="C.UTF-8", PATH=os.path.dirname(os.path.abspath(tool)) + os.pathsep + os.environ["PATH"])
    for command, shown in examples:
        if NOT_RUN.search(command):
            print(f"{name}: not run (it needs a line or a capture): $ {command}")
            continue
        with tempfile.TemporaryDirectory() as work:
            result = subprocess.run(["sh", "-c", command], cwd=work, env=env, capture_output=True, timeout=60)
        printed = result.stdout.decode("utf-8", "replace").splitlines()
        errors = result.stderr.decode("utf-8", "replace")
        if not matches(shown, printed) or errors:
            failures.append(
                f"{name}: $ {command}\n  shown:\n"
                + "".join(f"    {line}\n" for line in shown)
                + "  printed:\n"
                + "".join(f"    {line}\n" for line in printed)
                + (f"  on standard error:\n    {errors}" if errors else "")
            )
        else:
            print(f"{name}: as shown: $ {command}")
    return failures


def self_test(tool):
    """The checker itself: a right example passes, a wrong one and an
    extra line fail, "..." stands for lines but not for a wrong one."""
    text = "\n".join([
        "    $ crc16calc --frame 1 3 0 10",
        "    01 03 00 00 00 0A C5 CD",
        "",
        "    $ crc16calc --frame 1 3 0 10",
        "    01 03 00 00 00 0A C5 CE",
        "",
        "    $ crc16calc --crc 01 03 00 00 00 0A; echo more",
        "    01 03 00 00 00 0A C5 CD",
        "",
        "    $ crc16calc --timing",
        "    ...",
        "    t3,5 (silence entre trames) : 2005.2 µs",
        "",
        "    $ crc16calc --timing",
        "    ...",
        "    t3,5 (silence entre trames) : 2005.3 µs",
        "",
        "    $ crc16calc --frame 1 3 0 70000",
        "",
    ])
    examples = readme_examples(text)
    outcomes = [not run_examples(tool, "self-test", [example]) for example in examples]
    wanted = [True, False, False, True, False, False]
    if outcomes != wanted:
        print(f"FAIL: the checker's verdicts {outcomes}, wanted {wanted}")
        return 1
    return 0


def main():
    if sys.argv[1] == "--self-test":
        return self_test(sys.argv[2])
    tool, readme, manual = sys.argv[1:4]
    failures = []
    for name, examples in (
        ("README", readme_examples(open(readme, encoding="utf-8").read())),
        ("manual", manual_examples(manual)),
    ):
        if not examples:
            failures.append(f"{name}: no example found")
        failures += run_examples(tool, name, examples)
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
