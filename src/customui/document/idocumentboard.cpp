/*
 * Sets up a frameless dark graphics view that owns its scene, empties that scene on request and
 * refits the view to its items.
 */
#include "customui/document/idocumentboard.h"

#include <QDebug>

IDocumentBoard::IDocumentBoard(QWidget *parent) : QGraphicsView(parent)
{
    setScene(new QGraphicsScene(this));
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(QColor(51, 55, 62));
}

void IDocumentBoard::clear()
{
    qDebug() << "IDocumentBoard::clear";
    scene()->clear();
}

void IDocumentBoard::resetTransformx()
{
    qDebug() << "IDocumentBoard::resetTransformx";
    // Needed because fitInView replaces the scale but keeps any rotation. In an empty scene the
    // bounding rectangle is null, so fitInView changes nothing and the identity transform stays.
    resetTransform();
    fitInView(scene()->itemsBoundingRect(), Qt::KeepAspectRatio);
}
