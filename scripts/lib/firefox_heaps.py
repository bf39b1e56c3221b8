#!/usr/bin/env python3
"""Where the resident memory of a Firefox content process lies, by heap.

    python3 scripts/lib/firefox_heaps.py PID [NAME=WORD ...]

Firefox's about:memory does not cover the JavaScript runtime of an audio
worklet, so what grows there shows only as memory no reporter names. This
reads the process's own pages (root, or the same user with ptrace allowed)
and sums the resident pages of each 1 MiB chunk by what the chunk's header
says it is:

- "gc RUNTIME tenured|nursery": a chunk of a JavaScript runtime's
  collected heap (header: a null word, the runtime, the chunk's kind).
  Each thread that runs scripts (the page, each worklet) has a runtime.
- "malloc ARENA": a chunk of one of the allocator's arenas (header: the
  arena). The arenas are told apart by the address's low 20 bits, which
  are the same in every process of one build.
- "other": chunks with neither header (thread stacks, graphics buffers,
  the ends of larger mappings).

Heaps under 64 kB are counted in the total but not listed.

A NAME=WORD argument names the runtime whose tenured chunks hold WORD
(ASCII), for example worklet=MiraxSound page=syncPause. The layout is
that of Firefox ESR 153 on x86-64 (SpiderMonkey's chunk header, mozjemalloc's
arena chunks); another version may lay its chunks out otherwise.

Pages that were never touched are never read (only the page map says what
is resident), so reading does not grow the process it measures. The zero
page, which reads of untouched memory map, is not counted.
"""
import collections
import struct
import sys

CHUNK = 1 << 20
PAGE = 4096
PAGES = CHUNK // PAGE
PFN_MASK = (1 << 55) - 1
KINDS = {1: 'tenured', 2: 'nursery'}


def writable_anonymous(pid):
    for line in open(f'/proc/{pid}/maps'):
        fields = line.split()
        if len(fields) == 5 and fields[1].startswith('rw'):
            start, end = (int(x, 16) for x in fields[0].split('-'))
            yield start, end


def resident_pages(pagemap, start, count):
    pagemap.seek((start // PAGE) * 8)
    return struct.unpack(f'<{count}Q', pagemap.read(8 * count))


def main():
    try:
        measure()
    except OSError as error:
        sys.exit(f'firefox_heaps: cannot read the process: {error}')


def measure():
    if len(sys.argv) < 2 or not sys.argv[1].isdigit():
        sys.exit('usage: ' + __doc__.strip().splitlines()[2].strip())
    pid = sys.argv[1]
    probes = dict(arg.split('=', 1) for arg in sys.argv[2:])
    with open(f'/proc/{pid}/pagemap', 'rb') as pagemap, open(f'/proc/{pid}/mem', 'rb') as mem:
        # The resident pages of every chunk, with their page frames.
        chunks = collections.defaultdict(dict)
        frames = collections.Counter()
        for start, end in writable_anonymous(pid):
            bits = resident_pages(pagemap, start, (end - start) // PAGE)
            for i, b in enumerate(bits):
                if b >> 63:
                    address = start + i * PAGE
                    chunks[address & ~(CHUNK - 1)][address] = b & PFN_MASK
                    frames[b & PFN_MASK] += 1
        zero = None
        if frames:
            frame, seen = frames.most_common(1)[0]
            zero = frame if seen > PAGES else None

        def read(address, size):
            mem.seek(address)
            return mem.read(size)

        sums = collections.defaultdict(lambda: [0, 0])
        runtimes = collections.defaultdict(list)
        for chunk, pages in chunks.items():
            touched = [address for address, frame in pages.items() if frame != zero]
            if not touched:
                continue
            label = 'other'
            if chunk in touched:
                first, second, kind = struct.unpack('<QQQ', read(chunk, 24))
                if first == 0 and second >> 40 == 0x7f and kind & 0xff in KINDS:
                    label = f'gc {second:x} {KINDS[kind & 0xff]}'
                    if kind & 0xff == 1:
                        runtimes[second] += touched
                elif first >> 40 == 0x7f:
                    label = f'malloc arena ...{first & 0xfffff:05x}'
            sums[label][0] += 1
            sums[label][1] += len(touched) * PAGE // 1024
        names = {}
        for runtime, pages in runtimes.items():
            for name, word in probes.items():
                if any(word.encode() in read(page, PAGE) for page in pages):
                    names[f'{runtime:x}'] = name
    total = 0
    for label, (count, kb) in sorted(sums.items(), key=lambda item: -item[1][1]):
        if label.startswith('gc '):
            runtime = label.split()[1]
            label = label.replace(runtime, names.get(runtime, runtime))
        total += kb
        if kb >= 64:
            print(f'{label:32} {count:4d} chunks {kb / 1024:7.1f} MB')
    print(f'{"all chunks":32} {"":11} {total / 1024:7.1f} MB')


if __name__ == '__main__':
    main()
