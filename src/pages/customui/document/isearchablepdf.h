#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class IOcrJob;
class QCheckBox;
class QComboBox;
struct OcrResult;

// The PDF export's "Searchable (text recognition)" choice with its language, and the
// searchable PDF it makes in place of the plain one (the text recognition's PDF: each JPEG as
// it is, an invisible text layer over it). GUI thread.
class ISearchablePdf : public QWidget
{
    Q_OBJECT
public:
    explicit ISearchablePdf(QWidget *parent = nullptr);

    bool isChosen() const;
    void setChosen(bool chosen);
    // Tesseract's names of the chosen language ("chi_sim+eng").
    QString languages() const;
    // Why the chosen language can't be read (the package to install); "" when it can.
    QString missing() const;
    // Recognises pictures into the PDF target (replaced once complete); false while a run
    // is under way.
    bool start(const QStringList &pictures, const QString &target);
    void cancel();
    bool isRunning() const;
    // The notes of a completed recognition: pages without text, pictures left out.
    static QStringList notes(const OcrResult &result);

signals:
    // 1..99 while pages are read.
    void sgProgress(int value);
    // The end: saved or not (cancelled, failed: message says why unless cancelled), and the
    // notes of a saved file (pages without text, pictures left out).
    void sgFinished(bool saved, QString message);

private:
    void finish(const OcrResult &result);

    QCheckBox *check = nullptr;
    QComboBox *language = nullptr;
    IOcrJob *job = nullptr;
    bool running = false;
};
