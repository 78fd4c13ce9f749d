#include "customui/scanner/iscannersettingframe.h"

#include "kit/iglobals_ui.h"
#include "kit/iitoolbutton.h"
#include "kit/itexticonbutton.h"
#include "service/iconfigureservice.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

enum Option {
    RemoveWhitePage = 0,
    Trim = 1,
    LeftRightPage = 2,
    Split = 3,
    MergeUpDown = 4,
    AutoPreview = 5,
    MergeLeftRight = 6,
    OldBook = 7,
    FillHoles = 8,
    TextOrientation = 9,
    RemoveBlackBorder = 10,
    IsCot = 11,
};

} // namespace

IScannerSettingFrame::IScannerSettingFrame(IKitApplication *app, const QString &title,
                                           QWidget *parent)
    : ICustomWidget(title, true, parent)
{
    m_app = app;
    CreateUI();
    setMoveState(true);
}

void IScannerSettingFrame::CreateUI()
{
    const double s = IGSQUARERATE;
    resolutionBox = createComboBox({}, 25, uiFont(12, 50), 25, uiFont(12, 50), this);
    resolutionBox->setFixedWidth(int(250 * s));
    updateResolutions();

    auto option = [this](int id, const QString &text) {
        IIToolButton *b = CreateButton(id, text, QStringLiteral(":/utils/utils/radio1.svg"),
                                       QStringLiteral(":/utils/utils/radio1.svg"),
                                       QStringLiteral(":/utils/utils/radio2.svg"), QSize(100, 22),
                                       true, Qt::ToolButtonTextBesideIcon, 8, 0, this);
        if (auto *t = qobject_cast<ITextIconButton *>(b)) {
            t->setNormalColor(QColor(100, 100, 100));
            t->setHoverColor(QColor(0x33, 0x33, 0x33));
            t->setCheckedColor(QColor(0x33, 0x33, 0x33));
        }
        return b;
    };
    IIToolButton *buttons[12];
    buttons[RemoveWhitePage] = option(RemoveWhitePage, tr("Delete blank pages"));
    buttons[Trim] = option(Trim, tr("Trim"));
    buttons[LeftRightPage] = option(LeftRightPage, tr("Auto paging left and right"));
    buttons[OldBook] = option(OldBook, tr("Ancient books"));
    buttons[IsCot] = option(IsCot, tr("Finger-cots"));
    buttons[Split] = option(Split, tr("Split"));
    buttons[MergeUpDown] = option(MergeUpDown, tr("Merge up and down"));
    buttons[MergeLeftRight] = option(MergeLeftRight, tr("Merge left and right"));
    buttons[AutoPreview] = option(AutoPreview, tr("Auto preview"));
    buttons[FillHoles] = option(FillHoles, tr("Hole filling"));
    buttons[TextOrientation] = option(TextOrientation, tr("Correct text direction"));
    buttons[RemoveBlackBorder] = option(RemoveBlackBorder, tr("Remove black borders"));
    buttons[LeftRightPage]->hide();
    auto *merge = new QButtonGroup(this);
    merge->setExclusive(true);
    for (int id : { Split, MergeUpDown, MergeLeftRight })
        merge->addButton(buttons[id], id);

    buttons[RemoveWhitePage]->setChecked(g_scanner_remove_white_page);
    buttons[Trim]->setChecked(g_scanner_trim);
    buttons[OldBook]->setChecked(g_scanner_old_book);
    buttons[LeftRightPage]->setChecked(g_scanner_left_right_page);
    buttons[IsCot]->setChecked(g_scanner_iscot);
    buttons[AutoPreview]->setChecked(g_scanner_auto_preview);
    buttons[FillHoles]->setChecked(g_scanner_fill_holes);
    buttons[TextOrientation]->setChecked(g_scanner_text_orientation_correction);
    buttons[RemoveBlackBorder]->setChecked(g_scanner_remove_black_border);
    const int merged[] = { Split, MergeUpDown, MergeLeftRight };
    if (g_scanner_certificates_merge >= 0 && g_scanner_certificates_merge <= 2)
        buttons[merged[g_scanner_certificates_merge]]->setChecked(true);

    auto heading = [this](const QString &text) {
        QLabel *label = createBlackLabel(text, this);
        label->setFont(uiFont(12, 75));
        return label;
    };
    auto row = [&](std::initializer_list<int> ids) {
        auto *h = new QHBoxLayout;
        h->setSpacing(int(50 * s));
        h->addSpacing(int(10 * s));
        for (int id : ids)
            h->addWidget(buttons[id]);
        h->addStretch();
        return h;
    };
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(int(20 * s));
    layout->setContentsMargins(int(100 * s), int(70 * s), int(100 * s), int(50 * s));
    layout->addWidget(heading(tr("Resolution Setting")));
    layout->addWidget(resolutionBox);
    layout->addWidget(heading(tr("Book Mode")));
    layout->addLayout(row({ RemoveWhitePage, Trim, LeftRightPage, OldBook, IsCot }));
    layout->addSpacing(int(10 * s));
    layout->addWidget(heading(tr("Identification Mode")));
    layout->addLayout(row({ Split, MergeUpDown, MergeLeftRight }));
    layout->addSpacing(int(10 * s));
    layout->addWidget(heading(tr("Document Mode")));
    layout->addLayout(row({ AutoPreview, FillHoles, TextOrientation, RemoveBlackBorder }));

    connect(resolutionBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &IScannerSettingFrame::slCurrentIndexChanged);
    connect(this, &ICustomWidget::sgButtonClick, this, &IScannerSettingFrame::slOption,
            Qt::DirectConnection);
    connect(
        this, &ICustomWidget::sgClose, this,
        [this] {
            IConfigureService::instance()->setScannerCaptureResolution(g_scanner_capture_size);
            if (isVisible())
                reject();
        },
        Qt::DirectConnection);
}

