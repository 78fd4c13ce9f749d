#pragma once

#include "board/item/ielement.h"

#include <QColor>
#include <QList>

class IPolygonInkElement;

// An ink group: the segments of one finished polygon-ink stroke and their text record.
// Owns its child segments as a graphics item group does. GUI thread.
class IInkElement : public IOwnKeysElement<IAbstractGraphicsElementGroup>
{
public:
    enum { Type = UserType + 2 };

    explicit IInkElement(QGraphicsItem *parent = nullptr);
    IInkElement(int kind, QGraphicsItem *parent = nullptr);

    int type() const override { return Type; }
    int kind() const { return m_kind; }

    void setInkColor(const QColor &color);
    QColor inkColor() const;
    QString inkImagePath() const;
    QString inkImagePathID() const;
    double inkThickness() const { return m_thickness; }
    // Restrokes every segment from its raw line at width thickness.
    void setInkThickness(double thickness);
    // Reads segment records ("...;" each); the colour argument is unused, each record carries
    // its own. A record of the wrong field count logs and ends the reading.
    void setInkPoints(const QString &points, const QColor &color = QColor(),
                      const QString &imagePath = QString(), const QString &imageName = QString());
    QString getInkPoints() const;

    // Pieces that the point eraser cut: left out of the record and, unless kind 2, of copies.
    void setAside(QGraphicsItem *segment) { m_setAside.append(segment); }
    bool isSetAside(QGraphicsItem *segment) const { return m_setAside.contains(segment); }

    IElement *deepCopy() const override;
    void copyItemParameters(IElement *target) const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void setElementProperty(ZK_IBOARD_ENUM::ElementStype key, QVariant value) override;
    QVariant getElementProperty(ZK_IBOARD_ENUM::ElementStype key) override;

private:
    void initializeProperty();
    IPolygonInkElement *firstSegment() const;

    int m_kind = 0;
    double m_thickness = 0;
    QList<QGraphicsItem *> m_setAside;
};
