#pragma once

#include <QGraphicsView>

// Preview canvas of the Document page. GUI thread.
class IDocumentBoard : public QGraphicsView
{
    Q_OBJECT
public:
    explicit IDocumentBoard(QWidget *parent = nullptr);
    // Empties the preview picture.
    void clear();
    // Resets the zoom, fits the picture and centres it.
    void resetTransformx();
};
