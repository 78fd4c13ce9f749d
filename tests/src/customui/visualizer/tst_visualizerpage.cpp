// The Visualizer page on the real window: the capture modes, the timed modes and their mends,
// the left bar, text on the board, the pop-up, the partial-capture frame and the chooser.

#include "visualizerpagetest.h"

// The tests work the page through its buttons, bars and signals, then check what the window shows,
// what the strip holds and what the camera delivers. A modal dialog blocks the call that opens it,
// so a test queues its reply with pagetest::answerModal before that call, and the reply runs
// inside the dialog's event loop. Page, camera and application state are shared between tests,
// which is why several of them put a mode, a flip or a size back at their end.
class TestVisualizerPage : public QObject
{
    Q_OBJECT
private slots:
    void init() { vpagetest::init(); }
    void cleanup() { vpagetest::cleanup(); }

    // Mode 1 grabs the window into the strip, mode 4 the page to the clipboard; mode 3
    // shoots three pictures and ends with its dialog.
    void captureModes()
    {
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        page->button(2)->click();
        page->popupBar->setCaptureMode(IVisualizerPopupbar::ScreenCapture);
        page->button(1)->click();
        // Checked without a wait: the window grab is in the strip by the time the click returns.
        QCOMPARE(page->imgList->count(), 1);
        QCOMPARE(QImage(page->imgList->getAllPath(false, true).value(0)).size(), QSize(1920, 1080));
        QVERIFY(!page->isEnable(1));
        // The button has to be enabled again before the continuous series below can be started
        // with it.
        QTRY_VERIFY_WITH_TIMEOUT(page->isEnable(1), kHangMs); // back after 1000 ms

        page->popupBar->setCaptureMode(IVisualizerPopupbar::ClipboardCapture);
        QString said;
        // The text is read before accept(), while the dialog surely still exists. Capturing by
        // reference works because doCaptureImage() returns only after the dialog has closed.
        pagetest::answerModal([&](QWidget *dialog) {
            said
                = dialog->findChild<QLabel *>() ? dialog->findChild<QLabel *>()->text() : QString();
            static_cast<QDialog *>(dialog)->accept();
        });
        page->doCaptureImage(false); // the hotkey path
        QVERIFY(said.contains("Successfully!"));
        // The page's size, not the window's 1920x1080 as in the strip above, tells the two grabs
        // apart.
        QCOMPARE(QGuiApplication::clipboard()->pixmap().size(), page->size());
        QVERIFY(page->isEnable(1));

        page->popupBar->setCaptureMode(IVisualizerPopupbar::ContinuousCapture);
        // Three pictures, one second apart. The reply must be queued before button 1 is clicked,
        // as the click does not return while the settings dialog is open.
        pagetest::answerModal([](QWidget *dialog) {
            auto *settings = static_cast<IContinuousCameraSettingFrame *>(dialog);
            settings->countBox()->setText("3");
            settings->intervalBox()->setText("1");
            settings->accept();
        });
        QString endCount;
        // The spy starts after the window grab, so its count of 3 below covers the series alone.
        QSignalSpy saved(pagetest::frame()->imageThread(),
                         &IImageTansformThread::sgVisualizerImage);
        page->button(1)->click();
        QVERIFY(page->imgList->isTimerTakephoto());
        // While a series runs, button 7 (Stop) stands in for button 1; both are checked again the
        // other way round after the end.
        QVERIFY(page->button(7)->isVisible());
        QVERIFY(!page->button(1)->isVisible());
        // The end dialog composes the series' PDF.
        pagetest::answerModal(
            [&](QWidget *dialog) {
                if (auto *end = qobject_cast<IContinuousCameraFrame *>(dialog)) {
                    endCount = end->findChildren<QLabel *>().isEmpty() ? QString() : "shown";
                    end->composite();
                } else {
                    // An unexpected dialog is closed instead of blocking the run; endCount then
                    // stays empty and the comparison below fails.
                    static_cast<QDialog *>(dialog)->reject();
                }
            },
            kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!page->imgList->isTimerTakephoto(), kHangMs);
        QCOMPARE(saved.size(), 3);
        QCOMPARE(endCount, QString("shown"));
        QVERIFY(page->button(1)->isVisible());
        QVERIFY(!page->button(7)->isVisible());
        // The PDF: one entry and one toast, once the file is there.
        QTRY_COMPARE_WITH_TIMEOUT(pagetest::toast(), QString("PDF file saved successfully!"),
                                  kHangMs);
        // One window grab, three pictures of the series and one PDF make 5.
        QCOMPARE(page->imgList->count(), 1 + 3 + 1);
        pagetest::clearToast();
        // A finished job that isn't the PDF's must add neither a toast nor an entry, so the count
        // stays at 5. The event loop is run once to deliver queued slots before that is checked.
        emit pagetest::frame()->imageThread()->sgScheduleValue(100); // another job's end
        QCoreApplication::processEvents();
        QVERIFY(pagetest::toast().isEmpty());
        QCOMPARE(page->imgList->count(), 5);
        page->popupBar->setCaptureMode(IVisualizerPopupbar::Default);
    }

