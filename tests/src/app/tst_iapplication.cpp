/*
 * Tests the application as it runs for real, not as separate parts. The entry point redirects the
 * home folder, builds the application and queues the test run as an event, so the tests start with
 * the main window, the services and the Visualizer's board already up. They share that one
 * application and its settings file, so a value one test sets is still there for the next. Because
 * the tests run inside an event handler, queued work only happens when a test waits or processes
 * events itself.
 */
#include "../testhome.h"
#include "../testtime.h"
#include "app/iinifile.h"
#include "board/iboard.h"
#include "board/iboardservice.h"
#include "board/iboardstate.h"
#include "customui/visualizer/ivisualizer.h"
#include "kit/itimemsgbox.h"
#include "service/iconfigureservice.h"
#include "shell/iapplication.h"
#include "shell/mainframe.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

// The real start: the application builds its main window and starts the services, then the
// tests run inside its event loop.
class TestIApplication : public QObject
{
    Q_OBJECT
public:
    explicit TestIApplication(IApplication *app)
        : m_app(app)
    {
    }

private slots:
    // Both services know the application; the board service drives the Visualizer page's board.
    void servicesInitialised()
    {
        QVERIFY(m_app->mainFrame());
        IBoard *board = m_app->visualizer()->board;
        QVERIFY(board);
        // The casts give both pointers one type, which the braced list needs.
        for (IService *service : { static_cast<IService *>(IConfigureService::instance()),
                                   static_cast<IService *>(IBoardService::instance()) })
            QCOMPARE(service->app(), static_cast<ISingleApplication *>(m_app));
        QCOMPARE(IBoardService::instance()->board(), board);
    }

