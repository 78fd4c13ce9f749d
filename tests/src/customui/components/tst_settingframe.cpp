// The settings dialog on a real main window: General and Format pages, the hotkey capture,
// the storage and naming page and the watermark page. Questions and the folder dialog are
// answered through the dialog's seams; modal dialogs from a timer.

#include "../../testhome.h"
#include "../../testtime.h"
#include "app/iglobals.h"
#include "app/iinifile.h"
#include "customui/components/ihotkeysetting.h"
#include "customui/components/iimglist.h"
#include "customui/components/isettingframe.h"
#include "customui/components/islider.h"
#include "customui/components/iswitchbutton.h"
#include "customui/document/idocument.h"
#include "kit/icolordialog.h"
#include "kit/iicolorbutton.h"
#include "kit/iitoolbutton.h"
#include "pipeline/iimagetansformthread.h"
#include "service/iconfigureservice.h"
#include "shell/mainframe.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs action on the modal widget that the next exec() shows.
void whenModal(std::function<void(QWidget *)> action)
{
    // The zero timer fires in the next event loop that runs, normally the one of the dialog's
    // exec(), so this must be called before the dialog is opened. It then waits until a modal
    // widget is active. The action has to close the dialog, or the call that opened it does not
    // return. The action itself is copied, but whatever it captures by reference must live until
    // then.
    QTimer::singleShot(0, [action] {
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget(), kHangMs);
        action(QApplication::activeModalWidget());
    });
}

} // namespace

