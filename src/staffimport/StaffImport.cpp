#include "staffimport/StaffImport.h"

#include "staffimport/Gb18030.h"

#include "data/Connection.h"
#include "data/Engine.h"
#include "data/Recordset.h"
#include "data/Transaction.h"
#include "domain/StaffStore.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <csv.h>

#include <climits>
#include <functional>
#include <memory>
#include <optional>


namespace staffimport {

namespace {

const auto kAppendTeacher = QStringLiteral("insert into teacher (cTrName, cTrAge, cTrInfo) values (?, ?, ?)");

// What a header cell may say for each column; the editor's own caption and
// the column names count too, since lists exported from the database use them.
const QStringList kNameHeaders = {QStringLiteral("姓名"), QStringLiteral("教职员姓名"), QStringLiteral("cTrName")};
const QStringList kAgeHeaders = {QStringLiteral("年龄"), QStringLiteral("cTrAge")};
const QStringList kInfoHeaders = {QStringLiteral("详细信息"), QStringLiteral("cTrInfo")};

const QString kSaveAsCsv = QStringLiteral("请在电子表格程序中把名单另存为“CSV”格式后再试。");

QString notText(const QString &why)
{
    return QStringLiteral("该文件不是文本文件，无法导入：%1。\n").arg(why) + kSaveAsCsv;
}

bool isControl(char16_t u)
{
    return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7f;
}

// A file as UTF-16 ("Unicode text") or as bytes: how its code units are read.
struct Units
{
    int size = 1;           // bytes per unit
    bool bigEndian = false; // for UTF-16

