// Rounded translucent windows on a real X server (Xvfb): without a compositing manager their
// corners must show what lies beneath, not black; with one they carry no mask.

#include "app/iglobals.h"
#include "kit/icustomwidget.h"
#include "kit/itimemsgbox.h"

#include <QScreen>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>

namespace {

// Plays a compositing manager for as long as it lives: owns the selection _NET_WM_CM_S0.
class FakeCompositor
{
public:
    FakeCompositor()
    {
        m_c = xcb_connect(nullptr, nullptr);
        const xcb_setup_t *setup = xcb_get_setup(m_c);
        xcb_screen_t *screen = xcb_setup_roots_iterator(setup).data;
        m_window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const char name[] = "_NET_WM_CM_S0";
        xcb_intern_atom_reply_t *atom
            = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, sizeof name - 1, name), nullptr);
        xcb_set_selection_owner(m_c, m_window, atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
        sync();
    }
    ~FakeCompositor() { xcb_disconnect(m_c); }

private:
    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    xcb_connection_t *m_c;
    xcb_window_t m_window;
};

} // namespace

class TestRoundedWindows : public QObject
{
    Q_OBJECT

    QWidget *m_backdrop = nullptr;

    // What the screen shows at a window's point.
    static QColor onScreen(QWidget *window, QPoint local)
    {
        const QPoint global = window->mapToGlobal(local);
        const QImage image = QGuiApplication::primaryScreen()
                                 ->grabWindow(0, global.x(), global.y(), 1, 1)
                                 .toImage();
        return image.pixelColor(0, 0);
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        computeScreenScaleFactors(1920, 1080);
        // A white window under the ones tested.
        m_backdrop = new QWidget;
        m_backdrop->setWindowFlags(Qt::FramelessWindowHint);
        m_backdrop->setStyleSheet(QStringLiteral("background:white;"));
        m_backdrop->setGeometry(QGuiApplication::primaryScreen()->geometry());
        m_backdrop->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_backdrop));
    }

    void cornersShowWhatLiesBeneath_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("compositor");
        for (const bool compositor : { false, true }) {
            for (const char *kind : { "titled dialog", "plain dialog", "toast on top" })
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(
                    QLatin1String(kind), compositor ? "compositor" : "no compositor")))
                    << QString::fromLatin1(kind) << compositor;
        }
    }

    void cornersShowWhatLiesBeneath()
    {
        QFETCH(QString, kind);
        QFETCH(bool, compositor);
        std::unique_ptr<FakeCompositor> fake(compositor ? new FakeCompositor : nullptr);
        std::unique_ptr<QWidget> owned;
        QWidget *window = nullptr;
        if (kind == QLatin1String("toast on top")) {
            ITimeMsgBox::instanceTop()->showMessageBoxForTop(QStringLiteral("A notice on top"));
            window = ITimeMsgBox::instanceTop();
        } else {
            auto *dialog = new ICustomWidget(
                kind == QLatin1String("titled dialog") ? QStringLiteral("Title") : QString(),
                m_backdrop);
            dialog->setBackgroundColor(QColor(242, 242, 242));
            dialog->resize(300, 200);
            dialog->move(m_backdrop->mapToGlobal(QPoint(100, 100)));
            dialog->show();
            owned.reset(dialog);
            window = dialog;
        }
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTest::qWait(100);
        if (compositor) {
            // Drawn for a compositor to blend: the whole window, no mask.
            QVERIFY(window->mask().isEmpty());
        } else {
            const QColor corner = onScreen(window, QPoint(0, 0));
            QVERIFY2(corner == Qt::white, qPrintable(corner.name()));
            // The body itself is inside the mask.
            QVERIFY(window->mask().contains(QPoint(window->width() / 2, window->height() / 2)));
            QVERIFY(window->mask().contains(QPoint(window->width() / 2, 0)));
        }
        window->hide();
    }

    // A bordered dialog without a compositor: its border runs on round its cut corners.
    void borderStaysWholeAtCorners()
    {
        ICustomWidget dialog(QStringLiteral("Title"), m_backdrop);
        dialog.setBackgroundColor(QColor(242, 242, 242));
        dialog.setBorder(2, QColor(44, 48, 61));
        dialog.resize(300, 200);
        dialog.move(m_backdrop->mapToGlobal(QPoint(100, 100)));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(100);
        // From the bottom corners inwards along the diagonal the border's dark colour shows
        // before the light body; cut off with the corner, only the body would.
        for (const bool right : { false, true }) {
            QColor darkest = Qt::white;
            for (int i = 0; i < 12; ++i) {
                const QColor c = onScreen(
                    &dialog, QPoint(right ? dialog.width() - 1 - i : i, dialog.height() - 1 - i));
                if (c.lightness() < darkest.lightness())
                    darkest = c;
            }
            QVERIFY2(darkest.lightness() < 180, qPrintable(darkest.name()));
        }
    }

    void cleanupTestCase() { delete m_backdrop; }
};

QTEST_MAIN(TestRoundedWindows)

#include "tst_roundedwindows.moc"
