#pragma once

// Shared fixture of the strip and list tests: a temporary home with naming settings, pictures
// drawn and written as real files, the toast's text and modal dialogs answered from a timer.

#include "../../pipeline/pipelinetest.h"
#include "kit/itimemsgbox.h"
#include "service/iconfigureservice.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include <functional>

namespace liststest {

// initTestCase of these tests: the pipeline fixture, scale 1, JPEG captures.
inline void startListsTests(const QTemporaryDir &home)
{
    pipelinetest::startPipelineTests(home);
    IGSQUARERATE = 1.0;
    IConfigureService::instance()->set(&ISettings::photoFormat, QStringLiteral("jpg"));
    IConfigureService::instance()->set(&ISettings::langId, QStringLiteral("1033"));
}

// A small picture of one colour with a darker band, written as a JPEG (or PNG by suffix).
inline QString writePicture(const QString &path, const QColor &colour, QSize size = QSize(64, 48))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(0, size.height() / 3, size.width(), size.height() / 6, colour.darker(150));
    painter.end();
    if (!image.save(path))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

inline QString toastText(ITimeMsgBox *box = ITimeMsgBox::instance())
{
    auto *label = box->findChild<QLabel *>();
    return label ? label->text() : QString();
}

// Runs act on the next modal dialog once it is shown.
inline void whenModal(std::function<void(QWidget *)> act)
{
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            act(modal);
        }
    });
    poll->start();
}

} // namespace liststest
