/*
 * Builds one dialog in two layouts, chosen by the token: control sliders for Doccamera, camera and
 * picture choices otherwise. The sliders work on m_parameter, a copy of the application's control
 * record that initParameter loads: a slider change runs through sendValue, which turns the percent
 * into a device value, stores it in the copy and passes it to the camera. The two lists are
 * refilled before the dialog runs, with their change slots disconnected, so that only later
 * changes reach the page host or the title bar. Until initParameter has loaded a range, the
 * sliders stay disabled.
 */
#include "customui/components/icamerasettingframe.h"

#include "app/iappstate.h"
#include "camera/icamera.h"
#include "customui/components/iedittitle.h"
#include "customui/components/ipagehost.h"
#include "customui/components/islider.h"
#include "customui/components/ismallcamera.h"
#include "kit/iglobals_ui.h"
#include "kit/iitoolbutton.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include <cmath>

namespace {

const QColor kButton(0xdd, 0xdd, 0xdd);

// addItem appends, so count() - 1 is the row just added, also when its text occurs twice.
void addColoredItem(QComboBox *box, const QString &text, const QVariant &data)
{
    box->addItem(text, data);
    box->setItemData(box->count() - 1, QColor(100, 100, 100), Qt::ForegroundRole);
}

} // namespace

ICameraSettingFrame::ICameraSettingFrame(IKitApplication *app, IBaseFrame::ITOKEN token,
                                         QWidget *parent)
    : ICustomWidget(tr("Camera settings"), true, parent)
    , m_token(token)
{
    m_app = app;
    setMoveState(true);
    IIToolButton *restore = CreateButton2(12, tr("Restore default"), QSize(100, 26), kTextColor,
                                          kButton, Qt::transparent, Qt::transparent, 2, this);
    for (int i = 0; i < 5; ++i) {
        // Made without a parent: in the Doccamera layout the grid takes them over, in the other
        // one setParent does. Only indices 0 and 1, focus and exposure, get the automatic state.
        m_sliders[i] = new ICustomSlider(i <= Exposure, Qt::Horizontal, 1, nullptr);
        m_sliders[i]->setCustomStyle(2, 12, 5, QColor(0x66, 0x66, 0x66), kButton, false);
    }
    auto *grid = new QGridLayout(this);
    grid->setVerticalSpacing(int(15 * IGSQUARERATE));
    grid->setContentsMargins(int(50 * IGSQUARERATE), int(60 * IGSQUARERATE), int(50 * IGSQUARERATE),
                             int(30 * IGSQUARERATE));
    auto label = [](const QString &text) { return createColorLabel(text, kTextColor, nullptr); };
    if (m_token == IBaseFrame::DOCCAMERA) {
        const QStringList names = { tr("Focus:"), tr("Exposure:"), tr("Brightness:"),
                                    tr("Contrast:"), tr("Saturation:") };
        for (int i = 0; i < 5; ++i) {
            m_sliders[i]->setSliderLength(200);
            grid->addWidget(label(names.at(i)), i, 0);
            if (i <= Exposure) {
                grid->addWidget(m_sliders[i], i, 1, 1, 12);
                grid->addWidget(label(tr("Auto")), i, 13);
            } else {
                grid->addWidget(m_sliders[i], i, 1, 1, 11);
            }
        }
        grid->addWidget(restore, 5, 0, 1, 14, Qt::AlignCenter);
    } else {
        // The sliders exist but are not shown.
        for (ICustomSlider *slider : m_sliders) {
            // They are still needed as objects: the connections below and showValues go through
            // all five whatever the token.
            slider->setParent(this);
            slider->hide();
        }
        restore->hide();
        const QFont font = uiFont(12, QFont::Normal);
        m_cameraCombo = createComboBox({}, 25, font, 25, font, this);
        m_resolutionCombo = createComboBox({}, 25, font, 25, font, this);
        grid->addWidget(label(tr("Camera:")), 0, 0);
        grid->addWidget(m_cameraCombo, 0, 1, 1, 3);
        grid->addWidget(label(tr("Resolution:")), 1, 0);
        grid->addWidget(m_resolutionCombo, 1, 1, 1, 3);
        const QStringList rows = { tr("Rotate:"), tr("Flip:"), tr("Scale:") };
        const QStringList texts = { tr("Left rotation"), tr("Right rotation"), tr("Y-axis mirror"),
                                    tr("X-axis mirror"), tr("Zoom-in"),        tr("Zoom-out") };
        const QStringList icons
            = { "leftrotating", "rightrotating", "Fliphorizontal", "Flipvertical", "+", "-" };
        for (int r = 0; r < 3; ++r) {
            grid->addWidget(label(rows.at(r)), 2 + r, 0);
            for (int c = 0; c < 2; ++c) {
                const int n = r * 2 + c;
                // Each row owns three ids, two actions and its reset, while texts and icons run on
                // without a gap. For the flip row (r = 1) the actions are ids 3 and 4 with texts 2
                // and 3, and the reset is id 5.
                grid->addWidget(
                    CreateButton2(
                        r * 3 + c, texts.at(n),
                        QStringLiteral(":/visualizer2/visaulizer2/%1.svg").arg(icons.at(n)),
                        QSize(26, 26), Qt::ToolButtonIconOnly, kTextColor, this),
                    2 + r, 1 + c);
            }
            grid->addWidget(CreateButton2(r * 3 + 2, tr("Reset"), QSize(100, 26), kTextColor,
                                          kButton, Qt::transparent, Qt::transparent, 2, this),
                            2 + r, 3);
        }
        m_photoMode = new QButtonGroup(this);
        m_photoMode->setExclusive(true);
        const QStringList modes = { tr("Color"), tr("B&W"), tr("Grey") };
        const int modeIds[3] = { COLOR_MODE_COLOR, COLOR_MODE_BLACKWHITE, COLOR_MODE_GREY };
        grid->addWidget(label(tr("Photo Mode:")), 5, 0, 3, 1, Qt::AlignTop);
        for (int i = 0; i < 3; ++i) {
            IIToolButton *mode
                = CreateButton2(9 + i, modes.at(i), QSize(100, 26), kTextColor, kButton, Qt::white,
                                QColor(0x2c, 0x30, 0x3d), 2, this);
            mode->setCheckable(true);
            // The group's id is the colour mode itself, not the button id 9 to 11, so colorMode
            // can return checkedId() unchanged.
            m_photoMode->addButton(mode, modeIds[i]);
        }
        grid->addWidget(button(9), 5, 1, 1, 2);
        grid->addWidget(button(10), 5, 3);
        grid->addWidget(button(11), 5, 4);
        // One mode must be checked from the start, or checkedId() would be -1; the exclusive group
        // then keeps exactly one checked.
        button(9)->setChecked(true);
        connect(m_cameraCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &ICameraSettingFrame::slCamerasCombox);
        connect(m_resolutionCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &ICameraSettingFrame::slResolutionCombox);
    }
    for (int i = 0; i < 5; ++i) {
        connect(m_sliders[i], &ICustomSlider::sgValueChanged, this,
                [this, i](int percent) { sendValue(i, percent); });
        m_sliders[i]->setEnabled(false); // no range before a camera reported one
    }
    connect(m_sliders[Focus], &ICustomSlider::sgStateChanged, this,
            [this](int state) { slAutoState(Focus, state); });
    connect(m_sliders[Exposure], &ICustomSlider::sgStateChanged, this,
            [this](int state) { slAutoState(Exposure, state); });
    // Only id 12, the restore button, is handled here; clicks on ids 0 to 11 pass this handler
    // without effect.
    connect(this, &ICustomWidget::sgButtonClick, this, [this](bool, QVariant id) {
        if (id.toInt() == 12)
            restoreDefault();
    });
}

