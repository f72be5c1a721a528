#include "data/DbError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace db {

DbError::DbError(Kind kind, QString detail, QString path)
    : m_kind(kind), m_detail(std::move(detail)), m_path(std::move(path))
{
    QString text = m_detail;
    if (!m_path.isEmpty())
        text += QStringLiteral(" [%1]").arg(QDir::toNativeSeparators(m_path));
    m_what = text.toUtf8();
}

QString createDatabaseCommand(const QString &folder)
{
    // The tool lies beside the program, which is seldom on the search path.
#ifdef Q_OS_WIN
    const QString tool = QStringLiteral("tarnwell-createdb.exe");
#else
    const QString tool = QStringLiteral("tarnwell-createdb");
#endif
    const QString full = QCoreApplication::instance() ? QDir(QCoreApplication::applicationDirPath()).filePath(tool) : tool;
    return QStringLiteral("\"%1\" \"%2\"").arg(QDir::toNativeSeparators(full), QDir::toNativeSeparators(folder));
}

QString restoreAdvice(const QString &databasePath)
{
    const QString backups = QDir::toNativeSeparators(QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("backups")));
    return QStringLiteral("请关闭本程序，把这个文件移到别处保留，再从文件夹\n%1\n里选最近的一份每日备份，"
                          "复制到数据库所在的文件夹并改名为 dataUse.mdb（做法见使用说明“数据存放与备份”一节）。")
        .arg(backups);
}

QString DbError::userMessage() const
{
    if (!m_message.isEmpty())
        return m_message;
    const QString file = QDir::toNativeSeparators(m_path);
    const QString folder = QDir::toNativeSeparators(QFileInfo(m_path).absolutePath());
    const QString createHint = QStringLiteral("\n\n如需一个空数据库，请在终端中运行：\n%1").arg(createDatabaseCommand(folder));

    switch (m_kind) {
    case Kind::FileMissing:
        return QStringLiteral("找不到数据库文件：\n%1\n\n请把数据库文件 dataUse.mdb 放到程序所在的文件夹。").arg(file)
               + createHint;
    case Kind::FileUnreadable:
        // The layer's own findings are said in words; the engine's stay as a detail.
        if (m_detail == QLatin1String("the folder does not exist"))
            return QStringLiteral("文件夹不存在：\n%1\n\n请先建立这个文件夹，或指定一个已有的文件夹。").arg(folder);
        if (m_detail == QLatin1String("not a file"))
            return QStringLiteral("无法读取数据库文件：\n%1\n\n这个名字是一个文件夹或其他对象，不是文件。"
                                  "请把数据库文件 dataUse.mdb 放到程序所在的文件夹。")
                       .arg(file);
        return QStringLiteral("无法读取数据库文件：\n%1\n\n请检查该文件的访问权限，或它是否被其他程序占用。\n\n详细信息：%2")
                   .arg(file, m_detail);
    case Kind::NotADatabase:
        return QStringLiteral("该文件不是 Tarnwell 的数据库：\n%1\n\n文件可能已损坏或被替换。请从备份恢复 dataUse.mdb。").arg(file)
               + createHint;
    case Kind::ForeignFormat:
        return QStringLiteral("该文件是旧版 Access (Jet) 格式的数据库，本程序无法直接打开：\n%1\n\n请把旧数据导入新建的数据库。").arg(file)
               + createHint;
    case Kind::SchemaMismatch:
        return QStringLiteral("数据库文件缺少必需的表或列：\n%1\n\n%2\n请从备份恢复 dataUse.mdb。").arg(file, m_detail)
               + createHint;
    case Kind::TwoSpellings: {
        QStringList names = m_detail.split(QLatin1Char('\n'));
        for (QString &name : names)
            name = QDir::toNativeSeparators(name);
        return QStringLiteral("程序文件夹里有两个数据库文件，名字只是字母大小写不同：\n%1\n\n"
                              "程序无法确定该用哪一个，因此不会启动，两个文件都没有改动。"
                              "请保留正确的一个，把另一个移到别处，然后再启动本程序。")
            .arg(names.join(QLatin1Char('\n')));
    }
    case Kind::Damaged:
        return QStringLiteral("数据库文件已损坏，程序不会打开它：\n%1\n\n程序没有改动这个文件。%2\n\n详细信息：%3")
            .arg(file, restoreAdvice(m_path), m_detail);
    case Kind::ForeignJournal:
        return QStringLiteral("数据库文件旁边的日志文件不属于这个数据库：\n%1\n%1-wal\n\n"
                              "常见原因是把备份复制成数据库文件时，旧文件的 -wal 文件还留在旁边。"
                              "程序没有改动任何文件。请把这个 -wal 文件（和同名的 -shm 文件）移到别处后再启动；"
                              "如果不清楚哪一份数据是对的：%2\n\n详细信息：%3")
            .arg(file, restoreAdvice(m_path), m_detail);
    case Kind::Replaced:
        return QStringLiteral("数据库文件在本程序运行时被替换、移走或删除：\n%1\n\n"
                              "这次修改没有保存，新放到这里的文件也没有被改动。请关闭并重新启动本程序。")
            .arg(file);
    case Kind::Locked:
        if (m_detail == QLatin1String("opening"))
            return QStringLiteral("数据库文件正被其他程序使用，现在无法打开：\n%1\n\n请关闭其他正在使用该文件的程序后再启动本程序。")
                .arg(file);
        return QStringLiteral("数据库文件正被其他程序使用，暂时无法写入：\n%1\n\n请关闭其他正在使用该文件的程序后再试。").arg(file);
    case Kind::ReadOnly:
        return QStringLiteral("数据库文件是只读的，修改无法保存：\n%1\n\n请检查该文件及其所在文件夹的写入权限。").arg(file);
    case Kind::DiskFull:
        if (m_detail == QLatin1String("opening"))
            return QStringLiteral("磁盘空间不足，数据库文件现在无法打开：\n%1\n\n请腾出磁盘空间后再启动本程序，原有数据未受影响。")
                .arg(file);
        return QStringLiteral("磁盘空间不足，修改没有保存：\n%1\n\n请腾出磁盘空间后再试，原有数据未受影响。").arg(file);
    case Kind::AlreadyExists:
        return QStringLiteral("数据库文件已经存在，不会覆盖：\n%1").arg(file);
    case Kind::Stale:
        return m_detail;
    case Kind::NoCurrentRecord:
    case Kind::NotUpdatable:
    case Kind::NotOpen:
    case Kind::Statement:
        break;
    }
    // The statement and the engine's words are for whoever fixes the file;
    // the office reads first what happened and what to do.
    const QString advice = QStringLiteral("数据库操作没有完成。\n"
                                          "请再试一次；如果仍然出错，请检查数据库文件是否完好，必要时从备份恢复。");
    if (m_path.isEmpty())
        return QStringLiteral("%1\n\n详细信息：%2").arg(advice, m_detail);
    return QStringLiteral("%1\n%2\n\n详细信息：%3").arg(advice, file, m_detail);
}

} // namespace db
