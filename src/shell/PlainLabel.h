#pragma once

#include <QLabel>

namespace shell {

// A caption that shows data: the text is drawn literally (no markup, no '&'
// shortcut), a line break reads as a blank, and a text too long for the
// label shows its start, with the whole text as its tool tip.
class PlainLabel : public QLabel
{
    Q_OBJECT

public:
    explicit PlainLabel(const QString &text = {}, QWidget *parent = nullptr);

    // What the label draws in its present width.
    QString shownText() const;
    bool isCut() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString oneLine() const;
};

} // namespace shell
