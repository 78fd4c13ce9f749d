/*
 * Builds a modal dialog of scan settings and writes what the user picks through IConfigureService.
 * CreateUI fills the controls from appSettings() and connects them afterwards. Option clicks
 * arrive through one sgButtonClick signal, and slOption turns the button id into the matching
 * setter call. The resolution list goes through slCurrentIndexChanged, which stores the chosen
 * size at once, while the close handler passes that size to setScannerCaptureResolution. The ready
 * flag mutes the list's slot while updateResolutions rebuilds the entries.
 */
#include "customui/scanner/iscannersettingframe.h"

#include "app/iappstate.h"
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

// Each value is both the id that slOption receives and the index into the buttons array in
// CreateUI, so values must stay unique and within 0 to 11. A new option needs a longer array too.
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

// The order matters: buttons are created, then given their stored state, then laid out, and the
// signals are connected last, so that filling the controls does not run the slots.
void IScannerSettingFrame::CreateUI()
{
    const double s = IGSQUARERATE;
    resolutionBox = createComboBox({}, 25, uiFont(12, 50), 25, uiFont(12, 50), this);
    resolutionBox->setFixedWidth(int(250 * s));
    // No slot is connected yet, but this call can still write a setting: it replaces a stored
    // capture size that the camera does not offer.
    updateResolutions();

    auto option = [this](int id, const QString &text) {
        IIToolButton *b = CreateButton(id, text, QStringLiteral(":/utils/utils/radio1.svg"),
                                       QStringLiteral(":/utils/utils/radio1.svg"),
                                       QStringLiteral(":/utils/utils/radio2.svg"), QSize(100, 22),
                                       true, Qt::ToolButtonTextBesideIcon, 8, 0, this);
        // The colours are set only if the created button is an ITextIconButton; another kind keeps
        // its own colours.
        if (auto *t = qobject_cast<ITextIconButton *>(b)) {
            t->setNormalColor(QColor(100, 100, 100));
            t->setHoverColor(QColor(0x33, 0x33, 0x33));
            t->setCheckedColor(QColor(0x33, 0x33, 0x33));
        }
        return b;
    };
    // The array starts uninitialised. The assignments below fill all twelve indexes before the
    // state loading and the row helper read them.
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
    // An explicitly hidden button stays hidden when the dialog is shown, and the layout gives it
    // no space. It still gets its stored state below and keeps its place in the row.
    buttons[LeftRightPage]->hide();
    auto *merge = new QButtonGroup(this);
    merge->setExclusive(true);
    // The exclusive group lets one of the three be checked at a time. The other options stay out
    // of it and toggle independently.
    for (int id : { Split, MergeUpDown, MergeLeftRight })
        merge->addButton(buttons[id], id);

    buttons[RemoveWhitePage]->setChecked(appSettings().scannerRemoveWhitePage);
    buttons[Trim]->setChecked(appSettings().scannerTrim);
    buttons[OldBook]->setChecked(appSettings().scannerOldBook);
    buttons[LeftRightPage]->setChecked(appSettings().scannerLeftRightPage);
    buttons[IsCot]->setChecked(appSettings().scannerIsCot);
    buttons[AutoPreview]->setChecked(appSettings().scannerAutoPreview);
    buttons[FillHoles]->setChecked(appSettings().scannerFillHoles);
    buttons[TextOrientation]->setChecked(appSettings().scannerTextOrientationCorrection);
    buttons[RemoveBlackBorder]->setChecked(appSettings().scannerRemoveBlackBorder);
    // Translates the stored value 0, 1 or 2 into a button id, because the ids are not consecutive:
    // a stored 2 gives id 6, MergeLeftRight. slOption does the reverse, so both must change
    // together.
    const int merged[] = { Split, MergeUpDown, MergeLeftRight };
    // A value outside 0 to 2 would read past the end of merged, so it is skipped and no merge
    // button is checked here.
    if (appSettings().scannerCertificatesMerge >= 0 && appSettings().scannerCertificatesMerge <= 2)
        buttons[merged[appSettings().scannerCertificatesMerge]]->setChecked(true);

    auto heading = [this](const QString &text) {
        QLabel *label = createBlackLabel(text, this);
        label->setFont(uiFont(12, 75));
        return label;
    };
    // Builds one left-aligned line of options in the order of the given ids; the stretch at the
    // end takes up the spare width.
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
    // Closing hands the size last stored by slCurrentIndexChanged to the configure service.
    // reject() then ends the modal loop started by exec(), but only while the dialog is still
    // visible.
    connect(
        this, &ICustomWidget::sgClose, this,
        [this] {
            IConfigureService::instance()->setScannerCaptureResolution(
                appSettings().scannerCaptureSize);
            if (isVisible())
                reject();
        },
        Qt::DirectConnection);
}

// For the merge ids the checked argument is ignored, since the clicked id alone gives the value:
// Split stores 0, MergeUpDown 1 and MergeLeftRight 2. The signal carries true for both merging
// choices. Unknown ids change nothing.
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
    // Style 1 shows both options and style 0 hides both; with another style they keep the
    // visibility they had.
    if (appState().uiStyle == 1 || appState().uiStyle == 0) {
        button(OldBook)->setVisible(appState().uiStyle == 1);
        button(FillHoles)->setVisible(appState().uiStyle == 1);
    }
    // Runs after the visibility changes so that the dialog's size fits the options now shown.
    adjustSize();
    // exec() runs its own event loop, so a call with true returns only after the dialog has ended.
    if (visible)
        exec();
    else
        accept();
}

void IScannerSettingFrame::updateResolutions()
{
    // clear() and the first addItem() change the current index and so emit the signal. Without
    // this flag the slot would overwrite the stored size before the loop compares against it.
    ready = false;
    resolutionBox->clear();
    bool matched = false;
    for (const CameraResolution &r : appState().camera.resolutions) {
        const int w = r.size.width();
        const int h = r.size.height();
        // Keeps exact 4:3 sizes of at least 1,920,000 pixels. 1600x1200 has exactly that many and
        // passes, 1280x960 is too small, and 1920x1080 fails the ratio test (5760 against 4320).
        // The 64-bit product cannot overflow for large sizes.
        if (3 * w != 4 * h || qint64(w) * h <= 1919999)
            continue;
        resolutionBox->addItem(QStringLiteral("%1x%2").arg(w).arg(h), r.size);
        resolutionBox->setItemData(resolutionBox->count() - 1, QColor(100, 100, 100),
                                   Qt::ForegroundRole);
        if (r.size == appSettings().scannerCaptureSize) {
            resolutionBox->setCurrentIndex(resolutionBox->count() - 1);
            matched = true;
        }
    }
    // If the stored size is not in the list, the last entry is selected and stored directly,
    // because the slot is muted here. If no size qualifies, the stored one is left alone.
    if (!matched && resolutionBox->count() > 0) {
        resolutionBox->setCurrentIndex(resolutionBox->count() - 1);
        IConfigureService::instance()->set(&ISettings::scannerCaptureSize,
                                           resolutionBox->currentData().toSize());
    }
    ready = true;
}

// Ignores the index -1 that an emptied list reports, and everything that arrives during a rebuild.
void IScannerSettingFrame::slCurrentIndexChanged(int index)
{
    // An index equal to the item count names no item (it would store an empty size).
    if (index < 0 || index >= resolutionBox->count() || !ready)
        return;
    IConfigureService::instance()->set(&ISettings::scannerCaptureSize,
                                       resolutionBox->currentData().toSize());
}
