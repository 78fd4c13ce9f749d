#include "customui/doccamera/ibarcodeframe.h"

#include "customui/kit/iitoolbutton.h"
#include "app/iglobals.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

IBarcodeFrame::IBarcodeFrame(IApplication *app, QWidget *parent)
    : ICustomWidget(tr("Barcode recognition results"), true, parent)
{
    m_app = app;
    CreateUI();
}

void IBarcodeFrame::CreateUI()
{
    const double s = IGSQUARERATE;
    auto *copy = new IIToolButton(0, tr("Copy to clipboard"), QSize(150, 30), Qt::white,
                                  QColor(44, 48, 61), Qt::transparent, Qt::transparent, 0, this);
    auto *open = new IIToolButton(1, tr("Open Directory"), QSize(150, 30), QColor(51, 51, 51),
                                  QColor(221, 221, 221), Qt::transparent, Qt::transparent, 0, this);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(copy);
    row->addWidget(open);
    row->addStretch();

    resultLabel = createColorLabel(QString(), QColor(44, 48, 61), uiFont(20, 75), this);
    // A code may hold markup; shown as it was printed.
    resultLabel->setTextFormat(Qt::PlainText);
    resultLabel->setWordWrap(true);
    resultLabel->setAlignment(Qt::AlignCenter);
    resultLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(int(40 * s), int((10 + 40) * s), int(40 * s), int(30 * s));
    layout->addWidget(resultLabel, 0, Qt::AlignCenter);
    layout->addSpacing(int(10 * s));
    layout->addWidget(createColorLabel(tr("The barcode content has been saved to barcode.csv"),
                                       QColor(102, 102, 102), uiFont(12, 50), this),
                      0, Qt::AlignCenter);
    layout->addSpacing(int(20 * s));
    layout->addLayout(row);
    adjustSize();

    connect(this, &ICustomWidget::sgClose, this, &QDialog::accept);
    connect(copy, &QToolButton::clicked, this, [this] {
        QApplication::clipboard()->setText(resultLabel->text(), QClipboard::Clipboard);
        accept();
    });
    connect(open, &QToolButton::clicked, this, [this] {
        openUrl(folderPath);
        accept();
    });
}

void IBarcodeFrame::setFrameVisible(const QString &text, const QString &path)
{
    folderPath = path;
    resultLabel->setText(text);
    resultLabel->adjustSize();
    adjustSize();
    exec();
}
