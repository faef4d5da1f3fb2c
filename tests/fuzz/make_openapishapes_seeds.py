# Writes the seed corpus of fuzz_openapishapes: byte programs that make the
# shape builder write the named shapes. The encoders follow the order in
# which ShapeBuilder reads its bytes.
#   python3 make_openapishapes_seeds.py corpus/openapishapes
import os, sys
out = sys.argv[1]

def count(n):
    """Two bytes: below 256 as they are, else n / 2 after a first byte of 192 or more."""
    return [0, n] if n < 256 else [192 + ((n // 2) >> 8), (n // 2) & 255]
def scalar(k=0): return [1, 0, k]
def obj(props, required=None, closed=False, disc=False):
    b = [1, 2, len(props) - 1]
    for name, schema in props: b += [name] + schema
    b += [1, required] if required is not None else [0]
    return b + [0 if closed else 1, 0 if disc else 1]
def array(item): return [1, 4] + item + [0]
def members(choice, items, disc=None):
    b = [1, choice, len(items)] + sum(items, [])
    if choice != 5: b += [0, disc] if disc is not None else [1]
    return b
def wrap(kind, levels, inner): return [1, 8, kind] + count(levels) + inner
def ref(how, index=0): return [1, 10, how, index]
def fileref(i): return [1, 11, i]
def withvalues(a, b): return [1, 14] + a + b
def anchored(schema): return [0] + schema[1:]
def alias(i): return [1, 16, i]

def vscalar(): return [1, 0, 0]
def vdeep(n): return [1, 4] + count(n)
def vbomb(levels):
    """Arrays of ten, each holding the array below and nine aliases of it:
    anchors complete from the innermost out, and an item reads one more
    byte (1: an alias of the last complete one) once one has."""
    b = [0, 1, 10] * levels + [0, 1, 10] + vscalar() * 10
    for level in range(levels):
        b += [1] * 9
    return b

def doc(version, schemas, parts=(), chain=None, operations=()):
    b = [version, len(schemas) - 1, len(parts)]
    b += [0] if chain is None else [1] + count(chain[1])
    b += [len(operations)]
    for op in operations: b += op
    for p in parts: b += p
    for s in schemas: b += s
    if chain is not None: b += [chain[0], chain[2]]
    return bytes(b)


seeds = {
    'scalar': doc(0, [scalar()]),
    'objects-and-unions': doc(1, [obj([(0, scalar(0)), (2, array(scalar(1)))], required=2),
                                  members(6, [ref(0, 0), obj([(3, scalar(0))])], disc=0),
                                  members(7, [scalar(1), scalar(0)]),
                                  members(5, [ref(0, 0), obj([(1, scalar(4))])])],
                              parts=[obj([(0, scalar())])],
                              operations=[scalar(0) + array(scalar(2)) + ref(2)]),
    'inline-allof-2000': doc(1, [wrap(0, 2000, scalar())]),
    'inline-items-250': doc(0, [wrap(1, 250, scalar())]),
    'inline-properties-120': doc(0, [wrap(2, 120, scalar())]),
    'inline-oneof-3000': doc(1, [wrap(6, 3000, obj([(0, scalar())]))]),
    'default-20000-deep': doc(0, [withvalues(vdeep(20000), vscalar())]),
    'default-alias-bomb': doc(0, [withvalues(vbomb(4), vscalar())]),
    'alias-chain-1000': doc(2, [scalar()], chain=(0, 1000, 3)),
    'alias-cycle-1000': doc(2, [scalar()], chain=(0, 1000, 0)),
    'allof-chain-4000': doc(1, [scalar()], chain=(1, 4000, 3)),
    'items-chain-300': doc(0, [scalar()], chain=(2, 300, 3)),
    'class-chain-3000': doc(0, [scalar()], chain=(3, 3000, 0)),
    'union-chain-300': doc(1, [scalar()], chain=(4, 300, 3)),
    'inline-class-chain-1000': doc(1, [scalar()], chain=(5, 1000, 2)),
    'files-in-and-out': doc(0, [fileref(i) for i in (0, 3, 4, 5, 6, 7, 10, 11)]),
    'files-odd-kinds': doc(0, [fileref(i) for i in (1, 2, 8, 9, 12, 13, 14, 16)]),
    'anchors-and-aliases': doc(1, [anchored(obj([(0, scalar())])), alias(0),
                                   array(alias(0))]),
    'odd-references': doc(1, [ref(3 + i % 3, i) for i in range(8)]),
}
for name, data in seeds.items():
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)
