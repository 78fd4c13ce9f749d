/*
 * Checks the permission queries, the USB watcher and the helper that makes a window frameless.
 * Both watcher tests install a device source factory before constructing IMacUsbDevice, because
 * the watcher asks that factory for its source, and then record connectionChanged with a signal
 * spy. One hands notification texts to the watcher directly, the other raises events on the fake
 * source.
 */
#include "app/imachelper.h"
#include "platform/ideviceevents.h"

#include <QSignalSpy>
#include <QTest>

class TestIMacHelper : public QObject
{
    Q_OBJECT
private slots:
    void permissionsGranted()
    {
        QVERIFY(isValidCameraPermission());
        QVERIFY(isValidMicrophonePermission());
        QVERIFY(isValidRecordscreenPermission());
    }

    // Device names from notification texts: "pid:vid" from the last bracket pair.
    void notificationNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("avfoundation");
        QTest::addColumn<QString>("name"); // empty: nothing emitted
        // clang-format off
        QTest::newRow("camera")            << "video device [046d0825]"            << false << "0825:046d";
        QTest::newRow("same with flag")    << "video device [046d0825]"            << true  << "0825:046d";
        // The id is cut in half and the halves swapped: 1234ABCD becomes abcd:1234, in lower case
        // and without the 0x. Neither the earlier [x] nor the text after the last bracket has a
        // say.
        QTest::newRow("last bracket pair") << "usb [x] cam [0x1234ABCD] tail"       << false << "abcd:1234";
        QTest::newRow("no brackets")       << "camera 046d0825"                     << false << "0825:046d";
        // A readable id is not enough: texts naming the audio engine must emit nothing, whatever
        // their case.
        QTest::newRow("audio engine")      << "AppleUSBAudioEngine:foo [046d0825]"  << false << "";
        QTest::newRow("audio any case")    << "appleusbaudioengine [046d0825]"      << false << "";
        // clang-format on
    }
    void notificationNames()
    {
        QFETCH(QString, text);
        QFETCH(bool, avfoundation);
        QFETCH(QString, name);
        IDeviceEventSource::setFactory(
            [](QObject *parent) { return new IFakeDeviceSource(parent); });
        IMacUsbDevice watcher;
        watcher.setUseAVFoundation(avfoundation);
        QSignalSpy spy(&watcher, &IMacUsbDevice::connectionChanged);
        watcher.deviceConnectedNotification(false, text);
        // Returning here keeps spy.at(0) from being read on an empty list.
        if (name.isEmpty()) {
            QCOMPARE(spy.count(), 0);
            return;
        }
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toBool(), false);
        QCOMPARE(spy.at(0).at(1).toString(), name);
    }

    // Events of the device source arrive as connectionChanged with the ids as "pid:vid".
    void sourceEvents()
    {
        IFakeDeviceSource *source = nullptr;
        IDeviceEventSource::setFactory(
            [&source](QObject *parent) { return source = new IFakeDeviceSource(parent); });
        IMacUsbDevice watcher;
        // The factory has to have run inside the watcher's constructor, or there is no source to
        // raise events on.
        QVERIFY(source);
        QSignalSpy spy(&watcher, &IMacUsbDevice::connectionChanged);
        source->raise(true, "046d", "0825");
        source->raise(false, "1bcf", "2c99");
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0), QList<QVariant>({ true, "0825:046d" }));
        QCOMPARE(spy.at(1), QList<QVariant>({ false, "2c99:1bcf" }));
    }

    void framelessFlag()
    {
        QWidget widget;
        // Shown first because Qt hides a widget when its window flags are set; the helper has to
        // leave it visible again.
        widget.show();
        setFramelessWindowHintForMac(&widget);
        QVERIFY(widget.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(widget.isVisible());
    }
};

QTEST_MAIN(TestIMacHelper)
#include "tst_imachelper.moc"
