#pragma once
// The annotations of one decode as a table (start time, end time, row, text), kept compactly
// (decode/AnnotationStore.h) and listed in time order, a filter over it by row and text that also
// sorts it by any column, and its CSV form.
#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "AnnotationStore.h"

class AnnotationTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { StartTime, EndTime, Row, Text, ColumnCount };
    // The start sample of a table row, under this role of any of its cells.
    static constexpr int StartSampleRole = Qt::UserRole + 1;
    static constexpr int EndSampleRole = Qt::UserRole + 2;

    using QAbstractTableModel::QAbstractTableModel;

    // periodUs: the time of one sample, for the time columns; 0 when the rate is not known, and the
    // columns then give sample numbers. The store is shared, not copied.
    void SetAnnotations(std::shared_ptr<const AnnotationStore> annotations, double periodUs);
    const AnnotationStore& Annotations() const { return *store_; }
    // The store's index of a table row: rows are in time order (decode/AnnotationText.h).
    std::size_t StoreIndex(int row) const { return order_[static_cast<std::size_t>(row)]; }
    // "decoder: row description" of a table row, as the row column shows it.
    const QString& RowName(int row) const { return kindNames_[store_->KindIndex(StoreIndex(row))]; }
    // Every row name that occurs, in the order of first appearance.
    QStringList RowNames() const;
    // Whether any text of a table row holds the text, in any case.
    bool TextsContain(int row, const QString& text) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The rows as CSV (RFC 4180): a header line, then one line per annotation with its samples.
    QString Csv(const std::vector<int>& rows) const;

private:
    QString Time(std::uint64_t sample) const;

    std::shared_ptr<const AnnotationStore> store_ = std::make_shared<const AnnotationStore>(0);
    std::vector<std::uint32_t> order_;  // the store's indices in time order
    std::vector<QString> kindNames_;  // the row name of each kind of annotation, worked out once
    double periodUs_ = 1;
};

// Shows the annotations of one row name (all when empty) whose texts contain the search text,
// sorted by the column the view asks for: the time columns by their sample numbers, rows that
// compare equal in time order.
class AnnotationFilterModel final : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void SetRowName(const QString& rowName);
    void SetSearchText(const QString& text);
    // The source rows shown, in the order shown.
    std::vector<int> ShownSourceRows() const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    const AnnotationTableModel& Table() const { return *static_cast<const AnnotationTableModel*>(sourceModel()); }

    QString rowName_;
    QString search_;
};
