#!/usr/bin/env python3
"""Reads a configuration file written by the program with Python's configparser,
an INI parser that shares no code with ours, and checks what it finds.

usage: check_config_configparser.py <write_sample_config> <work folder>
"""
import configparser
import hashlib
import shutil
import subprocess
import sys
from pathlib import Path


def main():
    writer, work = sys.argv[1], Path(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    path = subprocess.run([writer, str(work)], check=True, capture_output=True,
                          text=True).stdout.strip()

    failures = []

    def check(what, got, expected):
        if got != expected:
            failures.append(f"{what}: got {got!r}, expected {expected!r}")

    for strict in (False, True):  # strict: no section or key appears twice
        ini = configparser.ConfigParser(interpolation=None, strict=strict)
        with open(path, encoding="utf-8") as f:
            ini.read_file(f)

    check("sections", ini.sections(),
          ["General", "Seccion Vieja", "Puertos", "Grafico Combinado", "Graficos",
           "Instrumento1", "Instrumento1Grafico", "Instrumento2", "Instrumento2Grafico"])
    general = ini["General"]
    check("cantidad de aparatos", general["cantidad de aparatos"], "3")
    check("unknown key kept", general["ClaveDesconocida"], "42")
    check("unknown section kept", ini["Seccion Vieja"]["x"], "1")
    check("TableReadOnly", general["TableReadOnly"], "1")
    check("Puerto", ini["Puertos"]["Puerto"], "/dev/ttyUSB0")
    check("combined chart time", ini["Grafico Combinado"]["Tiempo"], "00:10:00")

    i1, i2 = ini["Instrumento1"], ini["Instrumento2"]
    check("Titulo", i1["Titulo"], "Horno Nº 1 – zona ñ")
    check("Unidad", i1["Unidad"], "ºC")
    check("Vactual", i1["VActual"], "4096")
    check("Habilitado 1", i1["Habilitado"], "0")
    check("Habilitado 2", i2["Habilitado"], "1")
    check("MaximoTemp", float(i2["MaximoTemp"]), 1234.56789012345)
    check("MinimoTemp", float(i2["MinimoTemp"]), -0.000123456789012345)
    check("ID", i2["ID"], "2")
    # Instrument 2's own default colour (blue) for its measured value.
    check("chart colour", ini["Instrumento2Grafico"]["CLVM"], "16711680")

    # The clear password of the old file is now a PBKDF2 verifier of it.
    stored = general["Password_Avanzado"]
    parts = stored.split("$")
    if len(parts) != 4 or parts[0] != "pbkdf2-sha256" or "clave" in stored:
        failures.append(f"Password_Avanzado not hashed: {stored!r}")
    else:
        key = hashlib.pbkdf2_hmac("sha256", "clave vieja".encode(), bytes.fromhex(parts[2]),
                                  int(parts[1]))
        check("PBKDF2 verifier", key.hex(), parts[3])
    check("empty password", general["Password_Ingenieria"], "")

    for f in failures:
        print("FAIL:", f)
    print(f"configparser: {0 if failures else 1} passed, {1 if failures else 0} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
