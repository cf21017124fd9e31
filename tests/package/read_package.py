"""Reads a game's package the way other programs do (zipfile, tomllib, a
YAML parser) and prints what it holds as one JSON object: the entry names,
the SHA-256 of each entry, and the parsed ruffle-bundle.toml and meta.yaml.
Entry names are given as Latin-1 text of their bytes, so names that are not
UTF-8 come through intact."""
import hashlib
import json
import os
import sys
import tomllib
import zipfile

import yaml


def entries(path):
    if os.path.isdir(path):
        root = os.fsencode(path)
        for folder, _, files in os.walk(root):
            for name in files:
                full = os.path.join(folder, name)
                with open(full, "rb") as f:
                    yield os.path.relpath(full, root), f.read()
        return
    with zipfile.ZipFile(path) as archive:
        if archive.testzip() is not None:
            raise SystemExit("bad CRC")
        for info in archive.infolist():
            raw = info.filename.encode("utf-8" if info.flag_bits & 0x800 else "cp437")
            yield raw, archive.read(info)


def main():
    result = {"names": [], "sha256": {}, "toml": None, "yaml": None}
    for raw, data in entries(sys.argv[1]):
        name = raw.decode("latin-1")
        result["names"].append(name)
        result["sha256"][name] = hashlib.sha256(data).hexdigest()
        if raw == b"ruffle-bundle.toml":
            result["toml"] = tomllib.loads(data.decode("utf-8"))
        elif raw == b"meta.yaml":
            result["yaml"] = yaml.safe_load(data.decode("utf-8"))
    result["names"].sort()
    print(json.dumps(result))


main()
