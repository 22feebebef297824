// The packet log window's rows: a mirror of a PacketLogStore's kept lines, one row a line.
// Refresh brings it up to the store (new lines appended, dropped ones removed from the top),
// so it holds exactly the store's lines and stays as bounded as the store. Rows are plain
// strings, with no text layout kept per line: a log that churns through thousands of long
// data packets costs the store's bytes and no more.
#pragma once

#include <QAbstractListModel>
#include <QString>
#include <cstdint>
#include <deque>
#include <string>

class PacketLogStore;

class PacketLogModel : public QAbstractListModel
{
public:
    // The store must outlive the model.
    explicit PacketLogModel(PacketLogStore& store, QObject* parent = nullptr);

    void Refresh();
    // The rows, each ended by '\n'.
    QString Text() const;
    // The given rows in order, each ended by '\n'.
    QString Text(const QModelIndexList& rows) const;
    // Characters of the longest row seen since the last time the log was empty.
    int WidestRow() const { return m_widest; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void DropRowsBefore(std::uint64_t oldest);

    PacketLogStore& m_store;
    std::deque<std::string> m_rows;
    // The store's numbers of the rows: [m_first, m_next).
    std::uint64_t m_first = 0;
    std::uint64_t m_next = 0;
    int m_widest = 0;
};
