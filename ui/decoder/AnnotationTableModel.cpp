/*
 * Presents an AnnotationStore as a four-column table that can be filtered, sorted and exported.
 * AnnotationTableModel holds the store, a time order of its entries from TimeOrder and one display
 * name per kind, all built when annotations are set. Table rows reach store entries through
 * StoreIndex. Times are written with SI prefixes when a sample period is known, and as sample
 * numbers otherwise. AnnotationFilterModel sits on top: it keeps rows by row name and by
 * case-insensitive text search, sorts them by reading the store directly, and hands its shown
 * rows, in their shown order, to Csv through ShownSourceRows.
 */
#include "AnnotationTableModel.h"

#include <QLocale>

#include "AnnotationText.h"
#include "DecoderCatalog.h"
#include "Units.h"

namespace {

// The explicit length lets a view that is not NUL-terminated convert correctly, and embedded NULs
// are kept.
QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Uses the row description when the row index is in range, otherwise the annotation class
// description. With neither, or with an unknown decoder whose info is null, the name is just the
// instance followed by ": ".
QString KindName(const AnnotationStore::Kind& k)
{
    const DecoderInfo* info = FindDecoder(k.decoder).info;
    QString row;
    if (info && k.row >= 0 && k.row < static_cast<int>(info->rows.size()))
        row = QString::fromStdString(info->rows[static_cast<std::size_t>(k.row)].desc);
    else if (info && k.annotationClass >= 0 && k.annotationClass < static_cast<int>(info->annotations.size()))
        row = QString::fromStdString(info->annotations[static_cast<std::size_t>(k.annotationClass)].desc);
    return QString::fromStdString(k.instance) + ": " + row;
}

}  // namespace

void AnnotationTableModel::SetAnnotations(std::shared_ptr<const AnnotationStore> annotations, double periodUs)
{
    // The reset spans the whole swap, so views drop their indexes into the old store before they
    // ask about the new one.
    beginResetModel();
    store_ = std::move(annotations);
    order_ = TimeOrder(*store_);
    kindNames_.clear();
    for (const AnnotationStore::Kind& k : store_->Kinds())
        kindNames_.push_back(KindName(k));
    periodUs_ = periodUs;
    endResetModel();
}

// Two kinds with the same name give one entry, in the place where that name first appears.
QStringList AnnotationTableModel::RowNames() const
{
    // Kinds are numbered in the order they first occur.
    QStringList names;
    for (const QString& name : kindNames_)
        if (!names.contains(name))
            names.append(name);
    return names;
}

bool AnnotationTableModel::TextsContain(int row, const QString& text) const
{
    // Searches every text of the entry, not only the first one that is shown.
    for (const std::string_view t : store_->Texts(StoreIndex(row)))
        if (Utf8(t).contains(text, Qt::CaseInsensitive))
            return true;
    return false;
}

int AnnotationTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so any valid parent has no rows. SetAnnotations must have run before a
    // view asks, because store_ is dereferenced here.
    return parent.isValid() ? 0 : static_cast<int>(store_->Size());
}

int AnnotationTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString AnnotationTableModel::Time(std::uint64_t sample) const
{
    // Without a sample period, the raw sample number is shown.
    if (periodUs_ <= 0)
        return QString::number(sample);
    // As the overview writes times: scaled to the value, with the digits that tell the next sample apart.
    const double us = static_cast<double>(sample) * periodUs_;
    // Sample 10 at 0.25 µs is 2.5 µs. Its digit count of 2 is raised to the usual 4, giving "2.500
    // µs" with the system locale's decimal point.
    return QString::fromStdString(
        FormatTimeUs(us, QLocale::system().decimalPoint().toStdString(), {DigitsToTellApart(us, periodUs_)}));
}

QVariant AnnotationTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const std::size_t i = StoreIndex(index.row());
    // The sample roles are answered for any column, before the role filter below.
    if (role == StartSampleRole)
        return QVariant::fromValue<qulonglong>(store_->Start(i));
    if (role == EndSampleRole)
        return QVariant::fromValue<qulonglong>(store_->End(i));
    // The tooltip shows the same text as the cell.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case StartTime:
        return Time(store_->Start(i));
    case EndTime:
        return Time(store_->End(i));
    case Row:
        return RowName(index.row());
    case Text:
        return Utf8(store_->FirstText(i));
    }
    return {};
}

