/*
 * Builds a form of four validated fields and shows what three files in a row would be called under
 * the rule. The fields are filled from the application settings when built and again on show, so
 * typed values do not outlast the next show. A text change in a field runs adjustTempName(), which
 * recomputes the preview labels. nameData() hands the fields out as text; nothing here stores
 * settings or renames files.
 */
#include "customui/document/irenamewidget.h"

#include "kit/iglobals_ui.h"
#include "service/iconfigureservice.h"

#include <QFileInfo>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRegExpValidator>
#include <QVBoxLayout>

IRenameWidget::IRenameWidget(IKitApplication *app, QWidget *parent)
    : IBaseFrame(parent)
{
    m_app = app;
    CreateUI();
    setBackgroundColor(QColor(245, 245, 245));
}

void IRenameWidget::CreateUI()
{
    const double r = IGSQUARERATE;
    const QColor dark(51, 51, 51), grey(153, 153, 153);
    auto edit = [&](const QString &text, int length, QValidator *validator) {
        QLineEdit *e = createLineEdit(text, dark, QColor(204, 204, 204), Qt::white, this);
        e->setFixedHeight(int(26 * r));
        e->setMaxLength(length);
        // The field owns its validator, so callers can pass a null parent.
        validator->setParent(e);
        e->setValidator(validator);
        connect(e, &QLineEdit::textChanged, this, &IRenameWidget::adjustTempName);
        return e;
    };
    // Letters and hyphens after a first letter; an empty field is an intermediate match, so the
    // prefix can be cleared.
    m_prefix
        = edit(appSettings().fileName, 5,
               new QRegExpValidator(
                   QRegExp(QStringLiteral("^[a-zA-Z][a-zA-Z-]*$"), Qt::CaseSensitive), nullptr));
    m_length
        = edit(QString::number(appSettings().fileNumLength), 2, new QIntValidator(1, 6, nullptr));
    m_start
        = edit(QString::number(appSettings().fileNum), 6, new QIntValidator(1, 999999, nullptr));
    // Three characters leave room for the sign, as in -99.
    m_increment = edit(QString::number(appSettings().fileNumOffset), 3,
                       new QIntValidator(-99, 99, nullptr));

    auto *layout = new QVBoxLayout(this);
    const int m = int(20 * r);
    layout->setContentsMargins(m, m, m, m);
    auto *rule = new QHBoxLayout;
    rule->addWidget(createColorLabel(tr("Naming rules:"), grey, this));
    rule->addWidget(createColorLabel(tr("Prefix+Number"), dark, this));
    rule->addStretch();
    layout->addLayout(rule);
    layout->addSpacing(int(15 * r));
    layout->addWidget(createColorLabel(tr("Prefix:"), dark, this));
    layout->addWidget(m_prefix);
    QLabel *hint = createColorLabel(
        tr("No more than 5 characters, can be empty, cannot end with a number or space"), grey,
        this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    const QPair<QString, QLineEdit *> rows[3] = { { tr("Number length:"), m_length },
                                                  { tr("Number start:"), m_start },
                                                  { tr("Number increment:"), m_increment } };
    for (const auto &row : rows) {
        layout->addSpacing(int(15 * r));
        layout->addWidget(createColorLabel(row.first, dark, this));
        layout->addWidget(row.second);
    }
    layout->addSpacing(int(30 * r));
    layout->addWidget(createColorLabel(tr("File rename preview:"), grey, this));
    // By reference, so the array's own slots receive the labels.
    for (QLabel *&label : m_preview) {
        label = createColorLabel(QString(), grey, this);
        layout->addWidget(label);
    }
    layout->addStretch();
    adjustTempName();
}

// Keeps the start's last characters: length 3 turns "12345" into "345", while "7" stays "7",
// unpadded. An empty length field reads as 0 and gives an empty start; qMax is there because
// right() returns the whole string for a negative count.
QStringList IRenameWidget::nameData() const
{
    const int length = m_length->text().toInt();
    QString start = m_start->text();
    if (start.size() > length)
        start = start.right(qMax(0, length));
    return { m_prefix->text(), m_length->text(), start, m_increment->text() };
}

void IRenameWidget::adjustTempName()
{
    // CreateUI() assigns m_increment last, so once it is set the other three fields exist too.
    if (!m_increment)
        return; // still being built
    const QString prefix = m_prefix->text();
    const int length = m_length->text().toInt();
    int start = m_start->text().toInt();
    const int step = m_increment->text().toInt();
    // The same cut as in nameData(), but on the number: 1005 with length 2 becomes "05", then 5.
    const QString digits = QString::number(start);
    if (digits.size() > length)
        start = digits.right(qMax(0, length)).toInt();
    // As the job names them: the extension after the file name's last dot; past the last
    // file, the last one's.
    const QStringList files = sources ? sources() : QStringList();
    QString extension = appSettings().photoFormat;
    for (int i = 0; i < 3; ++i) {
        if (i < files.size()) {
            // For "photo.v2.jpg" the last dot is at 8, so mid(9) gives "jpg".
            const QString name = QFileInfo(files.at(i)).fileName();
            extension = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
        }
        m_preview[i]->setText(numberedName(prefix, start + i * step, length) + QLatin1Char('.')
                              + extension);
    }
}

QStringList IRenameWidget::previewNames() const
{
    return { m_preview[0]->text(), m_preview[1]->text(), m_preview[2]->text() };
}

void IRenameWidget::initData()
{
    m_prefix->setText(appSettings().fileName);
    m_length->setText(QString::number(appSettings().fileNumLength));
    m_start->setText(QString::number(appSettings().fileNum));
    m_increment->setText(QString::number(appSettings().fileNumOffset));
    // setText() signals only a changed text, so with unchanged settings this call alone picks up
    // new sources or another capture format.
    adjustTempName();
}

void IRenameWidget::showEvent(QShowEvent *event)
{
    initData();
    IBaseFrame::showEvent(event);
}
