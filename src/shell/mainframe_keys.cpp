// Keyboard shortcuts of the main window: zoom, capture, reset and the A3-to-A4 switch.

#include "app/iappstate.h"
#include "app/ilogcategories.h"
#include "service/iconfigureservice.h"
#include "shell/mainframe.h"

#include "board/iboard.h"
#include "camera/icamera.h"
#include "customui/doccamera/idoccamera.h"
#include "customui/scanner/iscanner.h"
#include "customui/visualizer/ivisualizer.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// The whole sequence has to be equal, modifiers included: "-" does not match Meta+Alt+-. The texts
// are read in the platform's native notation.
bool matches(const QKeySequence &sequence, std::initializer_list<const char *> texts)
{
    for (const char *text : texts) {
        if (sequence == QKeySequence(QString::fromLatin1(text), QKeySequence::NativeText))
            return true;
    }
    return false;
}

// True while the keyboard goes to a text field: a line edit, text edit, spin box, editable
// combo box, or an editable text item on a board.
bool textFieldHasFocus()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return false;
    // A read-only field takes no input, so the zoom keys keep working while it has the focus.
    if (auto *edit = qobject_cast<QLineEdit *>(focus))
        return !edit->isReadOnly();
    if (auto *edit = qobject_cast<QTextEdit *>(focus))
        return !edit->isReadOnly();
    if (auto *edit = qobject_cast<QPlainTextEdit *>(focus))
        return !edit->isReadOnly();
    // A spin box is the focus proxy of its inner line edit, so the focus widget is the box itself
    // and the line edit test above does not catch it.
    if (qobject_cast<QAbstractSpinBox *>(focus))
        return true;
    if (auto *box = qobject_cast<QComboBox *>(focus))
        return box->isEditable();
    // For text on a board the focus widget is the view, so the scene is asked for its focus item.
    // Only a QGraphicsTextItem that is in an editable state counts as typing.
    if (auto *view = qobject_cast<QGraphicsView *>(focus)) {
        QGraphicsItem *item = view->scene() ? view->scene()->focusItem() : nullptr;
        if (auto *text = item ? item->toGraphicsObject() : nullptr) {
            if (auto *textItem = qobject_cast<QGraphicsTextItem *>(text))
                return textItem->textInteractionFlags() & Qt::TextEditable;
        }
    }
    return false;
}

} // namespace

// The key handler passes 0.9 to zoom out and 1.1 to zoom in. The document page has no case, so
// zoom keys do nothing there.
void MainFrame::zoomCurrentBoard(double factor)
{
    switch (appState().pageToken) {
    case IBaseFrame::SCANNER:
        m_scanner->board->scalex(factor, true);
        break;
    case IBaseFrame::VISUALIZER:
        m_visualizer->board->scalex(factor, true);
        break;
    case IBaseFrame::DOCCAMERA:
        m_doccamera->board->scalex(factor, true);
        break;
    default:
        break;
    }
}

// Passes false to doCaptureImage(), where captureOnPage() passes true. The pointers are not
// tested: pageToken must name a page that was built.
void MainFrame::captureOnCurrentPage()
{
    switch (appState().pageToken) {
    case IBaseFrame::SCANNER:
        m_scanner->doCaptureImage(false);
        break;
    case IBaseFrame::VISUALIZER:
        m_visualizer->doCaptureImage(false);
        break;
    case IBaseFrame::DOCCAMERA:
        m_doccamera->doCaptureImage(false);
        break;
    default:
        break;
    }
}

// Static, as the key hook needs no window. keyPressEvent() calls it as well, and keys other than
// these two have no effect.
void MainFrame::cameraKey(const QKeyEvent *event)
{
    if (event->key() == Qt::Key_F9)
        ICamera::instance()->synDeviceA3A4Info(false);
    else if (event->key() == Qt::Key_F10)
        ICamera::instance()->synDeviceA3A4Info(true);
}

void MainFrame::keyPressEvent(QKeyEvent *event)
{
    // Modifier bits and key codes do not overlap, so adding them joins them: Meta+Alt+5 is
    // 0x18000000 + 0x35 = 0x18000035.
    const QKeySequence sequence(int(event->modifiers()) + event->key());
    // Zoom keys do nothing while the user types into a text field.
    const bool typing = textFieldHasFocus();
    // A keypad minus carries the keypad modifier and so differs from plain "-" as a sequence; the
    // tests of the text and the key code catch it.
    if (!typing
        && (matches(sequence, { "Meta+Alt+Num+-", "Meta+Alt+-", "Meta+Alt+7", "-" })
            || event->text() == QLatin1String("-") || event->key() == Qt::Key_Minus)) {
        zoomCurrentBoard(0.9);
    } else if (!typing
               && (matches(sequence, { "Meta+Alt+Num++", "Meta+Alt+=", "Meta+Alt+6", "+" })
                   || event->text() == QLatin1String("+") || event->key() == Qt::Key_Plus)) {
        zoomCurrentBoard(1.1);
    } else if (matches(sequence, { "Meta+Alt+5" })
               || (appSettings().takePhotoHotkey != QLatin1String("Space")
                   && sequence.toString(QKeySequence::PortableText)
                       == appSettings().takePhotoHotkey)) {
        // Capture is not held back while the user types. A hotkey set to "Space" is not handled by
        // this branch; other hotkeys are compared in portable notation, such as "Ctrl+P".
        captureOnCurrentPage();
    }

    const bool german = systemLanguage() == QLocale::German;
    // Runs whether or not a branch above has already acted on the key.
    switch (event->key()) {
    case Qt::Key_Escape:
        if (appState().pageToken == IBaseFrame::DOCCAMERA)
            m_doccamera->ResetBoard();
        else if (appState().pageToken == IBaseFrame::VISUALIZER)
            m_visualizer->ResetBoard();
        break;
    case Qt::Key_BraceLeft:
    case Qt::Key_ssharp:
        if (german && !typing)
            zoomCurrentBoard(0.9);
        break;
    case Qt::Key_Shift:
        if (german && !typing)
            zoomCurrentBoard(1.1);
        break;
    // F9 and F10 have no case of their own and arrive here.
    default:
        cameraKey(event);
        break;
    }
    qCDebug(lcFrame) << "key: " << sequence << event->key() << (german ? "true" : "false");
    QWidget::keyPressEvent(event);
}