QVariant AnnotationTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Which header set is used follows the same test as Time, so the headers always match how the
    // times are written.
    static const char* const HEADERS[ColumnCount] = {"开始时间", "结束时间", "行", "内容"};
    static const char* const SAMPLE_HEADERS[ColumnCount] = {"开始样本", "结束样本", "行", "内容"};
    if (section < 0 || section >= ColumnCount)
        return {};
    return QString::fromUtf8((periodUs_ > 0 ? HEADERS : SAMPLE_HEADERS)[section]);
}

namespace {

QString CsvField(QString field)
{
    // Quotes inside a field are doubled: a"b becomes "a""b".
    if (field.contains(',') || field.contains('"') || field.contains('\n'))
        return '"' + field.replace('"', "\"\"") + '"';
    return field;
}

}  // namespace

QString AnnotationTableModel::Csv(const std::vector<int>& rows) const
{
    // A fixed header of six columns, with CRLF line ends.
    QString csv = "start_sample,end_sample,start_us,end_us,row,text\r\n";
    // Times with a point whatever the locale, so that other programs read them; none without a rate.
    const auto us = [this](std::uint64_t sample) {
        // Three decimals in µs with a point separator. Without a period the field stays empty, so
        // every line keeps six columns.
        return periodUs_ > 0 ? QString::fromStdString(FormatFixed(static_cast<long double>(sample) * periodUs_, 3, "."))
                             : QString();
    };
    // rows are source rows, written in the order the caller gives them.
    for (int r : rows) {
        const std::size_t i = StoreIndex(r);
        const std::uint64_t start = store_->Start(i);
        const std::uint64_t end = store_->End(i);
        csv += QString::number(start) + ',' + QString::number(end) + ',' + us(start) + ',' + us(end) + ',' +
               CsvField(RowName(r)) + ',' + CsvField(Utf8(store_->FirstText(i))) + "\r\n";
    }
    return csv;
}

void AnnotationFilterModel::SetRowName(const QString& rowName)
{
    rowName_ = rowName;
    // invalidateFilter runs filterAcceptsRow again for every source row.
    invalidateFilter();
}

void AnnotationFilterModel::SetSearchText(const QString& text)
{
    search_ = text;
    invalidateFilter();
}

std::vector<int> AnnotationFilterModel::ShownSourceRows() const
{
    std::vector<int> rows;
    // Mapping each proxy row back gives source rows in the sorted and filtered order the view
    // shows.
    for (int r = 0; r < rowCount(); ++r)
        rows.push_back(mapToSource(index(r, 0)).row());
    return rows;
}

bool AnnotationFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    // An empty row name or search text sets no condition. When both are set, a row must pass both.
    if (!rowName_.isEmpty() && Table().RowName(sourceRow) != rowName_)
        return false;
    return search_.isEmpty() || Table().TextsContain(sourceRow, search_);
}

bool AnnotationFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // Straight from the store: a million rows sort without a QVariant per comparison. The sort is
    // stable, so rows equal in a column stay in time order.
    const AnnotationStore& store = Table().Annotations();
    const std::size_t l = Table().StoreIndex(left.row());
    const std::size_t r = Table().StoreIndex(right.row());
    switch (left.column()) {
    case AnnotationTableModel::StartTime:
        // A tie on start is broken by end.
        return store.Start(l) != store.Start(r) ? store.Start(l) < store.Start(r) : store.End(l) < store.End(r);
    case AnnotationTableModel::EndTime:
        return store.End(l) < store.End(r);
    case AnnotationTableModel::Row:
        return Table().RowName(left.row()) < Table().RowName(right.row());
    case AnnotationTableModel::Text:
        // The texts are compared byte by byte as string_views, not by locale.
        return store.FirstText(l) < store.FirstText(r);
    }
    return false;
}
