#!/usr/bin/env python3
"""Compares two of Firefox's memory reports (the gzipped JSON that
about:memory saves, written by scripts/longrun-web.sh) and prints, for
each web content process, what it holds at both moments and the memory
reporters that grew most between them.

  memory_report_growth.py FIRST.json.gz LAST.json.gz [COUNT]
"""
import gzip
import json
import re
import sys
from collections import defaultdict

UNITS_BYTES = 0
# The totals shown for each process, beside the reporters that grew.
TOTALS = ('resident-unique', 'heap-allocated', 'js-main-runtime-gc-heap-committed/used/gc-things')


def load(path):
    amounts = defaultdict(int)
    with gzip.open(path) as f:
        for report in json.load(f)['reports']:
            if report['units'] == UNITS_BYTES:
                # The same process keeps its name; its pid tells two apart.
                amounts[(report['process'], report['path'])] += report['amount']
    return amounts


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    first, last = load(sys.argv[1]), load(sys.argv[2])
    count = int(sys.argv[3]) if len(sys.argv) == 4 else 12
    processes = sorted({p for p, _ in last if re.match(r'web\b|webIsolated', p)} & {p for p, _ in first})
    mb = 1024 * 1024
    for process in processes:
        print(f'{process}:')
        for total in TOTALS:
            a, b = (sum(v for (p, path), v in report.items() if p == process and (path == total or path.startswith(total + '/')))
                    for report in (first, last))
            print(f'  {total:58} {a / mb:8.2f} {b / mb:8.2f} MB ({(b - a) / mb:+.2f})')
        # Leaves under explicit/ only: their sums would count each byte twice.
        paths = {path for p, path in last if p == process and path.startswith('explicit/')}
        leaves = [path for path in paths if not any(other.startswith(path + '/') for other in paths)]
        grown = sorted(((last[(process, path)] - first.get((process, path), 0), path) for path in leaves), reverse=True)
        for growth, path in grown[:count]:
            if growth <= 0:
                break
            print(f'  {growth / mb:+8.2f} MB  {path}')


if __name__ == '__main__':
    main()
