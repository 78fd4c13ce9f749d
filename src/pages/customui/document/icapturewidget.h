#pragma once

#include "kit/ibaseframe.h"

#include <QList>
#include <QRect>
#include <QStringList>

class IKitApplication;
class QButtonGroup;
class QLineEdit;

// Cropping page of the batch panel (page 2): margins for the selected pictures, typed into
// the four boxes or dragged on the canvas. A margin set is a QRect read as x() left, y() top,
// width() right, height() bottom, in stored-picture pixels. GUI thread.
class ICaptureWidget : public IBaseFrame
{
    Q_OBJECT
public:
    ICaptureWidget(IKitApplication *app, QWidget *parent = nullptr);

    // 0 blank the margins white, 1 cut them off.
    int captureFlag() const;
    // One margin set pair per entry of the table, in the order of the last reset.
    QList<QList<QRect>> captureRects() const;
    // One margin set pair per given entry, looked up by key; zero margins when absent.
    QList<QList<QRect>> captureRects(const QList<QStringList> &items) const;
    void initData();
    // The previewed entry's key; the page sends its margins for it.
    void setCurrentCapture(QStringList paths);
    // A crop line dragged on the canvas: its margin in stored-picture pixels.
    void syncCaptureValue(int type, double value, bool first, bool all);

    QLineEdit *topBox() const { return m_top; }
    QLineEdit *bottomBox() const { return m_bottom; }
    QLineEdit *leftBox() const { return m_left; }
    QLineEdit *rightBox() const { return m_right; }
    QButtonGroup *methodGroup() const { return m_group; }
    QRect allMargins(bool first) const { return first ? m_all : m_all2; }

    // Entry keys always have two paths, the second empty for a single picture.
    static QStringList entryKey(const QStringList &paths);

signals:
    void sgCaptureChange(QStringList paths, QList<QRect> rects, QRect all, QRect all2);

public slots:
    void slValueChanged(QString text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void CreateUI();
    QLineEdit *CreateSpinBox();
    int find(const QStringList &key) const;
    void setBoxes(const QRect &margins);

    QLineEdit *m_top = nullptr;
    QLineEdit *m_bottom = nullptr;
    QLineEdit *m_left = nullptr;
    QLineEdit *m_right = nullptr;
    QButtonGroup *m_group = nullptr;
    // Entry margins table in selection order: key, [first picture, second picture].
    QList<QPair<QStringList, QList<QRect>>> m_table;
    QRect m_all;
    QRect m_all2;
    bool m_sync = true;
};
