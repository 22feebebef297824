/*
 * Mirrors the lines a PacketLogStore keeps as rows of a Qt list model, numbered as the store
 * numbers them. Refresh asks the store for every line from m_next on, removes from the top the
 * rows whose numbers fell below the store's oldest, then appends the new lines, so [m_first,
 * m_next) always matches what the store kept at that call. Text joins rows for saving or copying,
 * and data serves them to a view one row at a time.
 */
#include "app/PacketLogModel.h"

#include <algorithm>
#include <vector>

#include "app/PacketLogStore.h"

PacketLogModel::PacketLogModel(PacketLogStore& store, QObject* parent)
    : QAbstractListModel(parent), m_store(store)
{
}

void PacketLogModel::DropRowsBefore(std::uint64_t oldest)
{
    // Nothing to drop when the store's oldest line is already at or below our first row.
    if (oldest <= m_first)
        return;
    // Caps the count at the rows actually held: m_first=10, m_next=15, oldest=13 removes 3 rows
    // (0..2), while oldest=40 after a Clear removes all 5.
    const std::uint64_t drop = std::min(oldest, m_next) - m_first;
    if (drop > 0) {
        beginRemoveRows(QModelIndex(), 0, static_cast<int>(drop - 1));
        m_rows.erase(m_rows.begin(), m_rows.begin() + static_cast<std::ptrdiff_t>(drop));
        endRemoveRows();
    }
    m_first = oldest;
    if (m_rows.empty())
        m_widest = 0;
}

void PacketLogModel::Refresh()
{
    std::vector<std::string> lines;
    std::uint64_t oldest = 0;
    // LinesSince fills from max(m_next, store's oldest), so a line the store dropped before we saw
    // it is never asked for.
    const std::uint64_t next = m_store.LinesSince(m_next, &lines, &oldest);

    // Lines the store no longer keeps (its bound, Clear) leave the rows as well.
    DropRowsBefore(oldest);
    // Set after DropRowsBefore, which still needs the old m_next to bound its removal.
    m_next = next;
    if (lines.empty())
        return;
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(lines.size()) - 1);
    for (std::string& line : lines) {
        m_widest = std::max(m_widest, static_cast<int>(line.size()));
        m_rows.push_back(std::move(line));
    }
    endInsertRows();
}

QString PacketLogModel::Text() const
{
    std::string text;
    for (const std::string& row : m_rows) {
        text += row;
        text += '\n';
    }
    return QString::fromStdString(text);
}

QString PacketLogModel::Text(const QModelIndexList& rows) const
{
    std::vector<int> numbers;
    for (const QModelIndex& index : rows)
        if (index.isValid() && index.row() < rowCount())
            numbers.push_back(index.row());
    std::sort(numbers.begin(), numbers.end());
    // Selections may repeat or come unordered; sorting and unique give each row once, top to
    // bottom.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::string text;
    for (int row : numbers) {
        text += m_rows[static_cast<std::size_t>(row)];
        text += '\n';
    }
    return QString::fromStdString(text);
}

int PacketLogModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant PacketLogModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return QVariant();
    return QString::fromStdString(m_rows[static_cast<std::size_t>(index.row())]);
}
