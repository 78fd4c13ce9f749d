#pragma once

#include "kit/icustomwidget.h"

#include <QList>
#include <QStringList>

class ITextIconButton;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;

// The Document page's text recognition dialog: languages, output type, folder and name for a
// set of pictures. The program has no recognition engine: "Start OCR" composes the request and
// starts nothing. GUI thread.
class IOcrFrame : public ICustomWidget
{
    Q_OBJECT
public:
    // What "Start OCR" composed last; nothing receives it.
    struct Request
    {
        QString languages; // keys joined by ","
        QString outputPath; // folder + name + "." + extension
        QStringList pictures;
    };

    IOcrFrame(IApplication *app, QWidget *parent = nullptr);
    ~IOcrFrame() override;

    // Opens the dialog modally for paths; type 0 Word, 1 Excel, 2 PDF, 3 TXT, any other keeps
    // the previous output choice. An empty list does nothing.
    void setImages(const QStringList &paths, int type);
    void InitLanguage();
    void CreateUI();
    QListWidget *CreateListWidget();
    void CreateListItem(QWidget *widget);
    ITextIconButton *newButton1(QVariant id, QString text, QSize size, QString lang);
    ITextIconButton *newButton2(QVariant id, QString lang, QSize size, QString text);

    // Read-only views for tests.
    const Request &request() const { return m_request; }
    const QList<QStringList> &languageTable() const { return languages; }

private:
    void slButtonClick(bool checked, QVariant id);
    void composeRequest();

    QLineEdit *nameEdit = nullptr;
    QLineEdit *pathEdit = nullptr;
    QStringList pictures;
    QList<QStringList> languages;
    QListWidget *languageList = nullptr;
    QLabel *selectedLabel = nullptr;
    QProgressBar *progressBar = nullptr;
    QButtonGroup *languageGroup = nullptr;
    QButtonGroup *outputGroup = nullptr;
    Request m_request;
};
