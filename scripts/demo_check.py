#!/usr/bin/env python3
"""Checks a demo database against the simulator's request log.

    demo_check.py DATABASE SIM_LOG INSTRUMENTS

For every instrument table 1..INSTRUMENTS, each stored measured value, set
point and output power must be a value the simulator served to that address,
formatted as the poll formats it (the sensor register gives the decimals).
Dates must be ISO (yyyy-mm-dd) and rows in chronological order. Prints one
line per table; exits 1 when something does not match.
"""
import re
import sqlite3
import sys
from collections import defaultdict

VA, SENSOR, SP, POWER = 4096, 16440, 4104, 4112
FULL_SCALE_POWER = 1000  # Val100Pot of the default configuration


def served_values(log_path):
    """(address, register) -> set of signed values the simulator replied."""
    served = defaultdict(set)
    pending = {}
    for line in open(log_path, encoding="utf-8"):
        fields = dict(re.findall(r"(\w+)=(\S+)", line))
        if line.startswith("rx ") and fields.get("reply") == "normal":
            pending[fields["addr"]] = int(fields["reg"])
        elif line.startswith("tx ") and fields["addr"] in pending:
            value = int(fields["value"])
            if value >= 32768:
                value -= 65536
            served[(int(fields["addr"]), pending.pop(fields["addr"]))].add(value)
    return served


def fixed(value, decimals):
    """The poll's fixed-point text: -1234 with 1 decimal is -123.4."""
    if decimals == 0:
        return str(value)
    sign = "-" if value < 0 else ""
    whole, frac = divmod(abs(value), 10 ** decimals)
    return f"{sign}{whole}.{frac:0{decimals}d}"


def texts(served, address, register, decimals):
    return {fixed(v, d) for v in served[(address, register)] for d in decimals}


def check_table(db, served, n):
    decimals = {d if 0 <= d <= 3 else 0 for d in served[(n, SENSOR)]} or {0}
    allowed = {
        "Valor_medido": texts(served, n, VA, decimals) | {" oF ", " uF "},
        "Set_point": texts(served, n, SP, decimals) | {" oF ", " uF "},
        "Potencia": {str(int(v * 100 / FULL_SCALE_POWER)) for v in served[(n, POWER)]},
    }
    rows = db.execute(
        f"SELECT Id, Fecha, Hora, Valor_medido, Set_point, Potencia FROM Instrumento{n} "
        "ORDER BY Id").fetchall()
    problems = []
    previous = ""
    for row_id, fecha, hora, vm, sp, pot in rows:
        if not re.fullmatch(r"\d{4}-\d{2}-\d{2}", fecha or ""):
            problems.append(f"row {row_id}: date {fecha!r} is not ISO")
        stamp = f"{fecha} {hora}"
        if stamp < previous:
            problems.append(f"row {row_id}: {stamp} comes before {previous}")
        previous = stamp
        for column, value in zip(allowed, (vm, sp, pot)):
            if value not in allowed[column]:
                problems.append(f"row {row_id}: {column} {value!r} was never served")
    return len(rows), problems


def main():
    database, log_path, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    served = served_values(log_path)
    db = sqlite3.connect(database)
    failed = False
    for n in range(1, count + 1):
        rows, problems = check_table(db, served, n)
        verdict = "values as served, ISO dates in order" if rows and not problems else "MISMATCH"
        print(f"INSTRUMENTO{n}: {rows} rows, {verdict}")
        for problem in problems[:5]:
            print(f"  {problem}")
        failed = failed or not rows or bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
