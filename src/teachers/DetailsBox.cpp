#include "teachers/DetailsBox.h"

#include <QTextDocument>

namespace teachers {

namespace {

// The document's own text, with its paragraph ends as line breaks. Unlike
// toPlainText, it keeps no-break spaces and line separators as they are.
QString documentText(const QTextDocument *document)
{
    QString text = document->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

} // namespace

DetailsBox::DetailsBox(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
}

void DetailsBox::setText(const QString &text)
{
    setPlainText(text);
    m_given = text;
    m_shown = documentText(document());
}

QString DetailsBox::text() const
{
    const QString shown = documentText(document());
    return shown == m_shown ? m_given : shown;
}

} // namespace teachers