    char16_t at(const QByteArray &bytes, qsizetype offset) const
    {
        if (size == 1)
            return uchar(bytes.at(offset));
        const uchar first = uchar(bytes.at(offset));
        const uchar second = uchar(bytes.at(offset + 1));
        return bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
    }
};

// Where a byte of the file is, as the office finds it in an editor:
// "第 3 行第 7 个字节（0xFF）".
QString placeOf(const QByteArray &bytes, qsizetype offset, Units units = {})
{
    qsizetype line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i + units.size <= offset; i += units.size) {
        if (units.at(bytes, i) == u'\n') {
            ++line;
            lineStart = i + units.size;
        }
    }
    return QStringLiteral("第 %1 行第 %2 个字节（0x%3）")
        .arg(line)
        .arg(offset - lineStart + 1)
        .arg(QString::number(uchar(bytes.at(offset)), 16).toUpper().rightJustified(2, QLatin1Char('0')));
}

// The first control character (other than tab and line breaks) from
// offset on, or -1. In UTF-8 and GB18030 such a byte is never part of a
// longer character, so the bytes themselves tell.
qsizetype firstControl(const QByteArray &bytes, qsizetype from, Units units = {})
{
    for (qsizetype i = from; i + units.size <= bytes.size(); i += units.size) {
        if (isControl(units.at(bytes, i)))
            return i;
    }
    return -1;
}

// The offset of the first unit that is no UTF-16 (half of a pair alone, a
// last odd byte), or -1. Qt's decoder passes both without a word.
qsizetype firstBadUtf16(const QByteArray &bytes, qsizetype from, Units units)
{
    for (qsizetype i = from; i < bytes.size(); i += 2) {
        if (i + 1 >= bytes.size())
            return i;
        const char16_t u = units.at(bytes, i);
        if (QChar::isHighSurrogate(u)) {
            if (i + 3 >= bytes.size() || !QChar::isLowSurrogate(units.at(bytes, i + 2)))
                return i;
            i += 2;
        } else if (QChar::isLowSurrogate(u)) {
            return i;
        }
    }
    return -1;
}

using MakeDecoder = std::function<QStringDecoder()>;

qsizetype decodedLength(const MakeDecoder &make, QByteArrayView bytes, bool *error)
{
    QStringDecoder decoder = make();
    const QString text = decoder.decode(bytes);
    *error = decoder.hasError();
    return text.size();
}

// The offset of the first byte the decoder refuses, or -1. A decoder keeps
// an unfinished character for the next bytes, so the shortest start of the
// file it refuses ends at the byte that shows the fault; the character that
// byte breaks may have begun up to three bytes before.
qsizetype firstUndecodable(QByteArrayView bytes, const MakeDecoder &make)
{
    bool error = false;
    decodedLength(make, bytes, &error);
    if (!error)
        return -1;
    qsizetype clean = 0;
    qsizetype refused = bytes.size();
    while (refused - clean > 1) {
        const qsizetype middle = clean + (refused - clean) / 2;
        decodedLength(make, bytes.first(middle), &error);
        (error ? refused : clean) = middle;
    }
    const qsizetype shown = refused - 1;
    const qsizetype before = decodedLength(make, bytes.first(shown), &error);
    qsizetype start = shown;
    while (start > 0 && shown - start < 3 && decodedLength(make, bytes.first(start - 1), &error) == before)
        --start;
    return start;
}

// Decodes all of bytes, or returns false when any of them is not valid.
bool decodeAll(QStringDecoder &decoder, const QByteArray &bytes, QString *text)
{
    *text = decoder.decode(bytes);
    return !decoder.hasError();
}

// Qt reads GB18030 through ICU; where Qt has none (the Windows build) the
// table made from glibc's iconv at build time, never the system's code
// pages: 936 (GBK) would read GB18030's four-byte characters as garbage and
// 54936 is not on every Windows.
bool decodeGb18030(const QByteArray &bytes, QString *text)
{
    QStringDecoder gb("GB18030");
    if (gb.isValid())
        return decodeAll(gb, bytes, text);
    std::optional<QString> decoded = decodeGb18030Table(bytes);
    if (!decoded)
        return false;
    *text = std::move(*decoded);
    return true;
}

QString headerCell(QString cell)
{
    cell = cell.trimmed();
    // "教职员姓名：" as the editor labels it
    while (cell.endsWith(QChar(u'：')) || cell.endsWith(QLatin1Char(':')))
        cell.chop(1);
    return cell.trimmed();
}

int columnOf(const QStringList &header, const QStringList &names)
{
    for (int i = 0; i < header.size(); ++i) {
        const QString cell = headerCell(header.at(i));
        for (const QString &name : names) {
            if (cell.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
    }
    return -1;
}

bool isAgeNumber(const QString &age)
{
    if (age.size() > 3)
        return false;
    for (const QChar c : age) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString normalisedLineBreaks(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The usual width of the rows: the count most rows have, the earlier one on a tie.
int usualWidth(const QList<CsvRecord> &records)
{
    QHash<int, int> counts;
    int best = 0;
    int bestCount = 0;
    for (const CsvRecord &record : records) {
        const int width = int(record.fields.size());
        const int count = ++counts[width];
        if (count > bestCount) {
            best = width;
            bestCount = count;
        }
    }
    return best;
}

struct ParseState
{
    QList<CsvRecord> *records = nullptr;
    CsvRecord current;
    bool inRecord = false;
    int line = 1;
};

void onField(void *data, size_t length, void *state)
{
    auto *s = static_cast<ParseState *>(state);
    if (!s->inRecord) {
        s->inRecord = true;
        s->current.line = s->line;
    }
    s->current.fields << QString::fromUtf8(static_cast<const char *>(data), qsizetype(length));
}

void onRecordEnd(int, void *state)
{
    auto *s = static_cast<ParseState *>(state);
    if (!s->inRecord) {
        // A record whose only field is empty, as in a line of just "".
        s->current.line = s->line;
        s->current.fields << QString();
    }
    s->records->append(std::move(s->current));
    s->current = CsvRecord();
    s->inRecord = false;
}

} // namespace

QString encodingName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Detect:
        return QStringLiteral("自动识别");
    case Encoding::Utf8:
        return QStringLiteral("UTF-8");
    case Encoding::Gb18030:
        return QStringLiteral("GB18030");
    case Encoding::Utf16:
        return QStringLiteral("UTF-16");
    }
    return {};
}

namespace {

// What a spreadsheet saves as "Unicode text": UTF-16 after its byte-order
// mark, whatever encoding was chosen (the mark says it).
DecodedText decodeUtf16(const QByteArray &bytes)
{
    DecodedText result;
    const Units units{2, bytes.startsWith("\xfe\xff")};
    const qsizetype bad = firstBadUtf16(bytes, 2, units);
    if (bad >= 0) {
        result.error = QStringLiteral("该文件是 UTF-16（“Unicode 文本”）格式，但%1不是有效的 UTF-16 文字，无法导入。\n%2")
                           .arg(placeOf(bytes, bad, units), kSaveAsCsv);
        return result;
    }
    const qsizetype control = firstControl(bytes, 2, units);
    if (control >= 0) {
        result.error = notText(QStringLiteral("%1是控制字符").arg(placeOf(bytes, control, units)));
        return result;
    }
    QStringDecoder utf16(units.bigEndian ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE);
    result.text = utf16.decode(QByteArrayView(bytes).sliced(2));
    result.encoding = Encoding::Utf16;
    result.byteOrderMark = true;
    return result;
}

QStringDecoder utf8Decoder()
{
    return QStringDecoder(QStringDecoder::Utf8);
}

QStringDecoder gb18030Decoder()
{
    return QStringDecoder("GB18030");
}

// Where the bytes stop being the encoding; -1 when they do not.
qsizetype firstNotUtf8(const QByteArray &bytes, qsizetype from)
{
    const qsizetype at = firstUndecodable(QByteArrayView(bytes).sliced(from), utf8Decoder);
    return at < 0 ? -1 : from + at;
}

qsizetype firstNotGb18030(const QByteArray &bytes)
{
    if (gb18030Decoder().isValid())
        return firstUndecodable(bytes, gb18030Decoder);
    qsizetype at = -1;
    return decodeGb18030Table(bytes, &at) ? -1 : at;
}

QString placeOrNothing(const QByteArray &bytes, qsizetype offset)
{
    return offset >= 0 ? QStringLiteral("：%1无法读取").arg(placeOf(bytes, offset)) : QString();
}

} // namespace

DecodedText decodeText(const QByteArray &bytes, Encoding chosen)
{
    DecodedText result;
    if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff"))
        return decodeUtf16(bytes);
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0) {
        result.error = notText(QStringLiteral("%1是空字符").arg(placeOf(bytes, nul)));
        return result;
    }

    const bool bom = bytes.startsWith("\xef\xbb\xbf");
    const QByteArray body = bom ? bytes.mid(3) : bytes;
    const bool tryUtf8 = chosen == Encoding::Utf8 || (chosen == Encoding::Detect);
    const bool tryGb = chosen == Encoding::Gb18030 || (chosen == Encoding::Detect && !bom);

    if (tryUtf8) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        QString text;
        if (decodeAll(utf8, body, &text)) {
            result.text = text;
            result.encoding = Encoding::Utf8;
            result.byteOrderMark = bom;
        } else if (chosen == Encoding::Utf8 || bom) {
            result.error = QStringLiteral("该文件不是有效的 UTF-8 文本%1。\n请改选“GB18030”编码，或在电子表格程序中另存为“CSV UTF-8”。")
                               .arg(placeOrNothing(bytes, firstNotUtf8(bytes, bom ? 3 : 0)));
            return result;
        }
    }
    if (result.encoding == Encoding::Detect && tryGb) {
        QString text;
        if (decodeGb18030(bytes, &text)) {
            result.text = text;
            result.encoding = Encoding::Gb18030;
        } else if (chosen == Encoding::Gb18030) {
            result.error = QStringLiteral("该文件不是有效的 GB18030 文本%1。\n请改选“UTF-8”编码。")
                               .arg(placeOrNothing(bytes, firstNotGb18030(bytes)));
            return result;
        } else {
            // Neither: the place is where the likelier of the two (the one
            // that read further) stops.
            const qsizetype at = std::max(firstNotUtf8(bytes, 0), firstNotGb18030(bytes));
            result.error = at >= 0 ? notText(QStringLiteral("%1既不是 UTF-8 也不是 GB18030 文字").arg(placeOf(bytes, at)))
                                   : QStringLiteral("该文件不是文本文件，无法导入。\n") + kSaveAsCsv;
            return result;
        }
    }
    const qsizetype control = firstControl(bytes, 0);
    if (control >= 0) {
        result = DecodedText();
        result.error = notText(QStringLiteral("%1是控制字符").arg(placeOf(bytes, control)));
    }
    return result;
}

