#include "mainframe.h"

MainFrame::MainFrame(QWidget *parent) : QWidget(parent)
{
    setObjectName("mainframe");
    setWindowTitle(QObject::tr("Pallarix"));
}
