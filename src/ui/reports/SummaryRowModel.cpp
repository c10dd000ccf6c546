/*
 * Serves the summary table to QML as one flat list: the finished rows first, then at most one
 * Ongoing row at the index equal to the finished count. setFinishedRows resets the whole model,
 * while setOngoingRow inserts, removes or updates only that last position. Both setters return
 * early when nothing differs, and countChanged follows each real change so the count property
 * stays in step.
 */
#include "ui/reports/SummaryRowModel.h"

SummaryRowModel::SummaryRowModel(QObject *parent)
    : QAbstractListModel(parent)
{}

int SummaryRowModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a child index has no rows.
    if (parent.isValid())
        return 0;
    return static_cast<int>(m_finished.size()) + (m_ongoing ? 1 : 0);
}

QVariant SummaryRowModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Any row at or past the finished count is the Ongoing row, and rowCount allows only one such
    // row; with 3 finished rows, row 3 reads *m_ongoing.
    const bool ongoing = index.row() >= m_finished.size();
    const Row &row = ongoing ? *m_ongoing : m_finished.at(index.row());
    switch (role) {
    case StartTextRole:
        return row.startText;
    case TaskNameRole:
        return row.taskName;
    case DurationTextRole:
        return row.durationText;
    case OngoingRole:
        return ongoing;
    case StripedRole:
        // Odd positions stripe across the whole list, so with 2 finished rows the Ongoing row at
        // position 2 is unstriped.
        return index.row() % 2 == 1;
    case NoteTextRole:
        return row.noteText;
    default:
        return {};
    }
}

QHash<int, QByteArray> SummaryRowModel::roleNames() const
{
    return {{StartTextRole, "startText"},       {TaskNameRole, "taskName"},
            {DurationTextRole, "durationText"}, {OngoingRole, "ongoing"},
            {StripedRole, "striped"},           {NoteTextRole, "noteText"}};
}

void SummaryRowModel::setFinishedRows(const QList<Row> &rows)
{
    if (rows == m_finished)
        return;
    beginResetModel();
    m_finished = rows;
    endResetModel();
    Q_EMIT countChanged();
}

void SummaryRowModel::setOngoingRow(const std::optional<Row> &row)
{
    if (row == m_ongoing)
        return;
    const int position = static_cast<int>(m_finished.size());
    // Both present: only its text changes, so views redraw the one row instead of rebuilding.
    if (m_ongoing && row) {
        m_ongoing = row;
        Q_EMIT dataChanged(index(position), index(position));
        return;
    }
    // The equality check above means exactly one of the old and new rows is set here.
    if (row) {
        beginInsertRows(QModelIndex(), position, position);
        m_ongoing = row;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), position, position);
        m_ongoing.reset();
        endRemoveRows();
    }
    Q_EMIT countChanged();
}