namespace {

// Between tab-separated columns only a blank is dropped, never the tab.
int isBlank(unsigned char c)
{
    return c == CSV_SPACE ? 1 : 0;
}

} // namespace

bool parseCsv(const QString &text, QList<CsvRecord> *records, QString *error, char separator)
{
    records->clear();
    csv_parser parser;
    // Strict: a stray quote, or one left open at the end, would make fields
    // of what the office meant as separate ones; better to say where.
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
        *error = QStringLiteral("CSV 解析器无法启动（内存不足）。");
        return false;
    }
    const std::unique_ptr<csv_parser, void (*)(csv_parser *)> guard(&parser, csv_free);
    csv_set_delim(&parser, static_cast<unsigned char>(separator));
    if (separator == '\t')
        csv_set_space_func(&parser, isBlank);

    ParseState state;
    state.records = records;
    const QByteArray bytes = text.toUtf8();
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();

    // Fed a line at a time, so that each record knows the line it starts on.
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = start;
        while (end < size && data[end] != '\n' && !(data[end] == '\r' && (end + 1 >= size || data[end + 1] != '\n')))
            ++end;
        if (end < size)
            ++end; // the line break itself
        const size_t length = size_t(end - start);
        if (csv_parse(&parser, data + start, length, onField, onRecordEnd, &state) != length) {
            *error = csv_error(&parser) == CSV_EPARSE
                         ? QStringLiteral("第 %1 行的引号（\"）不成对，文件无法解析。\n"
                                          "含逗号或换行的内容须整个放在一对引号里，内容中的引号须写成两个（\"\"）。")
                               .arg(state.line)
                         : QStringLiteral("第 %1 行无法解析：%2")
                               .arg(state.line)
                               .arg(QString::fromUtf8(csv_strerror(csv_error(&parser))));
            return false;
        }
        ++state.line;
        start = end;
    }
    --state.line;
    if (csv_fini(&parser, onField, onRecordEnd, &state) != 0) {
        *error = QStringLiteral("文件末尾有一个没有结束的引号（\"），从第 %1 行起的内容无法解析。")
                     .arg(state.inRecord ? state.current.line : state.line);
        records->clear();
        return false;
    }
    return true;
}

