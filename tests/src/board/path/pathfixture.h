#pragma once

// Shared pieces of the path tool tests: an offscreen Visualizer board of 1920x1080 over a
// synthetic camera picture, the board service pointed at it, and pointer helpers.

// Mouse events go through the window system, so moves arrive as a user's would; the build
// defines it for the programs that use this fixture.
#ifndef QTEST_QPA_MOUSE_HANDLING
#error                                                                                             \
    "set QTEST_QPA_MOUSE_HANDLING for the program: defined here it comes too late once a test source compiled before this one has read QTest"
#endif

#include "../boardfixture.h"
#include "board/iboardservice.h"
#include "board/iboardstate.h"
#include "board/islide.h"
#include "board/path/ipathelement.h"

#include <QTest>

struct PathBoard : BoardHost
{
    explicit PathBoard(const QSize &size = QSize(1920, 1080))
        : BoardHost(ZK_IBOARD_ENUM::SCENE_VISUALIZER, size)
    {
        board->setVideoImage(deskFrame(size));
        QApplication::processEvents();
        IBoardService::instance()->setBoard(board);
        IBoardService::instance()->setPencilFlashMode(false);
    }
    ~PathBoard() { IBoardService::instance()->setBoard(nullptr); }

    QWidget *viewport() const { return board->viewport(); }
    IBoardState *state() const { return board->boardState(); }
    ISlide *slide() const { return board->currentSlide(); }

    // A mouse gesture through the viewport: press at the first point, moves, release at the last.
    void drag(const QVector<QPoint> &points) const
    {
        QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, points.first());
        for (int i = 1; i < points.size(); ++i)
            QTest::mouseMove(viewport(), points[i]);
        QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, points.last());
    }
    void click(const QPoint &p) const { drag({ p }); }

    // The path elements on the slide, in the order they were added.
    QList<IPathElement *> paths() const
    {
        QList<IPathElement *> out;
        for (IElement *e : slide()->elements()) {
            if (auto *p = dynamic_cast<IPathElement *>(e))
                out << p;
        }
        return out;
    }
    // The annotations over the picture, without the picture (picture pixels = scene units).
    QImage render() const { return board->getVideoRectRender(1, 1); }
};

// The largest alpha in a square of side 2r + 1 around c.
inline int alphaNear(const QImage &img, const QPoint &c, int r = 0)
{
    int best = 0;
    for (int y = c.y() - r; y <= c.y() + r; ++y)
        for (int x = c.x() - r; x <= c.x() + r; ++x)
            if (img.rect().contains(x, y))
                best = qMax(best, qAlpha(img.pixel(x, y)));
    return best;
}