// Asks the application first; without a host there, the window that holds the parent is tried.
// Null when neither is a page host, so callers must test it.
IPageHost *ICameraSettingFrame::mainFrame() const
{
    if (IPageHost *host = IPageHost::of(m_app))
        return host;
    return parentWidget() ? qobject_cast<IPageHost *>(parentWidget()->window()) : nullptr;
}

// Any index other than the first four yields saturation, so an index from outside has to be
// checked before the call, as the two conversions do.
ParameterData &ICameraSettingFrame::control(int index)
{
    switch (index) {
    case Focus:
        return m_parameter.focus;
    case Exposure:
        return m_parameter.exposure;
    case Brightness:
        return m_parameter.brightness;
    case Contrast:
        return m_parameter.contrast;
    default:
        return m_parameter.saturation;
    }
}

// An unset QVariant reads as 0, so a control that nobody reported has 0 for both limits and counts
// as having no range.
bool ICameraSettingFrame::hasRange(int index)
{
    const ParameterData &data = control(index);
    return data.maximum.toInt() > data.minimum.toInt();
}

// The range test also keeps the division from a zero span. With a range of -10 to 50 the value 5
// gives 15 / 60, so 25 percent. Nothing is clamped: 60 in the same range gives 117.
QVariant ICameraSettingFrame::ValueConverPercent(int index, QVariant value)
{
    if (index < 0 || index > 4 || !hasRange(index))
        return 0;
    const ParameterData &data = control(index);
    const int minimum = data.minimum.toInt();
    const float span = float(data.maximum.toInt() - minimum);
    return int(std::round(float(value.toInt() - minimum) / span * 100.0f));
}