QStringList PreviewRow::problemTexts() const
{
    QStringList texts;
    for (const Problem problem : problems) {
        switch (problem) {
        case Problem::EmptyName:
            texts << QStringLiteral("姓名为空");
            break;
        case Problem::NameInStaffList:
            texts << QStringLiteral("教职员名单中已有“%1”").arg(name);
            break;
        case Problem::NameTwiceInFile:
            texts << QStringLiteral("与第 %1 行的姓名重复").arg(firstLineOfName);
            break;
        case Problem::AgeNotANumber:
            texts << QStringLiteral("年龄“%1”不是数字").arg(age);
            break;
        case Problem::TooManyFields:
            texts << QStringLiteral("字段过多（%1 个，应为 %2 个）").arg(fields.size()).arg(expectedFields);
            break;
        case Problem::TooFewFields:
            texts << QStringLiteral("字段过少（%1 个，应为 %2 个）").arg(fields.size()).arg(expectedFields);
            break;
        }
    }
    return texts;
}

QString PreviewRow::verdict() const
{
    if (willBeAdded())
        return QStringLiteral("将添加");
    return QStringLiteral("跳过：") + problemTexts().join(QStringLiteral("；"));
}

int Preview::acceptedCount() const
{
    int count = 0;
    for (const PreviewRow &row : rows)
        count += row.willBeAdded() ? 1 : 0;
    return count;
}

QString Preview::importCaption() const
{
    return QStringLiteral("导入 %1 位教职员").arg(acceptedCount());
}

