#pragma once

// The gallery tests' fixture: every picture grabbed from the X screen into
// build/gallery/looks-<scale>-<language>-<name>.png for review and checked for flaws a program
// can find (see WidgetInspector); the cameras the pages open. Runs under Xvfb (xcb), once per
// scale and language (QT_SCALE_FACTOR, PAGETEST_LANGID).

#include "../../../testpath.h"
#include "../../testtime.h"
#include "../../widgetinspector.h"
#include "../pagetest.h"
#include "app/iappstate.h"
#include "service/iconfigureservice.h"

#include "board/iboard.h"
#include "customui/components/iedittitle.h"
#include "customui/components/iimglist.h"
#include "customui/components/irecordvideoframe.h"
#include "customui/components/isettingframe.h"
#include "customui/components/ismallcamera.h"
#include "customui/doccamera/ibarcodeframe.h"
#include "customui/doccamera/idoccamera.h"
#include "customui/document/ibackupframe.h"
#include "customui/document/idocument.h"
#include "customui/document/idocumenttopbar.h"
#include "customui/document/iocrframe.h"
#include "customui/document/ipdfframe.h"
#include "customui/scanner/iscanner.h"
#include "customui/visualizer/iboardtoolbar.h"
#include "customui/visualizer/icaptureframe.h"
#include "customui/visualizer/imagnifierframe.h"
#include "customui/visualizer/ireadassistframe.h"
#include "customui/visualizer/ispotlightwidget.h"
#include "customui/visualizer/ivisualizer.h"
#include "customui/visualizer/ivisualizerleftbar.h"
#include "kit/iglobals_ui.h"
#include "kit/iitoolbutton.h"
#include "kit/imsgbox.h"
#include "kit/itimemsgbox.h"
#include "pipeline/iimagetansformthread.h"
#include "shell/iapplication.h"
#include "shell/mainframe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QXmlStreamReader>

#include <cmath>

namespace looksgallerytest {

inline QString scaleName()
{
    const QByteArray s = qgetenv("QT_SCALE_FACTOR");
    return QStringLiteral("x") + (s.isEmpty() ? QStringLiteral("1") : QString::fromLatin1(s));
}

inline bool chinese()
{
    return qgetenv("PAGETEST_LANGID") == "2052";
}

// Source texts that have a Chinese translation different from themselves.
inline QSet<QString> translatedSources()
{
    QSet<QString> out;
    QFile file(testPathString("TRANSLATIONS_TS"));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    QXmlStreamReader xml(&file);
    QString source;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            const QString t = xml.readElementText();
            if (!t.isEmpty() && t != source)
                out.insert(source);
        }
    }
    return out;
}

// A page on a desk, with text bars: the pictures the Document page lists.
inline void writePicture(const QString &path, const QColor &paper)
{
    QImage image(1200, 900, QImage::Format_RGB32);
    image.fill(QColor(70, 60, 50));
    QPainter p(&image);
    const QRect page(150, 60, 900, 780);
    p.fillRect(page, paper);
    p.fillRect(page.left() + 80, page.top() + 60, 500, 30, QColor(30, 30, 30));
    for (int y = page.top() + 140; y < page.bottom() - 60; y += 36)
        p.fillRect(page.left() + 80, y, 740 - (y % 5) * 40, 12, QColor(50, 50, 50));
    p.end();
    if (!image.save(path, "JPG", 85))
        qFatal("cannot write %s", qPrintable(path));
}

// The base of the gallery programs: their shots and what the inspector found in them.
class LooksGallery : public QObject
{
protected:
    WidgetInspector m_inspector;
    QSet<QString> m_sources;
    int m_shots = 0;

    static void settle()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible())
                (void)QTest::qWaitForWindowExposed(w, 30000);
        }
        // Queued layouts and paints run, every window is painted now and flushed, and a round
        // trip to the X server returns once it has drawn them: the grab shows the state set
        // up, however loaded the machine.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible())
                w->repaint();
        }
        QGuiApplication::sync();
    }

    // Grabs the whole screen and checks every visible widget's text.
    void shot(const QString &name)
    {
        settle();
        const QString file
            = QStringLiteral("%1/looks-%2-%3-%4.png")
                  .arg(pagetest::galleryFolder(), scaleName(),
                       chinese() ? QStringLiteral("zh") : QStringLiteral("en"), name);
        QVERIFY2(pagetest::saveScreen(file), qPrintable(file));
        ++m_shots;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible())
                m_inspector.inspect(name, top);
        }
    }

    // Runs open() (which shows a modal dialog), shoots it and closes it.
    void modal(const QString &name, const std::function<void()> &open)
    {
        pagetest::answerModal([this, name](QWidget *dialog) {
            shot(name);
            if (auto *d = qobject_cast<QDialog *>(dialog))
                d->reject();
            else
                dialog->close();
        });
        open();
    }

    template<typename Page> void clickPageButton(Page *page, int id)
    {
        if (IIToolButton *b = page->button(id))
            b->click();
    }

    // The cameras the pages open, the texts a Chinese session must not show in English.
    void begin()
    {
        m_sources = translatedSources();
        if (chinese()) {
            QVERIFY2(!m_sources.isEmpty(), testPath("TRANSLATIONS_TS"));
            m_inspector.setUntranslated(m_sources);
        }
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // The camera at a size that draws quickly, five frames a second (the pictures only wait
        // for frames); the pages open it when shown.
        pagetest::setCameras(
            { { QString::fromLatin1(pagetest::kDefaultGroup),
                QStringLiteral("name=Default\nmodes=\"MJPG 1920x1080@5, MJPG 1280x720@5\"\n") },
              { QStringLiteral("b"),
                QStringLiteral(
                    "name=Second\npid=0002\nscene=pattern\nmodes=\"MJPG 640x480@5\"\n") },
              // A book scanner for the Scanner page.
              { QStringLiteral("s"),
                QStringLiteral("name=Book Scanner\npid=0a01\nscanner=true\nlaser=true\n"
                               "modes=\"MJPG 1600x1200@5, MJPG 2592x1944@5\"\n") } });
        // Batch tools start without the backup question.
        IConfigureService::instance()->set(&ISettings::backupPhoto, 2);
    }

    // The flaws found in every shot of the program.
    void finish()
    {
        qInfo("%d pictures in %s", m_shots, qPrintable(pagetest::galleryFolder()));
        QVERIFY2(m_inspector.flaws().isEmpty(),
                 qPrintable(QLatin1Char('\n') + m_inspector.flaws().join(QLatin1Char('\n'))));
    }
};

} // namespace looksgallerytest
