#pragma once

#include <QPlainTextEdit>
#include <QString>

namespace teachers {

// The multi-line details box. The text document turns CR LF and a lone CR
// into plain line breaks, so details shown and not edited would come back
// changed. The box hands back the text it was given for as long as the user
// has not changed what it shows.
class DetailsBox : public QPlainTextEdit
{
public:
    explicit DetailsBox(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;

private:
    QString m_given;
    QString m_shown;
};

} // namespace teachers
