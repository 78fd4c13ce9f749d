/*
 * Runs the permission dialog twice on one object, first for the microphone and then for the row's
 * permission, and checks that text, button and button width follow the second call. Each run is
 * ended by a queued click on the settings button.
 */
#include "app/iglobals.h"
#include "kit/iitoolbutton.h"
#include "shell/imacospermissionbox.h"

#include <QLabel>
#include <QLayout>
#include <QTest>
#include <QTimer>

class TestIMacosPermissionBox : public QObject
{
    Q_OBJECT
private slots:
    void showAndAccept_data()
    {
        QTest::addColumn<int>("permission");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("button");
        QTest::newRow("microphone")
            << 0 << "The application requires microphone access to record the audio."
            << "Microphone Preferences...";
        QTest::newRow("screen recording")
            << 1 << "The application requires Screen Recording access to record the video."
            << "Screen Recording Preferences...";
    }
    void showAndAccept()
    {
        QFETCH(int, permission);
        QFETCH(QString, message);
        QFETCH(QString, button);
        IGSQUARERATE = 1.0;
        IMacosPermissionBox box;
        QVERIFY(box.minimumWidth() >= 350 && box.minimumHeight() >= 150);
        QCOMPARE(box.layout()->contentsMargins(), QMargins(20, 20, 20, 20));
        // Shown for the microphone first: a later show replaces both texts.
        QTimer::singleShot(0, &box, [&box] { box.settingsButton()->click(); });
        // The call returns only when the dialog finishes, so the click is queued beforehand and
        // fires inside the dialog's own event loop.
        QCOMPARE(box.showPermissionBox(IMacosPermissionBox::Microphone), int(QDialog::Accepted));
        const int narrow = box.settingsButton()->width();
        QTimer::singleShot(0, &box, [&box] { box.settingsButton()->click(); });
        QCOMPARE(box.showPermissionBox(IMacosPermissionBox::MacosPermission(permission)),
                 int(QDialog::Accepted));
        QCOMPARE(box.messageLabel()->text(), message);
        QCOMPARE(box.settingsButton()->text(), button);
        // The width follows the text: a label 150 pixels wide needs a button of 170.
        QCOMPARE(box.settingsButton()->width(),
                 20 + QFontMetrics(box.settingsButton()->font()).horizontalAdvance(button));
        // Only this row changes the label between the two runs; for the microphone the width stays
        // equal.
        if (permission == 1)
            QVERIFY(box.settingsButton()->width() > narrow);
    }
};

QTEST_MAIN(TestIMacosPermissionBox)
#include "tst_imacospermissionbox.moc"