// The inverse: 25 percent of -10 to 50 is 0.25 * 60 - 10 = 5. Both ways round to whole numbers, so
// small ranges do not return the same percent: in 0 to 3, 50 percent gives 1.5, rounded to 2,
// which reads back as 67.
QVariant ICameraSettingFrame::PercentConverValue(int index, QVariant percent)
{
    if (index < 0 || index > 4)
        return 0;
    const ParameterData &data = control(index);
    const int minimum = data.minimum.toInt();
    const float quotient = float(percent.toInt()) / 100.0f;
    return int(std::round(quotient * float(data.maximum.toInt() - minimum) + float(minimum)));
}

void ICameraSettingFrame::sendValue(int index, int percent)
{
    // An empty range has no device value to send.
    if (!hasRange(index))
        return;
    const QVariant value = PercentConverValue(index, percent);
    // Kept in the copy so that slAutoState can send this value again when "Auto" is unchecked, and
    // setAutoFocus and setAutoExposure can show it.
    control(index).current = value;
    ICamera *camera = ICamera::instance();
    switch (index) {
    case Focus:
        camera->setFocus(value);
        break;
    case Exposure:
        camera->setExposure(value);
        break;
    case Brightness:
        camera->setBrightness(value);
        break;
    case Contrast:
        camera->setContrast(value);
        break;
    default:
        camera->setSaturation(value);
        break;
    }
}

// Connected for focus and exposure alone, so the else branches mean exposure. Checking hands the
// control to the camera; unchecking sends the last known value again, unless the range is empty. A
// partly checked state does nothing.
void ICameraSettingFrame::slAutoState(int index, int state)
{
    ICamera *camera = ICamera::instance();
    if (state == Qt::Checked) {
        if (index == Focus)
            camera->setFocusAuto();
        else
            camera->setExposureAuto();
    } else if (state == Qt::Unchecked && hasRange(index)) {
        if (index == Focus)
            camera->setFocus(m_parameter.focus.current);
        else
            camera->setExposure(m_parameter.exposure.current);
    }
}

void ICameraSettingFrame::showValues(bool defaults)
{
    for (int i = 0; i < 5; ++i) {
        ICustomSlider *slider = m_sliders[i];
        slider->setEnabled(hasRange(i));
        const ParameterData &data = control(i);
        const int percent
            = ValueConverPercent(i, defaults ? data.defaultValue : data.current).toInt();
        if (i <= Exposure) {
            // A slider on "Auto" keeps its state and position, and in the layout without sliders
            // the hidden ones are skipped.
            if (!slider->isHidden() && !slider->isChecked())
                slider->setValue(percent, false, true);
        } else {
            slider->setValue(percent, true, true);
        }
    }
}

// Since showValues passes over sliders on "Auto", focus and exposure go back to their defaults
// only while set by hand.
void ICameraSettingFrame::restoreDefault()
{
    showValues(true);
}

// A copy by value: later slider changes alter m_parameter and leave the application's record as it
// was. Call it again after that record changes, or the percents are computed from the old ranges.
void ICameraSettingFrame::initParameter()
{
    m_parameter = appState().camera.parameter;
    showValues(false);
}

void ICameraSettingFrame::setAutoFocus(const bool &on)
{
    m_sliders[Focus]->setValue(ValueConverPercent(Focus, m_parameter.focus.current).toInt(), on,
                               true);
}

void ICameraSettingFrame::setAutoExposure(const bool &on)
{
    m_sliders[Exposure]->setValue(
        ValueConverPercent(Exposure, m_parameter.exposure.current).toInt(), on, true);
}

