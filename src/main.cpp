#include "mainframe.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    MainFrame frame;
    frame.showMaximized();
    return app.exec();
}
