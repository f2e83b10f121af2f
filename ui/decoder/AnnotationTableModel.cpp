#include "AnnotationTableModel.h"

#include <QLocale>

#include "DecoderCatalog.h"

void AnnotationTableModel::SetAnnotations(std::vector<Annotation> annotations, double periodUs)
{
    beginResetModel();
    annotations_ = std::move(annotations);
    rowNames_.clear();
    for (const Annotation& a : annotations_)
        rowNames_.push_back(RowName(a));
    periodUs_ = periodUs;
    endResetModel();
}

QString AnnotationTableModel::RowName(const Annotation& a) const
{
    const DecoderInfo* info = FindDecoder(a.decoder);
    QString row;
    if (info && a.row >= 0 && a.row < static_cast<int>(info->rows.size()))
        row = QString::fromStdString(info->rows[static_cast<std::size_t>(a.row)].desc);
    else if (info && a.annotationClass >= 0 && a.annotationClass < static_cast<int>(info->annotations.size()))
        row = QString::fromStdString(info->annotations[static_cast<std::size_t>(a.annotationClass)].desc);
    return QString::fromStdString(a.instance) + ": " + row;
}

QStringList AnnotationTableModel::RowNames() const
{
    QStringList names;
    for (const QString& name : rowNames_)
        if (!names.contains(name))
            names.append(name);
    return names;
}

int AnnotationTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(annotations_.size());
}

int AnnotationTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString AnnotationTableModel::Time(std::uint64_t sample) const
{
    return QLocale().toString(static_cast<double>(sample) * periodUs_, 'f', 2) + "us";
}

QVariant AnnotationTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Annotation& a = annotations_[static_cast<std::size_t>(index.row())];
    if (role == StartSampleRole)
        return QVariant::fromValue<qulonglong>(a.start);
    if (role == EndSampleRole)
        return QVariant::fromValue<qulonglong>(a.end);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case StartTime:
        return Time(a.start);
    case EndTime:
        return Time(a.end);
    case Row:
        return rowNames_[static_cast<std::size_t>(index.row())];
    case Text:
        return a.texts.empty() ? QString() : QString::fromStdString(a.texts.front());
    }
    return {};
}

QVariant AnnotationTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const HEADERS[ColumnCount] = {"开始时间", "结束时间", "行", "内容"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(HEADERS[section]) : QVariant();
}

namespace {

QString CsvField(QString field)
{
    if (field.contains(',') || field.contains('"') || field.contains('\n'))
        return '"' + field.replace('"', "\"\"") + '"';
    return field;
}

}  // namespace

QString AnnotationTableModel::Csv(const std::vector<int>& rows) const
{
    QString csv = "start_sample,end_sample,start_us,end_us,row,text\r\n";
    for (int r : rows) {
        const Annotation& a = annotations_.at(static_cast<std::size_t>(r));
        // Times with a point whatever the locale, so that other programs read them.
        csv += QString::number(a.start) + ',' + QString::number(a.end) + ',' +
               QString::number(static_cast<double>(a.start) * periodUs_, 'f', 3) + ',' +
               QString::number(static_cast<double>(a.end) * periodUs_, 'f', 3) + ',' + CsvField(rowNames_.at(static_cast<std::size_t>(r))) + ',' +
               CsvField(a.texts.empty() ? QString() : QString::fromStdString(a.texts.front())) + "\r\n";
    }
    return csv;
}

void AnnotationFilterModel::SetRowName(const QString& rowName)
{
    rowName_ = rowName;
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
    for (int r = 0; r < rowCount(); ++r)
        rows.push_back(mapToSource(index(r, 0)).row());
    return rows;
}

bool AnnotationFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QAbstractItemModel* model = sourceModel();
    if (!rowName_.isEmpty() &&
        model->index(sourceRow, AnnotationTableModel::Row, sourceParent).data().toString() != rowName_)
        return false;
    if (search_.isEmpty())
        return true;
    const auto* table = static_cast<const AnnotationTableModel*>(model);
    for (const std::string& text : table->Annotations().at(static_cast<std::size_t>(sourceRow)).texts)
        if (QString::fromStdString(text).contains(search_, Qt::CaseInsensitive))
            return true;
    return false;
}
