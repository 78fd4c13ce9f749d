#pragma once

// The verdicts of the libraries' own command-line tools on a picture file: djpeg for a JPEG,
// pngcheck for a PNG, tiffinfo -D and tiff2rgba for a TIFF. A tool rejects a file when it
// exits with an error or a warning code or (libtiff's tools) prints an error.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace picturejudges {

enum class Format { Jpeg, Png, Tiff };

struct Outcome
{
    bool finished = false;
    int code = -1;
    QString errors;
};

inline Outcome runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    Outcome outcome;
    outcome.finished = process.waitForFinished(120000);
    if (!outcome.finished) {
        process.kill();
        process.waitForFinished();
    }
    outcome.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return outcome;
}

// Lines of libtiff's messages that are errors, not warnings.
inline bool tiffErrors(const QString &errors)
{
    for (const QString &line : errors.split('\n', Qt::SkipEmptyParts))
        if (!line.contains(QLatin1String("Warning")))
            return true;
    return false;
}

// True when the format's own tool accepts the file at path; scratch is a file the TIFF
// conversion may write.
inline bool toolAccepts(Format format, const QString &path, const QString &scratch)
{
    switch (format) {
    case Format::Jpeg: {
        // djpeg: 0 clean, 1 an error, 2 a warning (corrupt data).
        const Outcome out = runTool("djpeg", { "-outfile", "/dev/null", path });
        return out.finished && out.code == 0;
    }
    case Format::Png: {
        const Outcome out = runTool("pngcheck", { "-q", path });
        return out.finished && out.code == 0;
    }
    case Format::Tiff: {
        const Outcome info = runTool("tiffinfo", { "-D", path });
        if (!info.finished || info.code != 0 || tiffErrors(info.errors))
            return false;
        const Outcome rgba = runTool("tiff2rgba", { path, scratch });
        return rgba.finished && rgba.code == 0 && !tiffErrors(rgba.errors);
    }
    }
    return false;
}

} // namespace picturejudges
