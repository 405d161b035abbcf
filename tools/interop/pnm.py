"""Reading the raw netpbm images (PBM, PGM, PPM) that the reference tools
(jbgtopbm, djpeg, ImageMagick) write, for the interoperability checks."""


def parse_pnm(data):
    """(kind, width, height, maxval, pixel bytes) of a raw P4, P5 or P6 image;
    header comments are skipped, maxval is 1 for P4."""
    kind = data[:2]
    if kind not in (b"P4", b"P5", b"P6"):
        raise ValueError("not a raw netpbm image: %r" % kind)
    fields, i = [], 2
    need = 2 if kind == b"P4" else 3
    while len(fields) < need:
        while data[i:i + 1].isspace():
            i += 1
        if data[i:i + 1] == b"#":
            while data[i:i + 1] not in (b"\n", b""):
                i += 1
            continue
        j = i
        while data[j:j + 1].isdigit():
            j += 1
        if j == i:
            raise ValueError("bad netpbm header")
        fields.append(int(data[i:j]))
        i = j
    i += 1
    maxval = fields[2] if need == 3 else 1
    return kind, fields[0], fields[1], maxval, data[i:]
