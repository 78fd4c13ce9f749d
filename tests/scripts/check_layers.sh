#!/bin/sh
# Fails on any include in src/ that reaches a higher layer, on any forward declaration of a class
# that only a higher layer defines, and on any include of Ortelio other than its public header;
# names each file and line.
# check_layers.sh SOURCE_ROOT
#
# The layers, lowest first; each may include its own files and those of the layers below:
#   base     src/base      settings values, ini file, log, platform, settings service
#   media    src/media     camera, opencv, algorithm, pipeline, ffmpeg (no widgets)
#   widgets  src/widgets   kit, board
#   components  src/pages/customui/components  the panels and dialogs the pages share; they
#                 reach the pages only through IPageHost
#   pages    src/pages     the capture-page flow and the four pages
#   shell    src/shell     the main window, the application object, main()
# An include is resolved as the compiler does: beside the including file first, then through
# the include roots in the order below (every root, so that a reach upward is found too).
root=${1:-.}
cd "$root" || exit 2
[ -d src ] || { echo "check_layers.sh: no src/ in $root"; exit 2; }

# The project's files; every class definition ("D file:line:text") and forward declaration
# ("W file:line:text") under src/; then every include ("file:line:text").
sources() {
    find src -type f \( -name '*.h' -o -name '*.hh' -o -name '*.hpp' -o -name '*.hxx' \
        -o -name '*.inl' -o -name '*.ipp' -o -name '*.tpp' -o -name '*.c' -o -name '*.cc' \
        -o -name '*.cpp' -o -name '*.cxx' -o -name '*.mm' \) -print | sort
}
name='[A-Za-z_][A-Za-z0-9_]*'
{
    find src ortelio -type f -print | sed 's/^/F /'
    sources | xargs grep -nE "^[[:space:]]*(template[[:space:]]*<.*>[[:space:]]*)?(class|struct)[[:space:]]+($name[[:space:]]+)?$name[[:space:]]*(final[[:space:]]*)?(\$|:([^:]|\$)|\{)" /dev/null |
        sed 's/^/D /'
    sources | xargs grep -nE "^[[:space:]]*(template[[:space:]]*<.*>[[:space:]]*)?(class|struct)[[:space:]]+$name[[:space:]]*;" /dev/null |
        sed 's/^/W /'
    sources | xargs grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^">]+[">]' /dev/null
} | awk '
    function clean(path,    n, i, part, out, k, parts) {
        n = split(path, parts, "/")
        k = 0
        for (i = 1; i <= n; i++) {
            part = parts[i]
            if (part == "" || part == ".")
                continue
            if (part == ".." && k > 0 && out[k] != "..") {
                k--
                continue
            }
            out[++k] = part
        }
        path = ""
        for (i = 1; i <= k; i++)
            path = path (i > 1 ? "/" : "") out[i]
        return path
    }
    function rank(path) {
        if (path ~ /^src\/base\//) return 1
        if (path ~ /^src\/media\//) return 2
        if (path ~ /^src\/widgets\//) return 3
        if (path ~ /^src\/pages\/customui\/components\//) return 4
        if (path ~ /^src\/pages\//) return 5
        if (path ~ /^src\/shell\//) return 6
        return 0
    }
    BEGIN {
        nroots = split("src/base src/media src/widgets src/pages src ortelio/include ortelio", roots, " ")
        split("base media widgets components pages shell", layer, " ")
        bad = 0
    }
    # Splits "file:line:text" into file, line and text.
    function parse(entry) {
        file = entry; sub(/:.*/, "", file)
        rest = substr(entry, length(file) + 2)
        line = rest; sub(/:.*/, "", line)
        text = substr(rest, length(line) + 2)
    }
    # The name a class head or forward declaration declares.
    function declared(text,    head) {
        head = text
        sub(/^[[:space:]]*(template[[:space:]]*<.*>[[:space:]]*)?(class|struct)[[:space:]]+/, "", head)
        sub(/[[:space:]]*(final[[:space:]]*)?(:.*|\{.*|;.*)?$/, "", head)
        sub(/^.*[[:space:]]/, "", head) # past an export macro
        return head
    }
    /^F / { known[substr($0, 3)] = 1; next }
    /^D / {
        parse(substr($0, 3))
        r = rank(file); n = declared(text)
        if (!(n in lowest) || r < lowest[n])
            lowest[n] = r
        where[n, r] = file
        next
    }
    /^W / {
        parse(substr($0, 3))
        n = declared(text); from = rank(file)
        if ((n in lowest) && lowest[n] > from) {
            printf "%s:%s: declares \"%s\" (%s): the %s layer may not use the %s layer\n", file, line, n, where[n, lowest[n]], layer[from], layer[lowest[n]]
            bad++
        }
        next
    }
    {
        file = $0; sub(/:.*/, "", file)
        rest = substr($0, length(file) + 2)
        line = rest; sub(/:.*/, "", line)
        text = substr(rest, length(line) + 2)
        inc = text; sub(/^[^<"]*[<"]/, "", inc); sub(/[">].*$/, "", inc)
        dir = file; sub(/\/[^\/]*$/, "", dir)
        found = ""
        if (text ~ /include[[:space:]]*"/ && (clean(dir "/" inc) in known))
            found = clean(dir "/" inc)
        for (i = 1; found == "" && i <= nroots; i++)
            if (clean(roots[i] "/" inc) in known)
                found = clean(roots[i] "/" inc)
        if (found == "")
            next # a system or third-party header
        if (found ~ /^ortelio\//) {
            if (found !~ /(^|\/)ortelio\.h$/) {
                printf "%s:%s: includes \"%s\" (%s): only Ortelio'"'"'s public header ortelio.h may be included\n", file, line, inc, found
                bad++
            }
            next
        }
        from = rank(file); to = rank(found)
        if (to > from) {
            printf "%s:%s: includes \"%s\" (%s): the %s layer may not use the %s layer\n", file, line, inc, found, layer[from], layer[to]
            bad++
        }
    }
    END {
        if (bad > 0) {
            printf "%d include(s) or declaration(s) against the layers\n", bad
            exit 1
        }
        print "Every include and forward declaration in src/ goes downward or within its layer."
    }
'
