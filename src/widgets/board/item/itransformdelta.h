#pragma once

#include <QPointF>
#include <QRectF>
#include <QVector2D>

class IAbstractFrame;

// One step, or the running total, of a frame transform: translation, scale, centre, rotation
// in degrees.
class TransformDelta
{
public:
    enum TransformType { Translation = 1, Scale = 2, Rotation = 3 };
    using TransformOperation = int;

    static const QVector2D IdentityTranslation;
    static const QVector2D IdentityScale;
    static const QPointF DefaultCenter;

    TransformDelta() { initialize(); }
    TransformDelta(const QVector2D &translation, double rotation, const QVector2D &scale,
                   const QPointF &center)
        : m_translation(translation)
        , m_scale(scale)
        , m_center(center)
        , m_rotation(rotation)
    {
    }

    void initialize();
    void setRotationValue(double degrees) { m_rotation = degrees; }
    void setScaleValue(const QVector2D &scale) { m_scale = scale; }
    void setTranslationValue(const QVector2D &translation) { m_translation = translation; }
    void setCenterPoint(const QPointF &center) { m_center = center; }
    double rotation() const { return m_rotation; }
    QVector2D scale() const { return m_scale; }
    QVector2D translation() const { return m_translation; }
    QPointF center() const { return m_center; }
    // Adds a step to a running total: rotations and translations add, scales multiply, the
    // centre is replaced.
    void accumulate(const TransformDelta &step);

private:
    QVector2D m_translation;
    QVector2D m_scale;
    QPointF m_center;
    double m_rotation = 0;
};

// Records the frame's transform notifications carry; they live for the emission only.
struct TransformStartedParamter
{
    IAbstractFrame *frame;
    TransformDelta::TransformType type;
};

struct TransformDeltaParamter
{
    IAbstractFrame *frame;
    TransformDelta::TransformType type;
    TransformDelta *delta;
    TransformDelta::TransformOperation operation;
    QRectF boundsBefore;
    QRectF boundsAfter;
};

struct TransformCompletedParamter
{
    IAbstractFrame *frame;
    TransformDelta::TransformType type;
    TransformDelta *delta;
};
