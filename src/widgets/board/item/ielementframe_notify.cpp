// Element frame: the transform notification records. Nothing in the program calls these, so
// transformStarted, transformDelta and transformCompleted are never emitted.
#include "board/item/ielementframe.h"

#include <cmath>

// Neutral values for accumulate: zero adds nothing to a translation, and a scale of one multiplies
// to no change.
const QVector2D TransformDelta::IdentityTranslation(0, 0);
const QVector2D TransformDelta::IdentityScale(1, 1);
const QPointF TransformDelta::DefaultCenter(0, 0);

void TransformDelta::initialize()
{
    m_translation = IdentityTranslation;
    m_scale = IdentityScale;
    m_rotation = 0;
    m_center = DefaultCenter;
}

// Folds one step into the running total: translations and rotations add, scales multiply per axis,
// so steps of 2 and 1.5 give 3. The centre is not combined; that of the latest step replaces it.
void TransformDelta::accumulate(const TransformDelta &step)
{
    m_rotation += step.m_rotation;
    m_scale *= step.m_scale;
    m_translation += step.m_translation;
    m_center = step.m_center;
}

// Replaces the running total, so a gesture that was never finished leaves nothing behind for the
// next one. The record handed out lives on the stack, so receivers must not keep its address after
// the signal returns.
void IElementFrame::startTransform(TransformDelta::TransformType type)
{
    m_accumulated.reset(new TransformDelta);
    TransformStartedParamter started { this, type };
    emit transformStarted(&started);
}

void IElementFrame::raiseTransformStarted(TransformStartedParamter *started)
{
    m_accumulated.reset(new TransformDelta);
    emit transformStarted(started);
}

void IElementFrame::onTranslationStarted(QMouseEvent *)
{
    m_translationVector = QVector2D();
    startTransform(TransformDelta::Translation);
}

void IElementFrame::onScaleStarted(QMouseEvent *)
{
    m_scaleVector = QVector2D();
    startTransform(TransformDelta::Scale);
}

void IElementFrame::onRotationStarted(QMouseEvent *)
{
    m_rotationVector = QVector2D();
    startTransform(TransformDelta::Rotation);
}

// Takes the angle of m_rotationVector from the x axis: (0, 1) gives 90 degrees. Rotation leaves
// the bounds alone, so the same rectangle serves as before and after.
void IElementFrame::onRotationDelta(QMouseEvent *)
{
    const double degrees = std::atan2(double(m_rotationVector.y()), double(m_rotationVector.x()))
        * 57.29577951308232;
    TransformDelta step(TransformDelta::IdentityTranslation, degrees, TransformDelta::IdentityScale,
                        m_bounds.center());
    updateBpundsIncrementally(TransformDelta::Rotation, 2, &step, m_bounds, m_bounds);
}

void IElementFrame::onTranslationDelta(QMouseEvent *)
{
    TransformDelta step(-m_translationVector, 0, TransformDelta::IdentityScale, m_bounds.center());
    const QRectF before = m_bounds;
    // The frame moves against the vector: (3, -2) shifts it by (-3, 2). The old bounds are saved
    // first because the record carries both.
    m_bounds.translate(-m_translationVector.toPointF());
    updateBpundsIncrementally(TransformDelta::Translation, 1, &step, before, m_bounds);
}

void IElementFrame::onScaleDelta(QMouseEvent *)
{
    scale(0, 0, -m_scaleVector.x(), -m_scaleVector.y(), 10);
}

// Each distance is how far that side moves, so the size changes by the difference of opposite
// sides. With a width of 100, dLeft -10 and dRight 0 give a width of 110, a factor of 1.1 and the
// right side as fixed point.
void IElementFrame::scale(double dLeft, double dTop, double dRight, double dBottom,
                          TransformDelta::TransformOperation operation)
{
    const QRectF before = m_bounds;
    QRectF after = before.translated(dLeft, dTop);
    after.setSize(QSizeF(before.width() + dRight - dLeft, before.height() + dBottom - dTop));
    // The fixed point: the side that did not move, the middle when both moved alike.
    auto fixed = [](double lo, double hi, double dLo, double dHi) {
        if (dLo == dHi)
            return (lo + hi) / 2;
        return dLo == 0 ? lo : dHi == 0 ? hi : (lo + hi) / 2;
    };
    const QPointF center(fixed(before.left(), before.right(), dLeft, dRight),
                         fixed(before.top(), before.bottom(), dTop, dBottom));
    // A side of zero length has no ratio, so its factor stays 1 instead of dividing by zero.
    const QVector2D factor(before.width() ? float(after.width() / before.width()) : 1.f,
                           before.height() ? float(after.height() / before.height()) : 1.f);
    TransformDelta step(TransformDelta::IdentityTranslation, 0, factor, center);
    m_bounds = after;
    updateBpundsIncrementally(TransformDelta::Scale, operation, &step, before, after);
}

// Adds the step to the total before emitting, so the total already includes it when receivers run.
// A delta without a start gets a fresh total here.
void IElementFrame::updateBpundsIncrementally(TransformDelta::TransformType type,
                                              TransformDelta::TransformOperation operation,
                                              TransformDelta *step, QRectF before, QRectF after)
{
    if (!m_accumulated)
        m_accumulated.reset(new TransformDelta);
    m_accumulated->accumulate(*step);
    TransformDeltaParamter delta { this, type, step, operation, before, after };
    emit transformDelta(&delta);
}

// The total is released only after the signal, because the record carries a bare pointer to it.
// That pointer is null if no start or delta came before.
void IElementFrame::finishTransform(TransformDelta::TransformType type)
{
    TransformCompletedParamter completed { this, type, m_accumulated.get() };
    emit transformCompleted(&completed);
    m_accumulated.reset();
}

void IElementFrame::raiseTransformCompleted(TransformCompletedParamter *completed)
{
    emit transformCompleted(completed);
    m_accumulated.reset();
}

void IElementFrame::onTranslationCompleted(QMouseEvent *)
{
    finishTransform(TransformDelta::Translation);
}

void IElementFrame::onScaleCompleted(QMouseEvent *)
{
    finishTransform(TransformDelta::Scale);
}

void IElementFrame::onRotationCompleted(QMouseEvent *)
{
    finishTransform(TransformDelta::Rotation);
}
