#pragma once

// Points the application-data location of a test at a temporary folder, never the real home.

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

inline void useTemporaryHome(const QTemporaryDir &home)
{
    QVERIFY(home.isValid());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    QVERIFY(QDir().mkpath(home.filePath("home")));
    qputenv("HOME", home.filePath("home").toUtf8());
    QCoreApplication::setOrganizationName(QStringLiteral("Pallarix"));
    QCoreApplication::setApplicationName(QStringLiteral("Pallarix"));
    QVERIFY(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                .startsWith(home.path()));
}
