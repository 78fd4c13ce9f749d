#pragma once

// Helpers of the presentation-tool tests: pointer input through the main window's QWindow
// (so masks and stacking route it as for a user), page coordinates, gallery pictures.

#include "visualizertest.h"

#include <QWindow>

namespace ttest {

inline QWindow *window()
{
    return pagetest::frame()->windowHandle();
}

// A point of w in the main window's coordinates.
inline QPoint at(QWidget *w, QPoint p)
{
    return w->mapTo(pagetest::frame(), p);
}

inline void press(QWidget *w, QPoint p, Qt::MouseButton b = Qt::LeftButton)
{
    QTest::mousePress(window(), b, Qt::NoModifier, at(w, p));
}

inline void release(QWidget *w, QPoint p, Qt::MouseButton b = Qt::LeftButton)
{
    QTest::mouseRelease(window(), b, Qt::NoModifier, at(w, p));
}

inline void move(QWidget *w, QPoint p)
{
    QTest::mouseMove(window(), at(w, p));
}

inline void click(QWidget *w, QPoint p, Qt::MouseButton b = Qt::LeftButton)
{
    QTest::mouseClick(window(), b, Qt::NoModifier, at(w, p));
}

// A left drag from a to b in steps moves, all in w's coordinates.
inline void drag(QWidget *w, QPoint a, QPoint b, int steps = 8)
{
    press(w, a);
    for (int i = 1; i <= steps; ++i)
        move(w, a + (b - a) * i / steps);
    release(w, b);
}

// build/gallery/visualizer-tools-<name>.png of the main window.
inline bool saveGallery(const QString &name)
{
    QCoreApplication::processEvents();
    return pagetest::savePng(pagetest::frame()->grab().toImage(),
                             pagetest::galleryFolder() + "/visualizer-tools-" + name + ".png");
}

} // namespace ttest
