// The text recognition dialog (the request it composes, its output choice and folder), the
// page-pair bar on a real folder, and the snapshot undo stack with a real pipeline.

#include "app/iglobals.h"
#include "customui/document/idocument.h"
#include "customui/document/idocumentbottombar.h"
#include "customui/document/idocumentoutput.h"
#include "customui/document/iocrframe.h"
#include "customui/document/iundostack.h"
#include "kit/iitoolbutton.h"
#include "outputtest.h"
#include "pipeline/iimagetansformthread.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

using namespace outputtest;

class TestOcrFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        useTemporaryHome(m_home);
        IGSQUARERATE = 1.0;
        g_document_savepath = m_home.path() + "/docs/";
        m_page.reset(new IDocument(IBaseFrame::DOCUMENT, nullptr));
        m_frame = m_page->ocrFrame();
        QCOMPARE(m_page->ocrFrame(), m_frame);
        m_picture = writeScene(m_home.filePath("scan.jpg"), 120, 160, 7);
    }

    void init() { clearToast(); }

    void setImagesChoosesOutput_data()
    {
        QTest::addColumn<int>("before"); // output button clicked before opening
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("checked");
        // clang-format off
        QTest::newRow("txt")              << 6 << 3  << 9;
        QTest::newRow("4 keeps Excel")    << 7 << 4  << 7;
        QTest::newRow("-1 keeps PDF")     << 8 << -1 << 8;
        QTest::newRow("0 after Excel")    << 7 << 0  << 6;
        // clang-format on
    }

    void setImagesChoosesOutput()
    {
        QFETCH(int, before);
        QFETCH(int, type);
        QFETCH(int, checked);
        m_frame->button(before)->click();
        QVERIFY(whileOpen(
            m_frame, [&] { m_frame->setImages({ m_picture }, type); },
            [&] {
                for (int id = 6; id <= 9; ++id)
                    QCOMPARE(m_frame->isChecked(id), id == checked);
                QCOMPARE(m_frame->findChild<QLineEdit *>("storagePathEdit")->text(),
                         g_document_savepath);
            }));
    }

    // Languages in table order, "Other" and its boxes, the output path, and the toast for
    // no language; nothing else happens.
    void startComposesRequest()
    {
        const QList<QStringList> &table = m_frame->languageTable();
        QCOMPARE(table.size(), 40);
        QCOMPARE(table.at(35), QStringList({ "ArmenianGrabar", "Armenian" }));
        QCOMPARE(table.at(1), QStringList({ "ChinesePRC", "Chinese Simplified" }));
        auto *list = m_frame->findChild<QListWidget *>();
        QVERIFY(whileOpen(
            m_frame,
            [&] {
                m_frame->setImages({ m_picture, m_picture }, 1);
            },
            [&] {
                auto *name = m_frame->findChild<QLineEdit *>("fileNameEdit");
                name->setText("scan");
                m_frame->button(12)->click(); // the default: Simplified Chinese and English
                QCOMPARE(m_frame->request().languages, QStringLiteral("ChinesePRC,English"));
                QCOMPARE(m_frame->request().outputPath, g_document_savepath + "scan.xls");
                QCOMPARE(m_frame->request().pictures, QStringList({ m_picture, m_picture }));

                m_frame->button(5)->click(); // Other: the list opens, nothing ticked yet
                QVERIFY(list->isEnabled());
                QCOMPARE(m_frame->findChild<QLabel *>("selectedLanguage")->text(),
                         QStringLiteral("Other"));
                const QString before = m_frame->request().outputPath;
                m_frame->button(12)->click();
                QCOMPARE(toastText(), QStringLiteral("Please select a language first!"));
                QCOMPARE(m_frame->request().outputPath, before);

                m_frame->button(104)->click(); // Catalan, then Bashkir
                m_frame->button(103)->click();
                m_frame->button(12)->click();
                QCOMPARE(m_frame->request().languages, QStringLiteral("Bashkir,Catalan"));
                m_frame->button(104)->click();
                m_frame->button(12)->click();
                QCOMPARE(m_frame->request().languages, QStringLiteral("Bashkir"));

                m_frame->button(2)->click(); // English alone, the boxes kept
                QVERIFY(!list->isEnabled());
                m_frame->button(12)->click();
                QCOMPARE(m_frame->request().languages, QStringLiteral("English"));
                m_frame->button(5)->click();
                QVERIFY(m_frame->isChecked(103) && !m_frame->isChecked(104));

                name->clear(); // the time stamp of the press
                m_frame->button(9)->click();
                m_frame->button(12)->click();
                QVERIFY(QRegularExpression("/docs/\\d{14}\\.txt$")
                            .match(m_frame->request().outputPath)
                            .hasMatch());
            }));
    }

    void modifyDirectoryAppendsSlash()
    {
        const QString chosen = m_home.filePath("ocr-out");
        IDocumentOutput::chooseFolder = [&](QWidget *) { return chosen; };
        IDocumentOutput::confirmFolder = [](QWidget *) { return true; };
        QVERIFY(whileOpen(
            m_frame, [&] { m_frame->setImages({ m_picture }, 1); },
            [&] {
                m_frame->button(11)->click();
                QCOMPARE(g_document_savepath, chosen + '/');
                m_frame->findChild<QLineEdit *>("fileNameEdit")->setText("scan");
                m_frame->button(2)->click();
                m_frame->button(12)->click();
                QCOMPARE(m_frame->request().outputPath, chosen + "/scan.xls");
            }));
        QVERIFY(!QFile::exists(chosen + "/scan.xls")); // nothing is written
    }

    void emptyListIsNotShown()
    {
        bool shown = false;
        QTimer::singleShot(0, m_frame, [&] {
            shown = m_frame->isVisible();
            m_frame->close();
        });
        m_frame->button(7)->click();
        m_frame->setImages({}, 3);
        QVERIFY(m_frame->isChecked(7)); // the choice stays
        QTest::qWait(0);
        QVERIFY(!shown);
    }

    // Pairs of "-l" and "-r" names from a folder; the bar stays inside its list.
    void pageBar()
    {
        QTemporaryDir dir(QDir::tempPath() + "/pairbarXXXXXX");
        for (const char *name :
             { "a-l.jpg", "a-r.jpg", "b.jpg", "c-l.jpg", "d-r.jpg", "notes.txt" })
            QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
        IDocumentBottomBar bar(nullptr);
        QList<QStringList> shown;
        connect(&bar, &IDocumentBottomBar::sgCurrentImgs, this,
                [&](const QString &l, const QString &r) {
                    shown << QStringList { l, r };
                });
        bar.updateImgPath(dir.path());
        QCOMPARE(bar.pairCount(), 4);
        QCOMPARE(bar.counterText(), QStringLiteral("1/4"));
        QCOMPARE(shown.last(), QStringList({ dir.filePath("a-l.jpg"), dir.filePath("a-r.jpg") }));
        QVERIFY(!bar.isEnable(1) && bar.isEnable(2) && !bar.isEnable(0) && !bar.isEnable(3));
        for (int i = 0; i < 5; ++i)
            bar.button(2)->click(); // past the end: stays at the last pair
        QCOMPARE(bar.counterText(), QStringLiteral("4/4"));
        QCOMPARE(shown.last(), QStringList({ dir.filePath("d-r.jpg"), QString() }));
        bar.updateImg(false);
        QCOMPARE(shown.last(), QStringList({ dir.filePath("c-l.jpg"), QString() }));

        QFile::remove(dir.filePath("c-l.jpg"));
        QFile::remove(dir.filePath("d-r.jpg"));
        bar.updateImgPath(dir.path()); // the list shrank under the position
        QCOMPARE(bar.counterText(), QStringLiteral("2/2"));
        QCOMPARE(shown.last(), QStringList({ dir.filePath("b.jpg"), QString() }));

        bar.setImgPaths({});
        QCOMPARE(bar.counterText(), QStringLiteral("0/0"));
        QString left = "x", right = "y";
        bar.currentPath(left, right);
        QVERIFY(left.isEmpty() && right.isEmpty());
        bar.updateImg(true);
        QCOMPARE(shown.last(), QStringList({ QString(), QString() }));
        QVERIFY(!bar.isEnable(1) && !bar.isEnable(2));
        QSignalSpy saves(&bar, &IDocumentBottomBar::sgSaveImgs);
        bar.button(0)->click(); // disabled: nothing
        QCOMPARE(saves.count(), 0);
    }

    // One row per step: the operation, then the index, the folder the pipeline holds, and
    // the signals emitted by that step.
    void undoStack_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("cacheDir");
        QTest::addColumn<QStringList>("signals_");
        QTest::addColumn<QStringList>("history");
        // clang-format off
        QTest::newRow("one push")        << QStringList{"push a"} << 0 << "" << QStringList{}
                                         << QStringList{"a"};
        QTest::newRow("two pushes")      << QStringList{"push a", "push b"} << 1 << ""
                                         << QStringList{"undo 1"} << QStringList{"a", "b"};
        QTest::newRow("undo from 2")     << QStringList{"push a", "push b", "push c", "undo"} << 1
                                         << "b" << QStringList{"undo 1", "redo 1"}
                                         << QStringList{"a", "b", "c"};
        QTest::newRow("undo to 0")       << QStringList{"push a", "push b", "push c", "undo", "undo"}
                                         << 0 << "b" << QStringList{"undo 0", "redo 1"}
                                         << QStringList{"a", "b", "c"};
        QTest::newRow("third undo")      << QStringList{"push a", "push b", "push c", "undo", "undo", "undo"}
                                         << 0 << "b" << QStringList{} << QStringList{"a", "b", "c"};
        QTest::newRow("push cuts redo")  << QStringList{"push a", "push b", "push c", "undo", "undo",
                                                        "redo", "push d"}
                                         << 2 << "b" << QStringList{"undo 1"}
                                         << QStringList{"a", "b", "d"};
        QTest::newRow("push at 0 keeps") << QStringList{"push a", "push b", "undo", "push c"} << 2
                                         << "" << QStringList{"undo 1"} << QStringList{"a", "b", "c"};
        QTest::newRow("redo to end")     << QStringList{"push a", "push b", "push c", "undo", "undo",
                                                        "redo", "redo"}
                                         << 2 << "c" << QStringList{"undo 1", "redo 0"}
                                         << QStringList{"a", "b", "c"};
        QTest::newRow("redo at end")     << QStringList{"push a", "push b", "redo"} << 1 << ""
                                         << QStringList{} << QStringList{"a", "b"};
        QTest::newRow("clear")           << QStringList{"clear"} << -1 << ""
                                         << QStringList{"undo 0", "redo 0"} << QStringList{};
        // clang-format on
    }

    void undoStack()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, index);
        QFETCH(QString, cacheDir);
        QFETCH(QStringList, signals_);
        QFETCH(QStringList, history);
        IImageTansformThread pipeline(nullptr);
        IUndoStack stack;
        stack.setImageThread(&pipeline);
        QStringList emitted;
        connect(&stack, &IUndoStack::sgCanUndo, this,
                [&](bool b) { emitted << QString("undo %1").arg(b); });
        connect(&stack, &IUndoStack::sgCanRedo, this,
                [&](bool b) { emitted << QString("redo %1").arg(b); });
        for (const QString &step : steps) {
            emitted.clear();
            if (step.startsWith("push "))
                stack.push(step.mid(5));
            else if (step == "undo")
                stack.undo();
            else if (step == "redo")
                stack.redo();
            else
                stack.clear();
        }
        QCOMPARE(stack.index(), index);
        QCOMPARE(pipeline.cacheDir, cacheDir);
        QCOMPARE(emitted, signals_);
        QCOMPARE(stack.history(), history);
        QCOMPARE(IUndoStack::instance(), IUndoStack::instance());
    }

private:
    QTemporaryDir m_home;
    QScopedPointer<IDocument> m_page;
    IOcrFrame *m_frame = nullptr;
    QString m_picture;
};

QTEST_MAIN(TestOcrFrame)
#include "tst_ocrframe.moc"
