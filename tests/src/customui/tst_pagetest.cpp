/*
 * Checks the helpers the page tests build on against the running main window: its size and
 * settings, simulated cameras, modal dialogs, toasts and scenario folders. The slots run in
 * declared order in one process and share the camera set, so a slot that changes the set has to
 * restore it for the next.
 */
#include "pagetest.h"

#include "camera/icamera.h"
#include "kit/imsgbox.h"
#include "kit/itimemsgbox.h"
#include "platform/ideviceevents.h"
#include "service/iconfigureservice.h"
#include "shell/mainframe.h"

#include <QDialog>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

// The page-test fixture itself: what the page tests rely on.
class TestPageTest : public QObject
{
    Q_OBJECT
private slots:
    void windowAndFolders()
    {
        QCOMPARE(pagetest::frame()->size(), QSize(1920, 1080));
        QVERIFY(pagetest::frame()->isVisible());
        // The settings hold the folders with a trailing slash, the helpers return them without
        // one.
        QCOMPARE(appSettings().photoPath, pagetest::photoFolder() + '/');
        QCOMPARE(appSettings().documentPath, pagetest::documentFolder() + '/');
        QVERIFY(!appSettings().takePhotoSound);
        QVERIFY(QDir::homePath().startsWith(pagetest::home()));
    }

    void camerasPlugAndUnplug()
    {
        QSignalSpy events(pagetest::devices(), &IDeviceEventSource::sgDeviceEvent);
        // The ids are written unevenly on purpose of the check below: FFFF and a01 are reported as
        // ffff and 0a01, lower case and padded to four digits.
        pagetest::plug("b", "name=Scanner\nvid=FFFF\npid=a01\nscanner=true\n");
        QCOMPARE(ICamera::instance()->validCompanyCameras().size(), 2);
        pagetest::unplug("b");
        QCOMPARE(ICamera::instance()->validCompanyCameras().size(), 1);
        QCOMPARE(events.size(), 2);
        QCOMPARE(events[0], (QList<QVariant> { true, "ffff", "0a01" }));
        QCOMPARE(events[1], (QList<QVariant> { false, "ffff", "0a01" }));
        pagetest::unplug(pagetest::kDefaultGroup);
        QVERIFY(ICamera::instance()->validCompanyCameras().isEmpty());
        QCOMPARE(events[2], (QList<QVariant> { false, "ffff", "0001" }));
        // Puts the default camera back for framesArrive; the event count staying at 3 shows that
        // setCameras, unlike plug and unplug, reports no device event.
        pagetest::setCameras({ { pagetest::kDefaultGroup, pagetest::kDefaultCamera } });
        QCOMPARE(events.size(), 3);
        QCOMPARE(ICamera::instance()->validCompanyCameras().size(), 1);
    }

    void framesArrive()
    {
        QList<ICameraInfo> cameras = ICamera::instance()->validCompanyCameras();
        QVERIFY(!cameras.isEmpty());
        cameras[0].resolution.size = QSize(640, 480);
        QVERIFY(ICamera::instance()->openCamera(cameras[0], false, false));
        QVERIFY(pagetest::waitForFrames(3));
        QVERIFY(ICamera::instance()->closeCamera());
    }

    void modalAnsweredAndToastRead()
    {
        QWidget *seen = nullptr;
        // Set up before showMsg, which returns only once the dialog is closed; accepting it here
        // is what lets the test go on.
        pagetest::answerModal([&](QWidget *dialog) {
            seen = dialog;
            static_cast<QDialog *>(dialog)->accept();
        });
        IMsgBox::showMsg("Proceed?", pagetest::frame());
        QVERIFY(seen);
        QVERIFY(!pagetest::modalDialog());

        pagetest::clearToast();
        QVERIFY(pagetest::toast().isEmpty());
        ITimeMsgBox::instance()->showMessageBox("Saved", QPoint(-1000, -1000));
        QCOMPARE(pagetest::toast(), QString("Saved"));
    }

    void scenarioFolderStartsEmpty()
    {
        const QString first = pagetest::scenarioFolder("pagetest", "empty");
        // The temporary QFile closes at the end of this statement, so no open handle is left when
        // the second call empties the folder.
        QFile(first + "/left.txt").open(QIODevice::WriteOnly);
        const QString again = pagetest::scenarioFolder("pagetest", "empty");
        QCOMPARE(again, first);
        QVERIFY(QDir(again).isEmpty());
    }
};

PAGETEST_MAIN(TestPageTest)

#include "tst_pagetest.moc"
