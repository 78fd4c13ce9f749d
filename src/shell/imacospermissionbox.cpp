/*
 * A dialog that tells the user which macOS permission is needed and leads to its settings.
 * showPermissionBox() stores the permission, fills in the matching texts and blocks in exec(); the
 * button's click then uses the stored value to choose the settings and ends the dialog.
 */
#include "shell/imacospermissionbox.h"

#include "app/imachelper.h"
#include "kit/iglobals_ui.h"
#include "kit/iitoolbutton.h"

#include <QDebug>
#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

IMacosPermissionBox::IMacosPermissionBox(QWidget *parent)
    : ICustomWidget(parent)
{
    CreateUI();
    setBackgroundColor2(QColor(44, 48, 61));
}

void IMacosPermissionBox::CreateUI()
{
    const double sq = IGSQUARERATE;
    // Pairs of message and button text: 0 and 1 for the microphone, 2 and 3 for screen recording.
    // showPermissionBox() relies on these positions.
    m_texts
        = QStringList { tr("The application requires microphone access to record the audio."),
                        tr("Microphone Preferences..."),
                        tr("The application requires Screen Recording access to record the video."),
                        tr("Screen Recording Preferences...") };
    setMinimumSize(int(350 * sq), int(150 * sq));
    m_label = createColorLabel(m_texts.at(0), Qt::white, this);
    m_label->setFont(uiFont(12, 50));
    m_label->setWordWrap(true);
    m_label->adjustSize();
    // Created without a parent; adding it to the layout below makes this box its owner.
    m_button = new IIToolButton(0, m_texts.at(1), QSize(100, 30), QColor(85, 99, 119), 8);
    auto *layout = new QVBoxLayout(this);
    const int margin = int(20 * sq);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(m_label, 0, Qt::AlignCenter);
    layout->addWidget(m_button, 0, Qt::AlignCenter);
    adjustSize();
    connect(m_button, &IIToolButton::sgButtonClick, this, &IMacosPermissionBox::slButtonClick,
            Qt::DirectConnection);
}

int IMacosPermissionBox::showPermissionBox(IMacosPermissionBox::MacosPermission permission)
{
    m_permission = permission;
    if (permission == Microphone) {
        m_label->setText(m_texts.at(0));
        m_button->setText(m_texts.at(1));
    } else if (permission == RecordScreen) {
        m_label->setText(m_texts.at(2));
        m_button->setText(m_texts.at(3));
    }
    // Sizes are taken after the new texts are set. At rate 1, a button text 140 pixels wide gives
    // a 160 pixel button.
    m_label->adjustSize();
    // 10 design pixels of room on each side of the text.
    m_button->setFixedWidth(int(
        20 * IGSQUARERATE + QFontMetrics(m_button->font()).horizontalAdvance(m_button->text())));
    return exec();
}

void IMacosPermissionBox::slButtonClick(bool, QVariant)
{
    if (m_permission == RecordScreen) {
        openSettingRecordscreenPermission();
    } else if (m_permission == Microphone) {
        openSettingMicrophonePermission();
    }
    // Accepting means only that the button was pressed, not that the permission was granted.
    accept();
}