    // A timed step without a frame reports its end: the series goes on once frames return.
    void timedStepWithoutFrame()
    {
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        // Closed before the series starts, so that its first steps find no frame.
        ICamera::instance()->closeCamera();
        QTimer *tick = page->imgList->timerWidget()->findChild<QTimer *>();
        QVERIFY(tick);
        QVERIFY(page->imgList->startContinuousPhoto(2, 1));
        QSignalSpy ticks(tick, &QTimer::timeout);
        // Four ticks are more than the two pictures need. If a step without a frame never reported
        // its end, the series would hang here or after the camera returns.
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 4, kHangMs);
        QSignalSpy saved(pagetest::frame()->imageThread(),
                         &IImageTansformThread::sgVisualizerImage);
        bool ended = false;
        // Queued before the camera is opened, because the series may finish and show its dialog at
        // any moment after that.
        pagetest::answerModal(
            [&](QWidget *dialog) {
                ended = qobject_cast<IContinuousCameraFrame *>(dialog) != nullptr;
                static_cast<QDialog *>(dialog)->reject();
            },
            kHangMs);
        page->openCamera();
        QTRY_VERIFY_WITH_TIMEOUT(ended, kHangMs); // the series completed with its dialog
        // Both pictures come after the camera is back: the steps without a frame did not use up
        // any of the two.
        QCOMPARE(saved.size(), 2);
    }

    void errorCode1()
    {
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        // Puts the buttons in the state they have during a capture. The error must enable them
        // again, or no further picture could be taken.
        page->setCaptureEnable(false);
        emit pagetest::frame()->imageThread()->sgError(IImageTansformThread::NoImage);
        QTRY_COMPARE_WITH_TIMEOUT(pagetest::toast(),
                                  QString("No image is generated after processing..."), kHangMs);
        QVERIFY(page->isEnable(1));
        QVERIFY(page->isEnable(3));
    }

    // Above 1920 pixels wide the time-lapse switches the camera to 1920x1080 first, or to the
    // title box's size nearest below it when the camera lacks 1920x1080; the box shows it.
    void timelapseResolution_data()
    {
        QTest::addColumn<QString>("modes");
        QTest::addColumn<QSize>(
            "chosen"); // in the title's box, else as the camera settings record it
        QTest::addColumn<QSize>("runs");
        QTest::newRow("4:3 chosen") << "" << QSize(2592, 1944) << QSize(1920, 1080);
        // 2560 is above 1920 and 1920x1080 is not offered; the one size below it is 1280x720, so
        // that is what the time-lapse must run at.
        QTest::newRow("no 1080p") << "MJPG 1280x720@30, MJPG 2560x1440@30" << QSize(2560, 1440)
                                  << QSize(1280, 720);
    }
    void timelapseResolution()
    {
        QFETCH(QString, modes);
        QFETCH(QSize, chosen);
        QFETCH(QSize, runs);
        // Must precede openPage(), so that the page finds this camera. An empty string leaves the
        // modes out, and the camera keeps its default ones.
        pagetest::setCameras(
            { { pagetest::kDefaultGroup,
                modes.isEmpty() ? QString("name=Default\n")
                                : QString("name=Default\nmodes=\"%1\"\n").arg(modes) } });
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        QComboBox *box = pagetest::frame()->title()->resolutionCombo();
        const QString chosenText = QString("%1x%2").arg(chosen.width()).arg(chosen.height());
        // The box is worked with the keyboard when it lists the size; otherwise the camera is
        // switched directly and the record is written by hand.
        if (box->findText(chosenText) >= 0) {
            // The index check ends the loop at the last entry, so a size that can't be reached
            // fails in the comparison below instead of looping forever.
            while (box->currentText() != chosenText && box->currentIndex() < box->count() - 1)
                QTest::keyClick(box, Qt::Key_Down);
            QCOMPARE(box->currentText(), chosenText);
        } else {
            QVERIFY(ICamera::instance()->setResolution({ chosen, chosen, 0 }));
            // As the camera settings dialog records a 4:3 choice.
            appState().camera.resolution.size = chosen;
        }
        // A frame of the chosen size proves that the camera really runs at it; otherwise the later
        // switch would prove nothing.
        QCOMPARE(pagetest::waitForFrameSize(chosen), chosen);
        pagetest::answerModal([](QWidget *dialog) {
            static_cast<ITimelapseFrame *>(dialog)->timeButton(5)->click();
        });
        page->button(3)->click();
        // The record and the title's box are compared without a wait, so both must change within
        // the click. Frames and board follow later and are waited for.
        QCOMPARE(appState().camera.resolution.size, runs);
        QCOMPARE(box->currentText(), QString("%1x%2").arg(runs.width()).arg(runs.height()));
        QCOMPARE(pagetest::waitForFrameSize(runs), runs);
        QTRY_COMPARE_WITH_TIMEOUT(page->board->videoImageSize(), QSizeF(runs), kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!pagetest::modalDialog(), kHangMs);
        // The time-lapse may or may not be running at this point, so both outcomes are accepted;
        // the check after the block holds for either.
        if (page->imgList->isTimelapse()) {
            QVERIFY(!page->isEnable(0));
            QVERIFY(!page->leftBar->isEnable(IVisualizerLeftbar::Rotate));
            // Stopping asks for confirmation in a modal dialog, so the reply is queued before
            // button 7 is clicked.
            pagetest::answerModal(
                [](QWidget *dialog) { static_cast<QDialog *>(dialog)->accept(); });
            page->button(7)->click();
            QTRY_VERIFY_WITH_TIMEOUT(page->isEnable(0), kHangMs);
        }
        QVERIFY(page->button(1)->isVisible());
    }

    // The camera settings dialog offers the sizes the title bar offers, every one of a camera
    // with 4:3 and 16:9 modes; choosing one switches the camera and the title bar.
    void settingsResolutions()
    {
        QVERIFY(vtest::openPage());
        // Waits for the camera to deliver 1920x1080, the size the dialog is expected to show as
        // current.
        QCOMPARE(pagetest::waitForFrameSize(QSize(1920, 1080)), QSize(1920, 1080));
        QStringList offered;
        QString current;
        pagetest::answerModal([&](QWidget *dialog) {
            auto *settings = qobject_cast<ICameraSettingFrame *>(dialog);
            QVERIFY(settings);
            QComboBox *sizes = settings->resolutionCombo();
            for (int i = 0; i < sizes->count(); ++i)
                offered << sizes->itemText(i);
            current = sizes->currentText();
            // The list was copied before this selection. The new size is checked only after
            // accept() has closed the dialog.
            sizes->setCurrentIndex(sizes->findText("1280x720"));
            settings->accept();
        });
        vtest::page()->button(0)->click(); // "More settings", modal
        // The order counts as well: the sizes are expected by rising width, from 640x480 to
        // 3264x2448.
        QCOMPARE(offered,
                 QStringList({ "640x480", "1280x720", "1600x1200", "1920x1080", "2592x1944",
                               "3264x2448" }));
        QCOMPARE(current, QString("1920x1080"));
        QCOMPARE(pagetest::waitForFrameSize(QSize(1280, 720)), QSize(1280, 720));
        QCOMPARE(pagetest::frame()->title()->resolutionCombo()->currentText(), QString("1280x720"));
        QCOMPARE(appState().camera.resolution.size, QSize(1280, 720));
        // The size is recorded in the shared application state, so it is put back for the tests
        // that expect 1920x1080.
        pagetest::frame()->title()->setResolution({ QSize(1920, 1080), QSize(1920, 1080), 0 });
    }

    // Recording that cannot start is undone through Stop.
    void recordingFails()
    {
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        // Set once the window is open: Qt keeps the display connection it has, while a program
        // started from here on inherits a display that does not exist.
        qputenv("DISPLAY", ":no-such-display");
        pagetest::answerModal([](QWidget *dialog) { static_cast<QDialog *>(dialog)->accept(); },
                              2000);
        page->button(4)->click();
        // The failure may be known before the click returns, and then the buttons are already
        // back. Otherwise the recording still counts as running and Stop has to end it.
        if (!page->imgList->isVideoRecod()) {
            QVERIFY(page->button(1)->isVisible());
            QVERIFY(!page->button(7)->isVisible());
        } else {
            page->button(7)->click();
        }
        QVERIFY(page->isEnabled());
    }

    // One long session on one open page. The order of the steps matters, because an open tool can
    // disable the button of another: each tool is closed again before a step that needs the other
    // one.
    void leftBar()
    {
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        IVisualizerLeftbar *bar = page->leftBar;
        auto click = [&](int id) { bar->button(id)->click(); };
        // The annotation tools take the place of the left bar, and their Back button brings it
        // back; the later steps need the bar.
        click(IVisualizerLeftbar::Annotations);
        QVERIFY(!bar->isVisible());
        QVERIFY(page->boardToolBar->isVisible());
        page->boardToolBar->button(0)->click(); // Back
        QVERIFY(bar->isVisible());

        // 1 and 2: focus (through the camera settings once they exist), exposure locked and
        // released (the laser line), on the camera itself as the device logs them.
        SyntheticCameras::clearJournal();
        click(IVisualizerLeftbar::AutoFocus);
        // Any focus entry of this device will do, since the control used depends on whether the
        // camera settings exist yet.
        QVERIFY(!SyntheticCameras::journal()
                     .filter(QRegularExpression("^0001:ffff frame \\d+ focus_"))
                     .isEmpty());
        // Emptied again, so that the focus entries are not counted among the two exposure entries
        // expected next.
        SyntheticCameras::clearJournal();
        click(IVisualizerLeftbar::Calibration);
        // The lock ends on the camera's thread after the click.
        QTRY_COMPARE_WITH_TIMEOUT(SyntheticCameras::journal().size(), 2, testWait(kHangMs));
        const QStringList exposure = SyntheticCameras::journal();
        // The order is the point: a lock that is never released, or released first, would leave
        // the wrong exposure.
        QVERIFY2(exposure.at(0).endsWith("laser on") && exposure.at(1).endsWith("laser off"),
                 qPrintable(exposure.join(" / ")));

        click(IVisualizerLeftbar::Comparison);
        QVERIFY(page->compareWidget->isVisible());
        click(IVisualizerLeftbar::Comparison);
        QVERIFY(!page->compareWidget->isVisible());

        click(IVisualizerLeftbar::Freeze);
        // Edge detection and the selected preview are unavailable while the picture stands still,
        // and must come back with the second click.
        QVERIFY(!bar->isEnable(IVisualizerLeftbar::AutoEdging));
        QVERIFY(!bar->isEnable(IVisualizerLeftbar::SelectPreview));
        click(IVisualizerLeftbar::Freeze);
        QVERIFY(bar->isEnable(IVisualizerLeftbar::AutoEdging));
        // Enabled buttons alone don't show that the preview runs; two new frames do.
        QVERIFY(pagetest::waitForFrames(2));

        click(IVisualizerLeftbar::SelectPreview);
        QVERIFY(page->selectPreviewWidget->isVisible());
        click(IVisualizerLeftbar::SelectPreview);
        QVERIFY(!page->selectPreviewWidget->isVisible());

        // Reading aid: stage 1, stage 2, closed, stage 1; spotlight off meanwhile.
        const QList<int> stages = { 1, 2, 0, 1 };
        // The fourth click leaves the aid open at stage 1 on purpose, so that ResetBoard() below
        // has something to close.
        for (int stage : stages) {
            click(IVisualizerLeftbar::ReadingAid);
            QCOMPARE(page->readAssistFrame->mode(), stage);
            QCOMPARE(bar->isEnable(IVisualizerLeftbar::Spotlight), stage == 0);
        }
        page->ResetBoard();
        QVERIFY(!page->readAssistFrame->isVisible());

        click(IVisualizerLeftbar::Spotlight);
        QVERIFY(page->spotlightWidget->isVisible());
        QVERIFY(!bar->isEnable(IVisualizerLeftbar::ReadingAid));
        // Closed from the tool itself and not through its button, so the bar has to learn of it
        // and enable the reading aid again.
        page->spotlightWidget->onClose();
        QVERIFY(bar->isEnable(IVisualizerLeftbar::ReadingAid));

        click(IVisualizerLeftbar::Magnifier);
        QVERIFY(page->magnifierFrame->isVisible());
        page->hideFrames(3, IVisualizer::FromLeftbar);
        QVERIFY(page->magnifierFrame->isVisible()); // other tools leave it open
        click(IVisualizerLeftbar::Magnifier);
        QVERIFY(!page->magnifierFrame->isVisible());

        // The modulo gives 90, 180, 270 and 0: the fourth click completes the turn and leaves the
        // board upright.
        for (int i = 1; i <= 4; ++i) {
            click(IVisualizerLeftbar::Rotate);
            QCOMPARE(page->board->rotateValue(), (90 * i) % 360);
        }
        // Starts from a known state, because the result of the click depends on the flip already
        // set.
        ICamera::instance()->flip(FlipNone);
        click(IVisualizerLeftbar::Flip);
        QCOMPARE(int(ICamera::instance()->flipType()), 2);

        click(IVisualizerLeftbar::AutoEdging);
        QVERIFY(bar->isChecked(IVisualizerLeftbar::AutoEdging));
        // Cleared first, so that the text compared below can only come from this click.
        pagetest::clearToast();
        click(IVisualizerLeftbar::SecondaryCamera);
        QCOMPARE(pagetest::toast(), QString("Secondary camera not recognized"));
        page->ResetBoard();
        QVERIFY(!bar->isChecked(IVisualizerLeftbar::AutoEdging));
        // The flip belongs to the single camera instance and not to the page, so it is taken back
        // for the tests that follow.
        ICamera::instance()->flip(FlipNone);
    }

    // Space typed into a text on the board is text: no picture is taken.
    void spaceInBoardText()
    {
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        IBoard *board = page->board;
        QApplication::setActiveWindow(pagetest::frame());
        // Without an active window the text element can't get the keyboard focus that the rest of
        // the test depends on.
        QVERIFY(QTest::qWaitForWindowActive(pagetest::frame()));
        IBoardService::instance()->switchTextEdit(ZK_IBOARD_ENUM::SCENE_NONE);
        const QPoint at = board->viewport()->rect().center();
        // With the text tool chosen, a click on the empty board creates the text element that is
        // fetched next.
        QTest::mouseClick(board->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        ITextElement *text = board->boardState()->textElement();
        QVERIFY(text);
        QTRY_VERIFY_WITH_TIMEOUT(text->hasFocus(), kHangMs);
        QSignalSpy saved(pagetest::frame()->imageThread(),
                         &IImageTansformThread::sgVisualizerImage);
        // The keys go to whichever widget has the focus, as real typing does; sending them
        // straight to the element would bypass the shortcut handling under test.
        QWidget *target = QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClicks(target, "a b");
        QTest::keyClick(target, Qt::Key_Space);
        // The space inside "a b" and the single key press after it must both arrive, hence the
        // trailing blank.
        QCOMPARE(text->toPlainText(), QString("a b "));
        // Here the full 1500 ms have to pass: a picture taken by mistake is saved in the
        // background and would show up only after a delay.
        QVERIFY(!saved.wait(1500));
        QCOMPARE(page->imgList->count(), 0);
        QVERIFY(page->isEnable(1));
        // Out of the text the key takes a picture again.
        IBoardService::instance()->switchSelect(ZK_IBOARD_ENUM::SCENE_NONE);
        // Leaving the text tool is followed by moving the focus to the frame, so that the same key
        // now reaches the page's shortcut.
        pagetest::frame()->setFocus();
        QTest::keyClick(pagetest::frame(), Qt::Key_Space);
        QVERIFY(saved.wait(kHangMs));
        // Removes the text, so that the next test finds an empty slide.
        IBoardService::instance()->clearCurrentSlideAllItems();
    }

    // The pop-up sits centred just above button 2 and keeps its mode while hidden.
    void popupPlace()
    {
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        page->button(2)->click();
        IVisualizerPopupbar *popup = page->popupBar;
        // The button's place is given in screen coordinates; the pop-up's geometry is relative to
        // the page, so it is converted before comparing.
        const QPoint button = page->mapFromGlobal(page->buttonGlobslPos(2));
        // QRect::bottom() is the last row inside the rectangle, y + height - 1. Adding 1 gives the
        // row below it, which must be the button's top: no gap and no overlap.
        QCOMPARE(popup->geometry().bottom() + 1, button.y());
        // 25 scaled units lead from the button's left edge to its middle. With a rate of 1, a
        // button at x 400 and a pop-up 300 wide, that is 25 + 400 - 150 = 275. The whole sum is
        // truncated, not its parts.
        QCOMPARE(popup->x(), int(25 * IGSQUARERATE + button.x() - popup->width() / 2));
        popup->setCaptureMode(IVisualizerPopupbar::ContinuousCapture);
        // A second click on button 2 hides the pop-up. Its mode must survive that, since button 1
        // acts on it afterwards; only ResetBoard() returns it to Default.
        page->button(2)->click();
        QVERIFY(!popup->isVisible());
        QCOMPARE(popup->captureMode(), IVisualizerPopupbar::ContinuousCapture);
        page->ResetBoard();
        QCOMPARE(popup->captureMode(), IVisualizerPopupbar::Default);
    }

    // The frame: a centred 800x600 selection, buttons in its corner, the window blocked
    // until Close; an unplug hides it too.
    void captureFrame()
    {
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        page->button(2)->click();
        page->popupBar->setCaptureMode(IVisualizerPopupbar::PartialCapture);
        page->button(2)->click();
        // In this mode button 1 opens the selection frame; the picture is taken only with the
        // frame's Select button.
        page->button(1)->click();
        ICaptureFrame *frame = page->captureFrame;
        QVERIFY(frame->isVisible());
        const QRect sel = frame->getSelectRect();
        QCOMPARE(sel.size(), QSize(800, 600));
        // QRect::center() rounds down: a selection from 560 to 1359 has its centre at 959, while
        // half of 1920 is 960. Hence the tolerance of one pixel.
        QVERIFY(qAbs(sel.center().x() - frame->width() / 2) <= 1);
        QVERIFY(frame->buttons()->isVisible());
        QVERIFY(sel.contains(frame->buttons()->geometry()));
        QVERIFY(!pagetest::frame()->title()->isEnabled());
        QVERIFY(!page->leftBar->isEnabled());
        QVERIFY(!page->imgList->isEnabled());
        QVERIFY(!page->button(0)->isEnabled());
        // The buttons are found by their order in the frame: 0 is Close and 1 is Select, so a
        // change of that order breaks this test.
        frame->findChildren<IIToolButton *>().at(0)->click(); // Close
        QVERIFY(!frame->isVisible());
        QVERIFY(pagetest::frame()->title()->isEnabled());
        QVERIFY(page->leftBar->isEnabled());

        // No frame to take: Select still frees the window.
        page->button(1)->click();
        QVERIFY(frame->isVisible());
        // Closed while the selection is open, so that Select finds no frame. The window must be
        // enabled all the same, or the user would be locked out.
        ICamera::instance()->closeCamera();
        frame->findChildren<IIToolButton *>().at(1)->click(); // Select
        QVERIFY(!frame->isVisible());
        QVERIFY(pagetest::frame()->title()->isEnabled());
        QVERIFY(page->leftBar->isEnabled());
        page->openCamera();

        // The camera pulled out while it is open (opening the camera reset the mode).
        QVERIFY(vtest::openPage());
        // The mode is chosen only after the page has been opened again; set before that, it would
        // be lost and button 1 would not show the frame.
        page->popupBar->setCaptureMode(IVisualizerPopupbar::PartialCapture);
        page->button(1)->click();
        QVERIFY(frame->isVisible());
        pagetest::unplug(pagetest::kDefaultGroup);
        // No wait here: the frame has to be gone and the window usable when the unplug call
        // returns.
        QVERIFY(!frame->isVisible());
        QVERIFY(pagetest::frame()->title()->isEnabled());
        page->popupBar->setCaptureMode(IVisualizerPopupbar::Default);
    }

    // The chooser: centred on its page on screen; Close emits nothing, "10" once.
    void chooser()
    {
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        // The first tool button found in the dialog is its Close. The reply is queued first
        // because the click on button 3 returns only after the chooser has closed.
        pagetest::answerModal([](QWidget *dialog) {
            static_cast<ITimelapseFrame *>(dialog)->findChild<IIToolButton *>()->click();
        });
        page->button(3)->click();
        ITimelapseFrame *chooser = page->timelapseFrame;
        const QPoint centre = page->mapToGlobal(page->rect().center());
        // Allows one pixel of rounding in each direction, as both centres are rounded to whole
        // pixels.
        QVERIFY((chooser->geometry().center() - centre).manhattanLength() <= 2);
        QVERIFY(!page->imgList->isTimelapse());
        QVERIFY(page->button(1)->isVisible());

        QSignalSpy times(chooser, &ITimelapseFrame::sgTimes);
        pagetest::answerModal([](QWidget *dialog) {
            static_cast<ITimelapseFrame *>(dialog)->timeButton(10)->click();
        });
        // Returns once the chooser has been answered, so the signal can be counted directly.
        // Exactly one is expected: a second would ask for the time-lapse twice.
        chooser->setFrameVisible(true);
        QCOMPARE(times.size(), 1);
        QCOMPARE(times.first().first().toInt(), 10);
        QVERIFY(!chooser->isVisible());
        // The chosen time also reaches the page and may have started a time-lapse. It is stopped
        // here, confirmation included, so that it doesn't run on into the cleanup.
        if (page->imgList->isTimelapse()) {
            pagetest::answerModal(
                [](QWidget *dialog) { static_cast<QDialog *>(dialog)->accept(); });
            page->button(7)->click();
        }
    }
};

PAGETEST_MAIN(TestVisualizerPage)

#include "tst_visualizerpage.moc"