namespace {

// The characters a spreadsheet may put between columns instead of a comma.
constexpr char16_t kOtherSeparators[] = {u'\t', u';'};

QString separatorName(char16_t separator)
{
    return separator == u'\t' ? QStringLiteral("制表符（Tab）") : QStringLiteral("分号（;）");
}

// What separates the columns of the first line that is not blank, looking
// outside quotes: a comma when it has one, else a tab, else a semicolon;
// a comma when it has none (a list of one column). Its line goes to *line.
char16_t firstLineSeparator(const QString &text, int *line)
{
    bool quoted = false;
    bool seen[2] = {false, false};
    bool blank = true;
    *line = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u == u'"')
            quoted = !quoted;
        if (!quoted && (u == u'\n' || u == u'\r')) {
            if (!blank)
                break;
            if (u == u'\n' || i + 1 == text.size() || text.at(i + 1) != u'\n')
                ++*line;
            continue;
        }
        if (u != u' ' && u != u'\t')
            blank = false;
        if (quoted)
            continue;
        if (u == u',')
            return u',';
        for (int k = 0; k < 2; ++k)
            seen[k] = seen[k] || u == kOtherSeparators[k];
    }
    for (int k = 0; k < 2; ++k) {
        if (seen[k])
            return kOtherSeparators[k];
    }
    return u',';
}

// Records of one field each, one of them holding a tab or a semicolon: the
// file separates its columns by that, not by commas. Gives the record, or
// nullptr.
const CsvRecord *recordWithOtherSeparator(const QList<CsvRecord> &records, char16_t *separator)
{
    const CsvRecord *found = nullptr;
    for (const CsvRecord &record : records) {
        if (record.fields.size() > 1)
            return nullptr;
        for (const char16_t other : kOtherSeparators) {
            if (!found && record.fields.value(0).contains(QChar(other))) {
                found = &record;
                *separator = other;
            }
        }
    }
    return found;
}

} // namespace

Preview previewBytes(const QByteArray &bytes, const QStringList &staffNames, Encoding chosen)
{
    Preview preview;
    const QString empty = QStringLiteral("文件是空的，没有可导入的教职员。");
    if (bytes.isEmpty()) {
        preview.error = empty;
        return preview;
    }
    const DecodedText decoded = decodeText(bytes, chosen);
    if (!decoded.error.isEmpty()) {
        preview.error = decoded.error;
        return preview;
    }
    preview.encoding = decoded.encoding;
    preview.byteOrderMark = decoded.byteOrderMark;

    // A comma between columns, or a tab (what a spreadsheet's "Unicode
    // text" and "text (tab-separated)" put there). Another separator would
    // make whole lines into names: such a file is refused, with what to do.
    int separatorLine = 1;
    char16_t separator = firstLineSeparator(decoded.text, &separatorLine);
    QList<CsvRecord> records;
    QString parseError;
    if (separator == u',' || separator == u'\t') {
        if (!parseCsv(decoded.text, &records, &parseError, char(separator))) {
            preview.error = parseError;
            return preview;
        }
    }
    if (separator == u',') {
        if (const CsvRecord *record = recordWithOtherSeparator(records, &separator)) {
            separatorLine = record->line;
            if (separator == u'\t' && !parseCsv(decoded.text, &records, &parseError, '\t')) {
                preview.error = parseError;
                return preview;
            }
        }
    }
    if (separator != u',' && separator != u'\t') {
        preview.error = QStringLiteral("该文件的各列用%1分隔（见第 %2 行），而不是逗号，无法导入。\n"
                                       "请在电子表格程序中把名单另存为“CSV UTF-8（逗号分隔）”后再试。")
                            .arg(separatorName(separator))
                            .arg(separatorLine);
        return preview;
    }
    preview.separator = QChar(separator);
    if (records.isEmpty()) {
        preview.error = empty;
        return preview;
    }

    const QStringList &first = records.first().fields;
    const int nameColumn = columnOf(first, kNameHeaders);
    const int ageColumn = columnOf(first, kAgeHeaders);
    const int infoColumn = columnOf(first, kInfoHeaders);
    preview.hasHeader = nameColumn >= 0 || ageColumn >= 0 || infoColumn >= 0;
    if (preview.hasHeader) {
        if (nameColumn < 0) {
            preview.error = QStringLiteral("标题行（第 %1 行）中没有“姓名”列。").arg(records.first().line);
            return preview;
        }
        preview.nameColumn = nameColumn;
        preview.ageColumn = ageColumn;
        preview.infoColumn = infoColumn;
        preview.expectedFields = int(first.size());
        records.removeFirst();
        if (records.isEmpty()) {
            preview.error = QStringLiteral("文件只有标题行，没有可导入的教职员。");
            return preview;
        }
    } else {
        preview.expectedFields = usualWidth(records);
        preview.nameColumn = 0;
        preview.ageColumn = preview.expectedFields > 1 ? 1 : -1;
        preview.infoColumn = preview.expectedFields > 2 ? 2 : -1;
    }

    QSet<QString> inStaffList;
    for (const QString &name : staffNames)
        inStaffList.insert(nameKey(name));
    QHash<QString, int> firstLine;

    const auto field = [](const CsvRecord &record, int column) {
        return column >= 0 && column < record.fields.size() ? record.fields.at(column) : QString();
    };

    preview.rows.reserve(records.size());
    for (const CsvRecord &record : records) {
        PreviewRow row;
        row.line = record.line;
        row.fields = record.fields;
        row.expectedFields = preview.expectedFields;
        row.name = domain::normalizedCode(field(record, preview.nameColumn));
        row.age = field(record, preview.ageColumn).trimmed();
        row.info = normalisedLineBreaks(field(record, preview.infoColumn));

        const QString key = nameKey(row.name);
        if (row.name.isEmpty()) {
            row.problems << Problem::EmptyName;
        } else {
            if (inStaffList.contains(key))
                row.problems << Problem::NameInStaffList;
            const auto seen = firstLine.constFind(key);
            if (seen != firstLine.constEnd()) {
                row.problems << Problem::NameTwiceInFile;
                row.firstLineOfName = seen.value();
            } else {
                firstLine.insert(key, row.line);
            }
        }
        if (!row.age.isEmpty() && !isAgeNumber(row.age))
            row.problems << Problem::AgeNotANumber;
        if (record.fields.size() > preview.expectedFields)
            row.problems << Problem::TooManyFields;
        else if (record.fields.size() < preview.expectedFields)
            row.problems << Problem::TooFewFields;
        preview.rows.append(std::move(row));
    }
    return preview;
}

