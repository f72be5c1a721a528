#include "export/CalendarSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace exporting {

namespace {

const QString kTermStart = QStringLiteral("term/start");
const QString kTermEnd = QStringLiteral("term/end");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kTimeFormat = QStringLiteral("HH:mm");

QString periodKey(int period, const char *which)
{
    return QStringLiteral("periods/%1_%2").arg(period).arg(QLatin1String(which));
}

} // namespace

QString CalendarSettings::filePath(const QString &folder)
{
    return QDir(folder).filePath(fileName());
}

std::array<PeriodTimes, CalendarSettings::kPeriodCount> CalendarSettings::defaultPeriods()
{
    auto t = [](int h, int m) { return QTime(h, m); };
    return {{{t(8, 0), t(8, 45)},
             {t(8, 55), t(9, 40)},
             {t(10, 0), t(10, 45)},
             {t(10, 55), t(11, 40)},
             {t(14, 0), t(14, 45)},
             {t(14, 55), t(15, 40)},
             {t(15, 50), t(16, 35)},
             {t(16, 45), t(17, 30)},
             {t(19, 0), t(19, 45)},
             {t(19, 55), t(20, 40)}}};
}

CalendarSettings CalendarSettings::load(const QString &folder)
{
    CalendarSettings settings;
    const QString path = filePath(folder);
    if (!QFileInfo::exists(path))
        return settings;
    QSettings ini(path, QSettings::IniFormat);
    const QDate start = QDate::fromString(ini.value(kTermStart).toString(), kDateFormat);
    const QDate end = QDate::fromString(ini.value(kTermEnd).toString(), kDateFormat);
    if (start.isValid() && end.isValid() && start <= end)
        settings.setTerm(start, end);
    for (int p = 1; p <= kPeriodCount; ++p) {
        const QTime from = QTime::fromString(ini.value(periodKey(p, "start")).toString(), kTimeFormat);
        const QTime to = QTime::fromString(ini.value(periodKey(p, "end")).toString(), kTimeFormat);
        if (from.isValid() && to.isValid() && from < to)
            settings.setPeriod(p, from, to);
    }
    return settings;
}

bool CalendarSettings::save(const QString &folder, QString *error) const
{
    const QString path = filePath(folder);
    const QFileInfo dir(folder);
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    // QSettings would make a missing folder; the settings belong beside an
    // existing database, so a missing folder is an error.
    if (!dir.isDir())
        return fail(QStringLiteral("无法写入文件夹 %1：文件夹不存在").arg(QDir::toNativeSeparators(folder)));
    // QSettings writes its file through a temporary name and a rename.
    QSettings ini(path, QSettings::IniFormat);
    ini.clear();
    if (hasTermDates()) {
        ini.setValue(kTermStart, m_termStart.toString(kDateFormat));
        ini.setValue(kTermEnd, m_termEnd.toString(kDateFormat));
    }
    for (int p = 1; p <= kPeriodCount; ++p) {
        ini.setValue(periodKey(p, "start"), m_periods[p - 1].start.toString(kTimeFormat));
        ini.setValue(periodKey(p, "end"), m_periods[p - 1].end.toString(kTimeFormat));
    }
    ini.sync();
    if (ini.status() == QSettings::NoError)
        return true;
    if (!dir.isWritable())
        return fail(QStringLiteral("无法写入文件夹 %1：没有写入权限").arg(QDir::toNativeSeparators(folder)));
    return fail(QStringLiteral("无法写入文件 %1：%2")
                    .arg(QDir::toNativeSeparators(path), ini.status() == QSettings::AccessError
                                                             ? QStringLiteral("没有写入权限")
                                                             : QStringLiteral("文件格式有误")));
}

void CalendarSettings::setTerm(const QDate &start, const QDate &end)
{
    m_termStart = start;
    m_termEnd = end;
}

PeriodTimes CalendarSettings::period(int period) const
{
    if (period < 1 || period > kPeriodCount)
        return {};
    return m_periods[period - 1];
}

void CalendarSettings::setPeriod(int period, const QTime &start, const QTime &end)
{
    if (period >= 1 && period <= kPeriodCount)
        m_periods[period - 1] = {start, end};
}

} // namespace exporting
