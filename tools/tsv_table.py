"""Reading the tab-separated table files that the build turns into C++.

A table file has '#' comment lines, one header line naming its columns, then rows. A column
named 'origin' or ending in '_origin' says where a row's value comes from: 'fixed' (part of the
system's definition) or 'chosen' (set by this project). Every error names "file:line".
"""
import os


class TableError(Exception):
    pass


def read_table(folder, name, columns):
    """Rows of a table file as dicts; row['_where'] is "file:line"."""
    path = os.path.join(folder, name)
    rows = []
    header = None
    with open(path, encoding='ascii') as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            fields = line.split('\t')
            if header is None:
                if fields != columns:
                    raise TableError('%s:%d: columns %s, expected %s' % (name, n, fields, columns))
                header = fields
                continue
            if len(fields) != len(header):
                raise TableError('%s:%d: %d fields, expected %d' % (name, n, len(fields), len(header)))
            row = dict(zip(header, fields))
            row['_where'] = '%s:%d' % (name, n)
            for col in header:
                if (col == 'origin' or col.endswith('_origin')) and row[col] not in ('fixed', 'chosen'):
                    raise TableError('%s: %s must be fixed or chosen' % (row['_where'], col))
            rows.append(row)
    if header is None:
        raise TableError('%s: no header' % name)
    return rows


def num(row, col, lo=None, hi=None):
    """The number in a column (decimal, or 0x hexadecimal), checked against its range."""
    text = row[col]
    try:
        v = int(text, 0)
    except ValueError:
        raise TableError('%s: %s is not a number: %r' % (row['_where'], col, text))
    if (lo is not None and v < lo) or (hi is not None and v > hi):
        raise TableError('%s: %s out of range: %d' % (row['_where'], col, v))
    return v


def write_atomically(target, text):
    """Writes a generated file whole or not at all."""
    tmp = target + '.tmp'
    with open(tmp, 'w', encoding='ascii') as f:
        f.write(text)
    os.replace(tmp, target)
