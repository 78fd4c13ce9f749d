#!/bin/sh
# check_layers.sh on a small tree with one fault of each kind it must name, and on the same
# tree mended: every fault is named with its file and line, the mended tree passes.
# check_layers_faults.sh CHECK_LAYERS_SCRIPT
check=$(cd "$(dirname "${1:?check_layers.sh}")" && pwd)/$(basename "$1")
tree=$(mktemp -d) || exit 2
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src/base/app" "$tree/src/media/camera" "$tree/src/widgets/kit" \
    "$tree/src/pages/customui/components" "$tree/src/pages/customui/scanner" "$tree/src/shell" \
    "$tree/ortelio/include/ortelio" "$tree/ortelio/src"
cd "$tree" || exit 2
touch ortelio/include/ortelio/ortelio.h ortelio/src/inner.h
cat > src/shell/mainframe.h <<'END'
#pragma once
class MainFrame : public QWidget
{
};
END
cat > src/widgets/kit/ibutton.h <<'END'
#pragma once
template <typename T> class IButton final
{
};
END
cat > src/pages/customui/scanner/iscanner.h <<'END'
#pragma once
class Q_DECL_EXPORT IScanner :
    public QWidget
{
};
END
cat > src/pages/customui/components/ipanel.h <<'END'
#pragma once
#include "kit/ibutton.h"
class IScanner;
struct IPanel;
END
cat > src/base/app/iglobals.h <<'END'
#pragma once
#include "ortelio/ortelio.h"
class MainFrame;
class QWidget;
END
cat > src/media/camera/icamera.inl <<'END'
#include "kit/ibutton.h"
END
cat > src/media/camera/icamera.cc <<'END'
#include "../../widgets/kit/ibutton.h"
#include "src/inner.h"
  class IButton;
END
cat > src/shell/main.cpp <<'END'
#include "app/iglobals.h"
#include "customui/scanner/iscanner.h"
class IPanel;
END

expect='src/base/app/iglobals.h:3: declares "MainFrame"
src/media/camera/icamera.cc:1: includes "../../widgets/kit/ibutton.h"
src/media/camera/icamera.cc:2: includes "src/inner.h"
src/media/camera/icamera.cc:3: declares "IButton"
src/media/camera/icamera.inl:1: includes "kit/ibutton.h"
src/pages/customui/components/ipanel.h:3: declares "IScanner"'
out=$(sh "$check" "$tree")
status=$?
got=$(printf '%s\n' "$out" | grep ': \(includes\|declares\) ' | sed 's/^\([^ ]*: [a-z]* "[^"]*"\).*/\1/' | sort)
if [ $status -eq 0 ] || [ "$got" != "$expect" ]; then
    printf 'check_layers.sh on the faulty tree (status %s):\n%s\nexpected the faults:\n%s\n' \
        "$status" "$out" "$expect"
    exit 1
fi

# Mended: the faults go, the lines that were always fine stay.
sed -i '/^class MainFrame;/d' src/base/app/iglobals.h
sed -i '/ibutton.h/d; /inner.h/d; /class IButton;/d' src/media/camera/icamera.inl src/media/camera/icamera.cc
sed -i '/^class IScanner;/d' src/pages/customui/components/ipanel.h
if ! out=$(sh "$check" "$tree"); then
    printf 'check_layers.sh on the mended tree:\n%s\n' "$out"
    exit 1
fi
echo "check_layers.sh names every fault of the small tree and passes it mended."
