// Board view: the set-up every capture page gives its board.
#include "board/iboard.h"

#include "app/iappstate.h"
#include "board/islide.h"
#include "board/item/ielementframe.h"
#include "board/item/ipixmapitem.h"

IBoard *IBoard::createPageBoard(ZK_IBOARD_ENUM::SceneDisplayMode kind, QWidget *page)
{
    auto *board = new IBoard(kind, page);
    board->setObjectName(QStringLiteral("iboard"));
    board->setStyleSheet(
        QStringLiteral("QWidget#iboard{background-color:rgb(28,26,28);border:none;}"));
    // Panning is never bounded.
    board->setSceneRect(QRectF(-1073741824, -1073741824, 2147483647, 2147483647));
    board->unsetCursor();
    board->viewport()->unsetCursor();
    // The page's element frame: icons on the Scanner board, Lock and Delete on the others.
    if (kind == ZK_IBOARD_ENUM::SCENE_SCANNER)
        board->setElementFrame(new ICommonElementFrame(board));
    else
        board->setElementFrame(new ICameraElementFrame(board));
    board->insert(new ISlide(board), true);
    board->setCameraResolution(QSizeF(appState().camera.resolution.size));
    board->setCameraPadingMargin(0, 0, 0, 0, 0);
    auto *picture = new IPixmapItem(board->size());
    picture->setZValue(-9999999);
    board->setVideoElement(picture);
    switch (kind) {
    case ZK_IBOARD_ENUM::SCENE_SCANNER:
        board->setMode(ZK_IBOARD_ENUM::MODE_SCANNER);
        break;
    case ZK_IBOARD_ENUM::SCENE_DOCCAMERA:
        board->setMode(ZK_IBOARD_ENUM::MODE_DOCCAMERA);
        break;
    default:
        board->setMode(ZK_IBOARD_ENUM::MODE_SELECT);
        break;
    }
    return board;
}
