#!/usr/bin/python3
"""Prints the records of a comma-separated file as Python's csv module reads
them (bytes as Latin-1, so every byte survives), up to the first empty record
(a UTF-8 byte-order mark dropped),
as one JSON list of lists."""
import csv
import json
import sys

with open(sys.argv[1], encoding="latin-1", newline="") as f:
    records = []
    for record in csv.reader(f):
        if not record:
            break
        records.append(record)
# A UTF-8 byte-order mark before the header is no part of its first cell.
if records and records[0] and records[0][0].startswith("\xef\xbb\xbf"):
    records[0][0] = records[0][0][3:]
json.dump(records, sys.stdout)
