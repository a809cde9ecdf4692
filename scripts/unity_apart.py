#!/usr/bin/env python3
"""Writes cmake/unity_apart.txt: the files that a unity build (VDLX_FAST_BUILD) compiles on
their own, because they define a name of file scope (in an unnamed namespace, static,
constexpr or const, or a macro left defined) that an earlier file of the same target
defines too. Reads the targets' files from the compile commands of a normal build:
scripts/unity_apart.py [BUILD_FOLDER] (default: build). The reading is by pattern, not
by the compiler: a clash it misses shows as a redefinition when the unity build compiles."""
import json, os, re, sys

root = os.path.abspath(os.path.join(os.path.dirname(__file__), '..'))
build = os.path.join(root, sys.argv[1] if len(sys.argv) > 1 else 'build')

def strip(src):
    out=[]; i=0; n=len(src)
    while i<n:
        c=src[i]
        if src.startswith('//',i):
            j=src.find('\n',i); i = n if j<0 else j
        elif src.startswith('/*',i):
            j=src.find('*/',i+2); i = n if j<0 else j+2
        elif c=='R' and src.startswith('R"',i):
            m=re.match(r'R"([^(]*)\(',src[i:]); d=m.group(1); j=src.find(')'+d+'"',i); out.append('""'); i=j+len(d)+2
        elif c=='"' or (c=="'" and not (i>0 and (src[i-1].isalnum()))):
            q=c; j=i+1
            while j<n and src[j]!=q:
                j+= 2 if src[j]=='\\' else 1
            out.append(q+q); i=j+1
        else:
            out.append(c); i+=1
    return ''.join(out)

def names(path):
    src=open(path,errors='replace').read()
    macros=set(); undef=set()
    lines=[]
    for l in src.split('\n'):
        m=re.match(r'\s*#\s*define\s+(\w+)',l)
        if m: macros.add(m.group(1))
        m=re.match(r'\s*#\s*undef\s+(\w+)',l)
        if m: undef.add(m.group(1))
        lines.append('' if re.match(r'\s*#',l) else l)
    s=strip('\n'.join(lines))
    found=set('#'+m for m in macros-undef)
    stack=[]; head=''
    def internal(h, anon):
        h=' '.join(h.split())
        h=re.sub(r'^(template\s*<[^{;]*?>\s*)','',h)
        if not h or h.startswith(('namespace','extern','using namespace','friend')): return None
        st = h.startswith(('static ','inline static')) or re.search(r'\bconstexpr\b',h) or (h.startswith('const ') and '(' not in h.split('=')[0])
        if not (anon or st): return None
        m=re.match(r'(?:\w+\s+)*?(?:struct|class|union|enum(?:\s+class)?)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)',h)
        if m and '(' not in h.split(m.group(1))[0]: return m.group(1)
        m=re.match(r'using\s+(\w+)\s*=',h)
        if m: return m.group(1)
        if h.startswith('typedef'):
            ids=re.findall(r'\w+',h.split('(')[0]) ; return ids[-1] if ids else None
        part = h.split('=')[0] if '=' in h and ('(' not in h or h.index('=')<h.index('(')) else h.split('(')[0]
        part=re.sub(r'\[[^\]]*\]','',part)
        if 'operator' in part: return None
        ids=re.findall(r'[A-Za-z_]\w*',part)
        return ids[-1] if ids else None
    for c in s:
        atns = all(k!='other' for k in stack)
        if c=='{':
            if atns:
                h=' '.join(head.split())
                if re.match(r'(inline\s+)?namespace\b',h):
                    stack.append('anon' if re.fullmatch(r'(inline\s+)?namespace',h) else 'ns')
                elif h.startswith('extern "'):
                    stack.append('ns')
                else:
                    nm=internal(h,'anon' in stack)
                    if nm: found.add(nm)
                    stack.append('other')
                head=''
            else: stack.append('other')
        elif c=='}':
            if stack: stack.pop()
            if all(k!='other' for k in stack): head=''
        elif c==';' and atns:
            nm=internal(head,'anon' in stack)
            if nm: found.add(nm)
            head=''
        elif atns: head+=c
    return found


# Files the patterns do not see clash, each with its reason.
FOUND_BY_COMPILING = {
    # Calls cnd::Option, which the global Option of modeldata/mdl_names.cpp hides.
    'common/settings/cnd_output_paper.cpp',
}


def main():
    targets = {}
    for e in json.load(open(os.path.join(build, 'compile_commands.json'))):
        path = os.path.relpath(e['file'], root)
        # Only the libraries, modules and programs are unity builds, not the tests.
        if path.startswith(('..', 'tests/', 'fuzz/', 'bench/', 'build')):
            continue
        target = re.search(r' -o (\S+?\.dir)/', e['command']).group(1)
        targets.setdefault(target, []).append(path)
    apart = []
    for target in sorted(targets):
        seen = set()
        for path in targets[target]:
            found = names(os.path.join(root, path)) - {'static_assert', 'true', 'false', 'void', 'return'}
            if found & seen or path in FOUND_BY_COMPILING:
                apart.append(path)
            else:
                seen |= found
    with open(os.path.join(root, 'cmake', 'unity_apart.txt'), 'w') as out:
        out.write('# Files compiled on their own in a unity build (VDLX_FAST_BUILD), one path from the\n'
                  '# project root a line: each has a file-local name that another file of its target has\n'
                  '# too. Made by scripts/unity_apart.py.\n')
        out.writelines(p + '\n' for p in apart)


main()