// One main window serves all tests, while each test gets a new dialog. The dialog asks its
// questions through askUser and chooseFolder, which init() replaces with functions that note the
// call in m_asked and return m_answer or m_folder. Tests then check the stored settings, the
// widgets and the order of the notes.
class TestSettingFrame : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The temporary home and the camera variable must be in place before the main window is
        // built, since it works with both from its construction on.
        useTemporaryHome(m_home);
        qputenv("PALLARIX_SYNTHETIC_CAMERA", "1");
        // A rate of 1.0 leaves sizes unscaled.
        IGSQUARERATE = 1.0;
        m_frame = new MainFrame(nullptr);
        IConfigureService::instance()->set(&ISettings::langId, "1033");
        m_frame->resize(1200, 800);
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame));
    }
    void init()
    {
        // The settings service outlives a test, so the values that other tests change are put back
        // before the dialog is built from them. m_answer and m_folder are not reset: a test that
        // leads to a question sets its own.
        IConfigureService::instance()->set(&ISettings::photoFormat, "jpg");
        IConfigureService::instance()->set(&ISettings::jpegQuality, 100);
        IConfigureService::instance()->set(&ISettings::dpi, 275);
        IConfigureService::instance()->set(&ISettings::fileName, "img");
        IConfigureService::instance()->set(&ISettings::fileNum, 1);
        IConfigureService::instance()->set(&ISettings::fileNumLength, 4);
        IConfigureService::instance()->set(&ISettings::fileNumOffset, 1);
        m_asked.clear();
        m_dialog = new ISettingFrame(nullptr, m_frame);
        // The "ask:" prefix and the plain "choose" let one list show in which order the question
        // and the folder dialog came.
        m_dialog->askUser = [this](const QString &text, IMsgBox::_ButtonsType) {
            m_asked << "ask:" + text;
            return m_answer;
        };
        m_dialog->chooseFolder = [this] {
            m_asked << "choose";
            return m_folder;
        };
    }
    void cleanup()
    {
        // A test that deletes the dialog itself puts a new one in m_dialog, so the pointer is
        // valid here.
        delete m_dialog;
        m_dialog = nullptr;
    }
    void cleanupTestCase() { delete m_frame; }

    // A stored "jpeg" shows "png" and keeps the setting until a format is clicked.
    void formats()
    {
        // The dialog takes over the settings when it is built, so it is rebuilt after they have
        // been changed. The new one has no replaced askUser or chooseFolder, so a test doing this
        // must not run into a question.
        delete m_dialog;
        IConfigureService::instance()->set(&ISettings::photoFormat, "jpeg");
        IConfigureService::instance()->set(&ISettings::videoFormat, "MKV");
        m_dialog = new ISettingFrame(nullptr, m_frame);
        // Buttons are looked up by id. In this test 6 is png, 8 tiff and 13 mov, while 10 is the
        // one shown for the stored "MKV".
        QVERIFY(m_dialog->button(6)->isChecked());
        QVERIFY(m_dialog->button(10)->isChecked());
        // Building the dialog must not write the shown format back over the stored one.
        QCOMPARE(appSettings().photoFormat, QString("jpeg"));
        m_dialog->button(8)->click();
        QCOMPARE(appSettings().photoFormat, QString("tiff"));
        m_dialog->button(13)->click();
        QCOMPARE(appSettings().videoFormat, QString("mov"));
        m_dialog->button(2)->click();
        QVERIFY(appSettings().takePhotoSound);
        m_dialog->button(5)->click();
        // Button 5 stands for the value 2; opensOnGeneral() checks the pair of button 4 and value
        // 1.
        QCOMPARE(appSettings().backupPhoto, 2);
    }

    void qualityPresets()
    {
        delete m_dialog;
        IConfigureService::instance()->set(&ISettings::jpegQuality, 50);
        m_dialog = new ISettingFrame(nullptr, m_frame);
        ICustomSlider *quality = m_dialog->qualitySlider();
        QCOMPARE(quality->value(), 50);
        // A dialog opened on a stored 50 shows the matching preset as checked.
        QVERIFY(m_dialog->button(15)->isChecked());
        // Moves away and back, so the value ends at 50 again, the one preset 15 stands for.
        quality->setValue(40, true, true);
        quality->setValue(50, true, true);
        QCOMPARE(appSettings().jpegQuality, 50);
        // Once the slider has been moved no preset stays checked, even though the value equals one
        // of them.
        for (int id : { 14, 15, 16 })
            QVERIFY(!m_dialog->button(id)->isChecked());
        // Buttons 14, 15 and 16 stand for 1, 50 and 100. They can all be unchecked by the slider,
        // yet clicking a checked one must not uncheck it.
        for (int repeat = 0; repeat < 2; ++repeat) { // a second click keeps it checked
            m_dialog->button(14)->click();
            QCOMPARE(appSettings().jpegQuality, 1);
            QCOMPARE(quality->value(), 1);
            QVERIFY(m_dialog->button(14)->isChecked());
            QVERIFY(!m_dialog->button(15)->isChecked());
            QVERIFY(!m_dialog->button(16)->isChecked());
        }
        m_dialog->button(16)->click();
        QCOMPARE(appSettings().jpegQuality, 100);
    }

    // An emptied DPI field stores nothing; three characters at most.
    void dpiField()
    {
        QLineEdit *dpi = m_dialog->dpiEdit();
        // Emptied by the program here and by the Delete key further down; in both cases the last
        // stored number must stay, first the 275 from init(), then 300.
        dpi->clear();
        QCOMPARE(appSettings().dpi, 275);
        // The fourth character is refused, so the typed 3000 leaves 300 in the field and in the
        // settings.
        QTest::keyClicks(dpi, "3000");
        QCOMPARE(dpi->text(), QString("300"));
        QCOMPARE(appSettings().dpi, 300);
        dpi->selectAll();
        QTest::keyClick(dpi, Qt::Key_Delete);
        QCOMPARE(appSettings().dpi, 300);
    }

    // Every opening shows the General tab, centred on the main window.
    void opensOnGeneral()
    {
        // Starts from another tab, since on a new dialog the return to General would prove
        // nothing.
        m_dialog->tab(3)->click();
        QCOMPARE(m_dialog->pageStack()->currentIndex(), 3);
        // Changed after the dialog was built, so the checks on button 4 and the folder field show
        // that opening reads the settings again.
        IConfigureService::instance()->set(&ISettings::backupPhoto, 1);
        IConfigureService::instance()->set(&ISettings::documentPath,
                                           m_home.filePath("documents") + "/");
        // Still -1 if the modal action never ran, which the comparison after the call would catch.
        int page = -1;
        whenModal([&](QWidget *modal) {
            page = m_dialog->pageStack()->currentIndex();
            QVERIFY(m_dialog->tab(0)->isChecked());
            QVERIFY(m_dialog->button(4)->isChecked());
            QCOMPARE(m_dialog->folderEdit(2)->text(), appSettings().documentPath);
            modal->close();
        });
        // Runs the dialog and returns once the action above has closed it.
        m_dialog->setFrameVisible(true);
        QCOMPARE(page, 0);
        // The main window was resized to 1200, so a dialog 800 wide would stand 200 pixels right
        // of its left edge.
        QCOMPARE(m_dialog->pos().x(),
                 m_frame->pos().x() + (m_frame->width() - m_dialog->width()) / 2);
    }

    // The same language asks nothing; Cancel puts the box back without a second question.
    void languageCancel()
    {
        auto *box = m_dialog->findChild<QComboBox *>("languageBox");
        QVERIFY(box);
        QCOMPARE(box->currentData().toString(), appSettings().langId);
        m_answer = QMessageBox::Cancel;
        // Setting the index a combo box already has emits no change signal, so no question may
        // come.
        box->setCurrentIndex(box->currentIndex());
        QVERIFY(m_asked.isEmpty());
        const QString before = appSettings().langId;
        // Picks a different entry whichever one is current.
        box->setCurrentIndex(box->currentIndex() == 0 ? 1 : 0);
        // The list holds exactly one question: putting the old language back also changes the
        // index, and that must not ask again.
        QCOMPARE(m_asked,
                 QStringList({ "ask:Restart the software, to activate the language setting." }));
        QCOMPARE(box->currentData().toString(), before);
        QCOMPARE(appSettings().langId, before);
    }

    void hotkeyKeys_data()
    {
        // Key and modifiers travel as plain integers and are turned back into Qt types in
        // hotkeyKeys().
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<QString>("shown");
        const int none = Qt::NoModifier;
        QTest::newRow("shift A") << int(Qt::Key_A) << int(Qt::ShiftModifier) << false << "Shift+A";
        QTest::newRow("F5") << int(Qt::Key_F5) << none << false << "F5";
        QTest::newRow("space") << int(Qt::Key_Space) << none << false << "Space";
        // The key code is the same as for the ordinary 5; the keypad modifier is what makes it
        // "Num+5".
        QTest::newRow("keypad 5") << int(Qt::Key_5) << int(Qt::KeypadModifier) << false << "Num+5";
        QTest::newRow("ctrl alt 9") << int(Qt::Key_9) << int(Qt::ControlModifier | Qt::AltModifier)
                                    << false << "Ctrl+Alt+9";
        // From here on the keys are refused. hotkeyKeys() starts from "Space", so an unchanged
        // "Space" is the expected result.
        QTest::newRow("auto-repeat") << int(Qt::Key_B) << none << true << "Space";
        QTest::newRow("return") << int(Qt::Key_Return) << none << false << "Space";
        QTest::newRow("arrow") << int(Qt::Key_Left) << none << false << "Space";
        QTest::newRow("F13") << int(Qt::Key_F13) << none << false << "Space";
    }
    void hotkeyKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, repeat);
        QFETCH(QString, shown);
        IHotkeySetting setting;
        setting.setHotkeyText("Space");
        // Built by hand so that the auto-repeat flag can be set, and sent synchronously, so the
        // text can be read on the next line.
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), repeat);
        QApplication::sendEvent(&setting, &press);
        QCOMPARE(setting.hotkeyText(), shown);
    }

    // Through the field: Confirm writes application.ini, Cancel and Escape store nothing.
    void hotkeyDialog()
    {
        IConfigureService::instance()->set(&ISettings::takePhotoHotkey, "Space");
        IHotkeyLineedit *field = m_dialog->hotkeyEdit();
        // A new key is pressed before Escape, so the test shows that a captured combination is
        // dropped and not merely that nothing was entered.
        whenModal([](QWidget *modal) {
            QTest::keyClick(modal, Qt::Key_F7, Qt::ShiftModifier);
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        // The click opens the capture dialog and comes back after it has closed, which is why the
        // action is queued first.
        QTest::mouseClick(field, Qt::LeftButton);
        QCOMPARE(appSettings().takePhotoHotkey, QString("Space"));
        QCOMPARE(field->text(), QString("Space"));

        whenModal([](QWidget *modal) {
            QTest::keyClick(modal, Qt::Key_G);
            // Button 1 cancels and button 0, used in the third run, confirms.
            qobject_cast<IHotkeySetting *>(modal)->button(1)->click();
        });
        QTest::mouseClick(field, Qt::LeftButton);
        QCOMPARE(appSettings().takePhotoHotkey, QString("Space"));

        whenModal([](QWidget *modal) {
            auto *setting = qobject_cast<IHotkeySetting *>(modal);
            QCOMPARE(setting->hotkeyText(),
                     QString("Space")); // each run starts from the stored one
            QTest::keyClick(modal, Qt::Key_K, Qt::ControlModifier);
            setting->button(0)->click();
        });
        QTest::mouseClick(field, Qt::LeftButton);
        QCOMPARE(appSettings().takePhotoHotkey, QString("Ctrl+K"));
        QCOMPARE(field->text(), QString("Ctrl+K"));
        // Looks in the file itself, so a value held by the service alone would not be enough.
        QCOMPARE(
            QSettings(iniFilePath(), QSettings::IniFormat).value("hotkey/take_photo").toString(),
            QString("Ctrl+K"));
        QVERIFY(m_dialog->hotkeySetting());
    }

    void naming_data()
    {
        QTest::addColumn<QStringList>("typed"); // prefix, start, length, increment
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QStringList>("afterClose"); // the four fields
        QTest::addColumn<int>(
            "counter"); // IConfigureService::instance()->fileCurrentNum() after close
        // The full-width comma that separates the three sample names in the preview.
        const QChar c(0xFF0C);
        // clang-format off
        QTest::newRow("defaults") << QStringList{"img", "1", "4", "1"}
            << QString("img0001.jpg%1img0002.jpg%1img0003.jpg...").arg(c)
            << QStringList{"img", "1", "4", "1"} << 57;
        // A length of 2 keeps the last two digits of 12345. The start thus changes from the stored
        // 1 to 45, and the counter follows it.
        QTest::newRow("start cut to its last digits") << QStringList{"img", "12345", "2", "1"}
            << QString("img45.jpg%1img46.jpg%1img47.jpg...").arg(c)
            << QStringList{"img", "45", "2", "1"} << 45;
        // Without input the preview has no prefix, no padding and no step, so it shows 0 three
        // times. Closing brings back the defaults, and as the start is then the stored 1, the
        // counter stays.
        QTest::newRow("emptied fields") << QStringList{"", "", "", ""}
            << QStringList{"0.jpg", "0.jpg", "0.jpg..."}.join(c)
            << QStringList{"img", "1", "4", "1"} << 57;
        // A negative step counts down: 200 - 99 = 101, then 101 - 99 = 2, which the length of 3
        // pads to 002.
        QTest::newRow("falling numbers") << QStringList{"ab-c", "200", "3", "-99"}
            << QString("ab-c200.jpg%1ab-c101.jpg%1ab-c002.jpg...").arg(c)
            << QStringList{"ab-c", "200", "3", "-99"} << 200;
        // Changing the prefix, length and step without touching the start must not move the
        // counter.
        QTest::newRow("unchanged start, new length") << QStringList{"scan", "1", "6", "2"}
            << QString("scan000001.jpg%1scan000003.jpg%1scan000005.jpg...").arg(c)
            << QStringList{"scan", "1", "6", "2"} << 57;
        // clang-format on
    }
    void naming()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, preview);
        QFETCH(QStringList, afterClose);
        QFETCH(int, counter);
        // 57 differs from every start number in the table, so the final counter tells whether
        // closing kept it or reset it to the start.
        IImageTansformThread::setFileCounter(57);
        // Fields 0 to 3 are prefix, start, length and increment, in the order of the typed column.
        for (int i = 0; i < 4; ++i)
            m_dialog->namingEdit(i)->setText(typed.at(i));
        QCOMPARE(m_dialog->namingPreview()->text(), preview);
        QCOMPARE(m_dialog->adjustTempName(), preview);
        // Closing settles the naming: cut or emptied fields get their final text, and the settings
        // and the counter are checked against that.
        m_dialog->close();
        QStringList fields;
        for (int i = 0; i < 4; ++i)
            fields << m_dialog->namingEdit(i)->text();
        QCOMPARE(fields, afterClose);
        QCOMPARE(appSettings().fileName, afterClose.at(0));
        QCOMPARE(appSettings().fileNumLength, afterClose.at(2).toInt());
        QCOMPARE(appSettings().fileNumOffset, afterClose.at(3).toInt());
        QCOMPARE(IConfigureService::instance()->fileCurrentNum(), counter);
        // The counter has to reach the ini file as well, not just the running service.
        QCOMPARE(QSettings(iniFilePath(), QSettings::IniFormat).value("file/current_num").toInt(),
                 counter);
    }

    void prefixValidator_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("kept");
        QTest::newRow("digit") << "1"
                               << "";
        QTest::newRow("leading hyphen") << "-a"
                                        << "a";
        QTest::newRow("sixth character") << "abcdef"
                                         << "abcde";
        QTest::newRow("hyphen inside") << "ab-c"
                                       << "ab-c";
    }
    void prefixValidator()
    {
        QFETCH(QString, keys);
        QFETCH(QString, kept);
        QLineEdit *prefix = m_dialog->namingEdit(0);
        // init() leaves "img" in the field. Without clearing it, the typed characters would be
        // added to that and run into the limit of five.
        prefix->clear();
        // Sent as single key presses, so a refused character is dropped and the following ones
        // still count: "-a" leaves "a".
        QTest::keyClicks(prefix, keys);
        QCOMPARE(prefix->text(), kept);
    }

    // The picture folder asks before choosing and reloads the list; the others ask after.
    void folders()
    {
        QTemporaryDir pictures;
        QImage page(64, 48, QImage::Format_RGB32);
        page.fill(Qt::white);
        // The listing shows today's dated folder.
        const QString today = QDate::currentDate().toString("yyyy-MM-dd");
        QVERIFY(QDir(pictures.path()).mkpath(today));
        QVERIFY(page.save(pictures.filePath(today + "/img0001.jpg")));
        // Makes the dated subfolder, not the chosen folder itself, the place whose pictures are
        // listed.
        IConfigureService::instance()->set(&ISettings::createFolderByDate, true);
        const QString oldVideo = appSettings().videoPath;

        // With No there must be one note, the question, and no "choose": the folder dialog is not
        // reached.
        m_answer = QMessageBox::No;
        m_folder = pictures.path();
        m_dialog->findChild<QToolButton *>("modifyFolder0")->click();
        QCOMPARE(m_asked.size(), 1);
        QVERIFY(m_asked.first().startsWith("ask:The cached data will be all cleared."));

        m_asked.clear();
        m_answer = QMessageBox::Yes;
        // Set up before the click so that the signal cannot be missed. The listing arrives later,
        // hence the wait below, and one picture in the folder means one signal, with the path as
        // its second argument.
        QSignalSpy listed(m_frame->imageThread(), &IImageTansformThread::sgDocumentImage);
        m_dialog->findChild<QToolButton *>("modifyFolder0")->click();
        QCOMPARE(m_asked.size(), 2);
        QCOMPARE(m_asked.at(1), QString("choose"));
        // The folder was chosen without a final slash; the stored path must have one, as file
        // names are appended to it.
        QCOMPARE(appSettings().photoPath, pictures.path() + "/");
        QCOMPARE(m_dialog->folderEdit(0)->text(), appSettings().photoPath);
        QTRY_COMPARE_WITH_TIMEOUT(listed.count(), 1, kHangMs);
        QCOMPARE(listed.first().at(1).toString(), pictures.filePath(today + "/img0001.jpg"));

        m_asked.clear();
        // For the video folder the question comes after the choice, so a refusal has to throw the
        // chosen path away.
        m_answer = QMessageBox::Cancel;
        m_dialog->findChild<QToolButton *>("modifyFolder1")->click();
        QCOMPARE(m_asked, QStringList({ "choose", "ask:Confirm modification?" }));
        QCOMPARE(appSettings().videoPath, oldVideo);
        // The same question answered with Ok, this time for the document folder, stores the path.
        m_answer = QMessageBox::Ok;
        m_dialog->findChild<QToolButton *>("modifyFolder2")->click();
        QCOMPARE(appSettings().documentPath, pictures.path() + "/");
        QCOMPARE(m_dialog->folderEdit(2)->text(), appSettings().documentPath);

        // A cancelled folder dialog asks nothing more.
        m_asked.clear();
        // An empty path from chooseFolder stands for a cancelled folder dialog.
        m_folder.clear();
        m_dialog->findChild<QToolButton *>("modifyFolder1")->click();
        QCOMPARE(m_asked, QStringList({ "choose" }));

        // Open Directory goes to the desktop services.
        QDesktopServices::setUrlHandler("file", this, "openedUrl");
        m_dialog->findChild<QToolButton *>("openFolder2")->click();
        // Removed right after the click, so later file URLs no longer reach this object.
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(m_opened, QList<QUrl>({ QUrl::fromLocalFile(appSettings().documentPath) }));

        // While a batch runs the picture folder is refused without a question.
        m_asked.clear();
        IConfigureService::instance()->set(&ISettings::backupPhoto, 2);
        // Entries arrive from the image thread after the folder change, and there must be at least
        // one before all can be selected for a batch.
        QTRY_VERIFY_WITH_TIMEOUT(m_frame->document()->imgList()->count() > 0, kHangMs);
        m_frame->document()->slImgListButtonClick(true, 3); // select all
        m_frame->document()->switchBatchFrame(2);
        QVERIFY(m_frame->document()->isBatchFiles());
        m_dialog->findChild<QToolButton *>("modifyFolder0")->click();
        // Batch mode is left before the check, so a failure does not carry it over to the next
        // test on the same main window.
        m_frame->document()->switchBatchFrame(0);
        QVERIFY(m_asked.isEmpty());
    }

    void watermark()
    {
        delete m_dialog;
        IConfigureService::instance()->set(&ISettings::watermarkEnable, true);
        IConfigureService::instance()->set(
            &ISettings::watermarkFontPoint,
            21); // not offered: the box shows "10", the setting stays
        IConfigureService::instance()->set(&ISettings::watermarkTransparent, 100);
        m_dialog = new ISettingFrame(nullptr, m_frame);
        QWidget *panel = m_dialog->watermarkPanel();
        QVERIFY(panel->isEnabled());
        auto *sizes = panel->findChild<QComboBox *>("watermarkSize");
        QCOMPARE(sizes->count(), 26);
        QCOMPARE(sizes->currentText(), QString("10"));
        // As with the picture format, showing a substitute must not overwrite the stored value.
        QCOMPARE(appSettings().watermarkFontPoint, 21);
        QCOMPARE(sizes->findText("21"), -1);
        // Picking an offered size stores it at once, without closing the dialog.
        sizes->setCurrentIndex(sizes->findText("22"));
        QCOMPARE(appSettings().watermarkFontPoint, 22);

        auto *positions = panel->findChild<QComboBox *>("watermarkPosition");
        positions->setCurrentIndex(4);
        QCOMPARE(appSettings().watermarkPosition, 4);
        auto *fonts = panel->findChild<QComboBox *>("watermarkFont");
        // Takes the last font, because the names and their number depend on the system.
        fonts->setCurrentIndex(fonts->count() - 1);
        QCOMPARE(appSettings().watermarkFontName, fonts->itemText(fonts->count() - 1));

        auto *content = panel->findChild<QLineEdit *>("watermarkContent");
        QTest::keyClicks(content, "Hi");
        QCOMPARE(appSettings().watermarkContent, QString("Hi"));
        // Unlike the DPI field, an emptied text is a valid value and is stored as empty.
        content->clear();
        QCOMPARE(appSettings().watermarkContent, QString());

        m_dialog->button(19)->click();
        // Compared with the button's own state, so it does not matter whether the click switched
        // the date on or off.
        QCOMPARE(appSettings().watermarkDateEnable, m_dialog->button(19)->isChecked());

        auto *transparency = panel->findChild<ICustomSlider *>("watermarkTransparency");
        // The dialog was built with 100, so 0 is a real change that the slider signals, and it
        // must be stored like any other value.
        transparency->slider()->setValue(0);
        QCOMPARE(appSettings().watermarkTransparent, 0);

        // Colour: a swatch picked in the colour dialog; Cancel changes nothing.
        IConfigureService::instance()->set(&ISettings::watermarkFontColor, "#000000");
        QColor picked;
        whenModal([&picked](QWidget *modal) {
            // value(3) gives null if the dialog has fewer than four swatches, which the next check
            // catches.
            auto *swatch = modal->findChildren<IIColorButton2 *>().value(3);
            QVERIFY(swatch);
            swatch->click();
            // The swatch carries its colour as identifier. It is noted before the dialog is
            // accepted, for comparison with the setting.
            picked = swatch->buttonIdentifier().value<QColor>();
            qobject_cast<QDialog *>(modal)->accept();
        });
        m_dialog->watermarkColorButton()->click();
        QCOMPARE(appSettings().watermarkFontColor, picked.name());
        // The button takes on the picked colour through its style sheet, which holds the same
        // #rrggbb name as the setting.
        QVERIFY(m_dialog->watermarkColorButton()->styleSheet().contains(picked.name()));
        whenModal([](QWidget *modal) { qobject_cast<QDialog *>(modal)->reject(); });
        // A second run ended with reject(): the colour from the first run has to stay.
        m_dialog->watermarkColorButton()->click();
        QCOMPARE(appSettings().watermarkFontColor, picked.name());

        // The switch disables the whole panel; the values stay.
        QTest::mouseClick(m_dialog->watermarkSwitch(), Qt::LeftButton);
        QVERIFY(!appSettings().watermarkEnable);
        QVERIFY(!panel->isEnabled());
        // Qt disables child widgets together with their parent, so the box needs no switching of
        // its own.
        QVERIFY(!sizes->isEnabled());
        QCOMPARE(appSettings().watermarkFontPoint, 22);
        QTest::mouseClick(m_dialog->watermarkSwitch(), Qt::LeftButton);
        QVERIFY(panel->isEnabled());
    }

public slots:
    // Called by name through QDesktopServices::setUrlHandler() in folders(), so it has to remain a
    // slot with this signature.
    void openedUrl(const QUrl &url) { m_opened << url; }

private:
    QTemporaryDir m_home;
    MainFrame *m_frame = nullptr;
    // Owned by the test: made in init(), deleted in cleanup(), and replaced in between by tests
    // that need other settings at construction.
    ISettingFrame *m_dialog = nullptr;
    QStringList m_asked;
    // The button returned to the next question, as a QMessageBox value. The picture folder expects
    // Yes; the other questions expect Ok.
    int m_answer = QMessageBox::Cancel;
    QString m_folder;
    QList<QUrl> m_opened;
};

// Supplies main() with a QApplication. The moc file is included after it because the Q_OBJECT
// class is declared in this source file and not in a header.
QTEST_MAIN(TestSettingFrame)
#include "tst_settingframe.moc"
