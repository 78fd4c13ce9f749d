#include "visualizertest.h"

class TestVisualizerPage : public QObject
{
    Q_OBJECT
private slots:
    void placeholder() { }
};

PAGETEST_MAIN(TestVisualizerPage)

#include "tst_visualizerpage.moc"