StaffImport::StaffImport(db::Connection &connection)
    : m_connection(connection)
{
}

QStringList StaffImport::staffNames()
{
    return domain::StaffStore(m_connection).names();
}

Preview StaffImport::preview(const QString &filePath, Encoding chosen)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        Preview preview;
        preview.filePath = filePath;
        preview.error = QStringLiteral("无法读取文件：\n%1\n（%2）").arg(filePath, file.errorString());
        return preview;
    }
    if (file.size() > kMaxFileBytes) {
        Preview preview;
        preview.filePath = filePath;
        preview.error = QStringLiteral("文件太大（%1 MB），不像是教职员名单：\n%2")
                            .arg(file.size() / (1024 * 1024))
                            .arg(filePath);
        return preview;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    Preview preview = previewBytes(bytes, staffNames(), chosen);
    preview.filePath = filePath;
    return preview;
}

ImportResult StaffImport::importRows(const Preview &preview)
{
    ImportResult result;
    if (!preview.ok() || preview.acceptedCount() == 0)
        return result;

    db::Transaction transaction(m_connection);
    // Someone may have added a teacher since the preview was made: such a
    // row would now be a duplicate, so nothing is written and the office
    // looks at a fresh preview. Under the staff's lock, so that another
    // seat importing the same list at the same moment waits here and then
    // finds the names this one stored.
    m_connection.session().lockUnit(domain::StaffStore::kUnit);
    QSet<QString> inStaffList;
    for (const QString &name : staffNames())
        inStaffList.insert(nameKey(name));
    for (const PreviewRow &row : preview.rows) {
        if (row.willBeAdded() && inStaffList.contains(nameKey(row.name)))
            result.nowInStaffList << row.name;
    }
    if (!result.nowInStaffList.isEmpty())
        return result;

    int added = 0;
    for (const PreviewRow &row : preview.rows) {
        if (!row.willBeAdded())
            continue;
        // A blank age or detail stays unset, as the staff editor leaves it.
        m_connection.Execute(kAppendTeacher, {row.name, row.age.isEmpty() ? QVariant() : QVariant(row.age),
                                              row.info.trimmed().isEmpty() ? QVariant() : QVariant(row.info)});
        ++added;
    }
    transaction.commit();
    result.added = added;
    return result;
}

} // namespace staffimport