    // Pen, eraser and resolution setters reach the board and the file.
    void settersReachTheBoard_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("value");
        // What the board reports back; it differs from the value given to the setter where the two
        // use different scales.
        QTest::addColumn<int>("onBoard");
        QTest::addColumn<QString>("key");
        // clang-format off
        QTest::newRow("thickness")    << "thickness"    << 9   << 9   << "pencil/thickness";
        // 50 on the setting's scale is 127 on the board, as 50 * 255 / 100 gives in whole numbers;
        // the file keeps 50.
        QTest::newRow("transparency") << "transparent"  << 50  << 127 << "pencil/transparent";
        QTest::newRow("line style")   << "linestyle"    << 3   << 3   << "pencil/linestyle";
        QTest::newRow("eraser")       << "erase"        << 40  << 40  << "erase/size";
        QTest::newRow("colour")       << "color"        << 0x123456 << 0x123456 << "pencil/color";
        QTest::newRow("resolution")   << "resolution"   << 1280 << 1280 << "cameraresolution/width";
        // clang-format on
    }
    void settersReachTheBoard()
    {
        QFETCH(QString, setting);
        QFETCH(int, value);
        QFETCH(int, onBoard);
        QFETCH(QString, key);
        IConfigureService *service = IConfigureService::instance();
        IBoard *board = m_app->visualizer()->board;
        int got = -1;
        // The file holds the value as given, except for the colour, whose branch replaces this.
        QVariant stored = value;
        if (setting == "thickness") {
            service->setPenciThickness(value);
            got = int(board->boardState()->inkThickness());
        } else if (setting == "transparent") {
            service->setPencilTransparent(value);
            got = board->boardState()->inkOpacity();
        } else if (setting == "linestyle") {
            service->setPencilLinestyle(value);
            got = int(board->boardState()->inkLineStyle());
        } else if (setting == "erase") {
            service->setEraseSize(value);
            got = int(board->boardState()->pointEraserSize().width());
        } else if (setting == "color") {
            service->setPencilColor(QColor(QRgb(value)));
            // A QColor made from a QRgb is opaque, so rgb() gives 0xff123456 here and the mask
            // leaves 0x123456.
            got = int(board->boardState()->inkColor().rgb() & 0xffffff);
            // The file keeps the colour as text, "#123456".
            stored = QColor(QRgb(value)).name();
        } else {
            // Taken for a setting name that no branch above matches. Only the width varies and is
            // compared.
            service->setCameraResolution({ QSize(value, 720), QSize(value, 720), 30 });
            got = int(board->cameraResolution().width());
        }
        QCOMPARE(got, onBoard);
        QCOMPARE(service->readValue(key).toString(), stored.toString());
    }

    // Every mouse press, move and release is announced before it is delivered.
    void mouseSignals()
    {
        QWidget target;
        target.resize(100, 100);
        target.show();
        QVERIFY(QTest::qWaitForWindowExposed(&target));
        QStringList seen;
        // Makes one slot for each signal. The name is copied because the outer call has ended by
        // the time the slot runs.
        auto record = [&seen](const char *name) {
            return [&seen, name](QMouseEvent *event) {
                seen << QString("%1 %2,%3").arg(name).arg(event->pos().x()).arg(event->pos().y());
            };
        };
        // Kept so they can be cut before this method returns: the slots write to a local list,
        // while the application and this object live on.
        QList<QMetaObject::Connection> connections {
            connect(m_app, &IApplication::sgGMousePressEvent, this, record("press")),
            connect(m_app, &IApplication::sgGMouseMoveEvent, this, record("move")),
            connect(m_app, &IApplication::sgGMouseReleaseEvent, this, record("release"))
        };
        QTest::mousePress(&target, Qt::LeftButton, {}, QPoint(10, 20));
        // A drag as Qt reports it: no button changed, the left one still held.
        QMouseEvent move(QEvent::MouseMove, QPointF(30, 40), target.mapToGlobal(QPoint(30, 40)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &move);
        QTest::mouseRelease(&target, Qt::LeftButton, {}, QPoint(30, 40));
        for (const auto &c : connections)
            disconnect(c);
        // Comparing with a list of one entry checks the position and also that the signal came
        // just once.
        QCOMPARE(seen.filter("press"), QStringList { "press 10,20" });
        QCOMPARE(seen.filter("move"), QStringList { "move 30,40" });
        QCOMPARE(seen.filter("release"), QStringList { "release 30,40" });
    }

    // A setting that can't be saved while the window is up is said in a toast, once.
    void unsavedSettingSaidOnce()
    {
        IConfigureService *service = IConfigureService::instance();
        service->takeNotices();
        QFile::remove(iniFilePath());
        // A folder at the settings file's path makes every write of that file fail.
        QVERIFY(QDir().mkpath(iniFilePath()));
        // Hidden first, so that seeing it below means it was shown anew.
        ITimeMsgBox::instance()->hide();
        service->setPhotoFormat("png");
        QTRY_VERIFY_WITH_TIMEOUT(ITimeMsgBox::instance()->isVisible(), kHangMs);
        QCOMPARE(ITimeMsgBox::instance()->parentWidget(), m_app->mainFrame());
        const QString text = ITimeMsgBox::instance()->findChild<QLabel *>()->text();
        QVERIFY2(text.contains("Settings cannot be saved") && text.contains(iniFilePath()),
                 qPrintable(text));
        ITimeMsgBox::instance()->hide();
        // A second save that fails in the same way; the events are processed so that a repeated
        // toast would have its chance to show.
        service->setPhotoFormat("bmp");
        QCoreApplication::processEvents();
        QVERIFY(!ITimeMsgBox::instance()->isVisible());
        // Frees the path, so that the settings file can be written again.
        QDir(iniFilePath()).removeRecursively();
    }

private:
    // Not owned. The entry point declares the application first, so it outlives this object.
    IApplication *m_app;
};

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // Must come before the application is built, or its start would work on the user's own
    // settings.
    useTemporaryHome(home);
    IApplication app(QStringLiteral("TestIApplication"), argc, argv);
    if (app.isRunning())
        return 2;
    TestIApplication test(&app);
    // Fires once exec() has started the event loop. The test result is passed to exit(), comes
    // back from exec() and becomes the process's exit code.
    QTimer::singleShot(0, &app, [&] { app.exit(QTest::qExec(&test, argc, argv)); });
    return app.exec();
}

#include "tst_iapplication.moc"