bool ICameraSettingFrame::isChecked(const int &index)
{
    if (index == Focus || index == Exposure)
        return m_sliders[index]->isChecked();
    return false;
}

// The Doccamera layout has no mode buttons and so no group; it reports colour.
int ICameraSettingFrame::colorMode()
{
    return m_photoMode ? m_photoMode->checkedId() : COLOR_MODE_COLOR;
}

void ICameraSettingFrame::setFrameVisible(const bool &visible)
{
    if (!visible) {
        accept();
        return;
    }
    // Refilled before exec(), which does not return until the dialog is closed. The test is on the
    // page now shown, not on m_token.
    if (appState().pageToken == IBaseFrame::VISUALIZER) {
        initCamera();
        initResolution();
    }
    exec();
}

void ICameraSettingFrame::initCamera()
{
    if (!m_cameraCombo)
        return;
    // The slot is still connected here, but an emptied list has no current data, so
    // slCamerasCombox returns without switching.
    m_cameraCombo->clear();
    QString excluded;
    if (IPageHost *host = IPageHost::of(m_app))
        excluded = host->smallCameraIds();
    // QComboBox selects the first item added to an empty list and reports it; still connected,
    // filling the list would switch to that camera. The connect at the end must match this
    // disconnect, or one choice would call the slot twice.
    disconnect(m_cameraCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &ICameraSettingFrame::slCamerasCombox);
    const QString open = appState().camera.pid + appState().camera.vid;
    bool found = false;
    for (const ICameraInfo &camera : ICamera::instance()->validCameras(false)) {
        const QString ids = camera.pid + camera.vid;
        if (!excluded.isEmpty() && ids == excluded)
            continue;
        addColoredItem(m_cameraCombo, camera.name, QVariant::fromValue(camera));
        if (ids == open) {
            m_cameraCombo->setCurrentText(camera.name);
            found = true;
        }
    }
    // Otherwise the automatically selected first entry would look like the open camera.
    if (!found)
        m_cameraCombo->setCurrentIndex(-1);
    connect(m_cameraCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ICameraSettingFrame::slCamerasCombox);
}

void ICameraSettingFrame::slCamerasCombox(int)
{
    const ICameraInfo info = m_cameraCombo->currentData().value<ICameraInfo>();
    // Empty when nothing is selected, as after clear() or setCurrentIndex(-1).
    if (info.deviceId.isEmpty())
        return;
    if (IPageHost *host = IPageHost::of(m_app))
        host->switchCamera(info);
}

void ICameraSettingFrame::initResolution()
{
    if (!m_resolutionCombo)
        return;
    m_resolutionCombo->clear();
    // As in initCamera, the automatic selection of the first entry must not change the resolution
    // while the list is filled. The earlier clear() reports index -1, which the slot ignores.
    disconnect(m_resolutionCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &ICameraSettingFrame::slResolutionCombox);
    // The sizes the title bar offers: a choice of another would change nothing.
    bool found = false;
    for (const CameraResolution &entry :
         IEditTitle::offeredResolutions(appState().camera.resolutions)) {
        const QString text
            = QStringLiteral("%1x%2").arg(entry.size.width()).arg(entry.size.height());
        addColoredItem(m_resolutionCombo, text, entry.size);
        if (entry.size == appState().camera.resolution.size) {
            m_resolutionCombo->setCurrentText(text);
            found = true;
        }
    }
    // What streams is shown, listed or not.
    const QSize running = appState().camera.resolution.size;
    // With 1920x1080 running and only other sizes offered, 1920x1080 is added as the last entry
    // and selected.
    if (!found && !running.isEmpty()) {
        const QString text = QStringLiteral("%1x%2").arg(running.width()).arg(running.height());
        addColoredItem(m_resolutionCombo, text, running);
        m_resolutionCombo->setCurrentText(text);
    }
    connect(m_resolutionCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ICameraSettingFrame::slResolutionCombox);
}

// Takes the size from the item's data, not from its text, and leaves the change to the title bar.
// Only the size is filled in; the other fields of wanted keep their defaults.
void ICameraSettingFrame::slResolutionCombox(int index)
{
    if (index < 0 || index >= m_resolutionCombo->count())
        return;
    IPageHost *frame = mainFrame();
    if (!frame || !frame->title())
        return;
    CameraResolution wanted;
    wanted.size = m_resolutionCombo->itemData(index).toSize();
    frame->title()->setResolution(wanted);
}
