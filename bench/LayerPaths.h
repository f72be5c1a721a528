#pragma once

#include <QString>
#include <QStringList>

#include "data/Connection.h"

// The windows' statements through the program's own data layer, without the
// widgets around them: what the layer adds over raw SQLite.
class LayerPaths
{
public:
    explicit LayerPaths(const QString &folder);
    int viewClass(const QString &code, const QStringList &subjects);
    void saveClass(const QString &code, const QStringList &subjects, const QStringList &teachers,
                   const QStringList &slotSubjects);
    int queryTeacher(const QString &name);

private:
    db::Connection m_conn;
};