void IScannerSettingFrame::slOption(bool checked, QVariant id)
{
    IConfigureService *config = IConfigureService::instance();
    switch (id.toInt()) {
    case RemoveWhitePage:
        config->setScannerRemoveWhitePage(checked);
        break;
    case Trim:
        config->setScannerTrim(checked);
        break;
    case LeftRightPage:
        config->setScannerLeftRightPage(checked);
        break;
    case OldBook:
        config->setScannerOldBook(checked);
        break;
    case IsCot:
        config->setScannerIsCot(checked);
        break;
    case AutoPreview:
        config->setScannerAutoPreview(checked);
        break;
    case FillHoles:
        config->setScannerFillHoles(checked);
        break;
    case TextOrientation:
        config->setScannerTextOrientationCorrection(checked);
        break;
    case RemoveBlackBorder:
        config->setScannerRemoveBlackBorder(checked);
        break;
    case Split:
        config->setScannerCertificatesMerge(0);
        emit sgScannerCertificatesMerge(false);
        break;
    case MergeUpDown:
        config->setScannerCertificatesMerge(1);
        emit sgScannerCertificatesMerge(true);
        break;
    case MergeLeftRight:
        config->setScannerCertificatesMerge(2);
        emit sgScannerCertificatesMerge(true);
        break;
    default:
        break;
    }
}

void IScannerSettingFrame::setFrameVisible(const bool &visible)
{
    if (g_ui_style == 1 || g_ui_style == 0) {
        button(OldBook)->setVisible(g_ui_style == 1);
        button(FillHoles)->setVisible(g_ui_style == 1);
    }
    adjustSize();
    if (visible)
        exec();
    else
        accept();
}

void IScannerSettingFrame::updateResolutions()
{
    ready = false;
    resolutionBox->clear();
    bool matched = false;
    for (const CameraResolution &r : g_camera_info.resolutions) {
        const int w = r.size.width();
        const int h = r.size.height();
        if (3 * w != 4 * h || qint64(w) * h <= 1919999)
            continue;
        resolutionBox->addItem(QStringLiteral("%1x%2").arg(w).arg(h), r.size);
        resolutionBox->setItemData(resolutionBox->count() - 1, QColor(100, 100, 100),
                                   Qt::ForegroundRole);
        if (r.size == g_scanner_capture_size) {
            resolutionBox->setCurrentIndex(resolutionBox->count() - 1);
            matched = true;
        }
    }
    if (!matched && resolutionBox->count() > 0) {
        resolutionBox->setCurrentIndex(resolutionBox->count() - 1);
        g_scanner_capture_size = resolutionBox->currentData().toSize();
    }
    ready = true;
}

void IScannerSettingFrame::slCurrentIndexChanged(int index)
{
    // An index equal to the item count names no item (it would store an empty size).
    if (index < 0 || index >= resolutionBox->count() || !ready)
        return;
    g_scanner_capture_size = resolutionBox->currentData().toSize();
}
