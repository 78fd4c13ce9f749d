#pragma once

// The Doccamera page's "OCR" on a letter photographed on the desk by the synthetic camera:
// the capture goes through the page's document correction into a saved picture, the text
// recognition dialog opens on it, and its "Start OCR" writes the text file, read with the
// character accuracy against the printed text. Each program runs its own rows.

#include "../customui/doccamera/doccameratest.h"
#include "ocrtest.h"
#include "service/iconfigureservice.h"

#include "customui/doccamera/idoccameraleftbar.h"
#include "customui/document/iocrframe.h"

#include <QImageReader>
#include <QLineEdit>
#include <QProgressBar>

namespace ocrdoccamera {

using namespace doccameratest;

// A4 at 300 dpi with the letter in Liberation Serif 12 pt, or the Chinese letter in WenQuanYi
// Micro Hei 12 pt.
inline const ocrtest::SetPage &letter(bool chinese)
{
    static const ocrtest::SetPage english = ocrtest::setPage(
        ocrtest::fullLetter(), QStringLiteral("Liberation Serif"), 12, QSize(2480, 3508), 300, 240);
    static const ocrtest::SetPage simplified
        = ocrtest::setPage(ocrtest::chineseLetter(), QStringLiteral("WenQuanYi Micro Hei"), 12,
                           QSize(2480, 3508), 300, 240);
    return chinese ? simplified : english;
}

inline QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The columns of recogniseCapture's rows.
inline void captureColumns()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<double>("least"); // character accuracy
}

// One row: the capture at its size, read in its language.
inline void recogniseCapture()
{
    QFETCH(QSize, size);
    QFETCH(bool, chinese);
    QFETCH(double, least);
    const QString folder = pagetest::scenarioFolder(
        QStringLiteral("doccamera"),
        QStringLiteral("ocr-%1%2").arg(size.height()).arg(chinese ? "-zh" : ""));
    IConfigureService::instance()->set(&ISettings::photoPath, folder + '/');
    IConfigureService::instance()->set(&ISettings::documentPath, folder + '/');
    // The page fills most of the frame above the camera's band at the bottom, turned a
    // little, its far edge shorter; drawn from a copy already at about its size, as a lens
    // gathers the light.
    const double h = size.height() * 0.8, w = h / 1.414;
    const QPolygonF quad = placed(size.width() / 2.0, size.height() * 0.45, w, h, 3, 0.03);
    const QImage printed = letter(chinese).image.scaled(
        QSize(int(w), int(h)), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY(showScene(folder + "/camera", deskScene(printed, quad, 5, size)));
    QVERIFY(openOn(QStringLiteral("name=Doc\nmodes=MJPG %1x%2@5\nscene=folder\nfolder=%3\n")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(folder + "/camera")));
    page()->leftbar->button(2)->click(); // auto edging
    QVERIFY(waitForBorder());

    QSignalSpy saved(pipeline(), &IImageTansformThread::sgDoccameraImage);
    QStringList results;
    IOcrFrame::showResult = [&](QWidget *, const QString &text) { results << text; };
    IOcrFrame::Request request;
    int progress = -1;
    bool answered = false;
    pagetest::answerModal([&](QWidget *dialog) {
        auto *ocr = qobject_cast<IOcrFrame *>(dialog);
        if (!ocr)
            return;
        ocr->button(chinese ? 0 : 2)->click(); // Simplified Chinese and English, or English
        ocr->button(9)->click(); // TXT
        ocr->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText("letter");
        ocr->button(12)->click(); // Start OCR
        if (QTest::qWaitFor([ocr] { return !ocr->isRunning(); }, kHangMs)) {
            request = ocr->request();
            progress = ocr->findChild<QProgressBar *>()->value();
            answered = true;
        }
        ocr->close();
    });
    page()->leftbar->button(10)->click();
    QTRY_VERIFY_WITH_TIMEOUT(answered, kHangMs);
    pagetest::dropAnswers();

    // The picture the dialog read is the corrected capture the page saved.
    QCOMPARE(saved.size(), 1);
    const QString picture = saved.first().at(1).toString();
    QCOMPARE(request.pictures, QStringList { picture });
    const QSize corrected = QImageReader(picture).size();
    // A4 as the correction sees it through the far edge's foreshortening.
    const double aspect = double(corrected.width()) / corrected.height();
    QVERIFY2(qAbs(aspect * 1.414 - 1) < 0.06, qPrintable(QString::number(aspect)));
    QVERIFY2(results.isEmpty(), qPrintable(results.join('\n')));
    QCOMPARE(progress, 100);
    QCOMPARE(request.outputPath, folder + "/letter.txt");
    const QString text = readAll(request.outputPath);
    const double accuracy = ocrtest::characterAccuracy(letter(chinese).text(), text, chinese);
    qInfo("character accuracy at %dx%d (corrected %dx%d): %.4f", size.width(), size.height(),
          corrected.width(), corrected.height(), accuracy);
    QVERIFY2(accuracy >= least, qPrintable(text));

    page()->leftbar->button(1)->click();
    IConfigureService::instance()->set(&ISettings::photoPath, pagetest::photoFolder() + '/');
    IConfigureService::instance()->set(&ISettings::documentPath, pagetest::documentFolder() + '/');
}

} // namespace ocrdoccamera
